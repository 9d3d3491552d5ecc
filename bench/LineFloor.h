// The floor a link benchmark compares with: what the 19200-baud line and the protocol take at
// the least.
#pragma once

#include "ComPort.h"

#include <chrono>

namespace odoline::bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The bytes at 19200 baud (10 bits a byte), and for every answered exchange the counter's
// turnaround and the wait after the reply: by default the 2 ms of silence that ended every
// read before a read could end at a whole frame (the floor the benchmarks have always used).
inline double LineFloorS(long bytes, long answeredExchanges, double turnaroundMs,
                         double endOfReplyWaitMs = TComPortSettings::ReadIntervalMs)
{
    constexpr double BitsPerByte = 10;
    constexpr double BaudRate = 19200;
    return static_cast<double>(bytes) * BitsPerByte / BaudRate +
           static_cast<double>(answeredExchanges) * (turnaroundMs + endOfReplyWaitMs) / 1000.0;
}

}  // namespace odoline::bench
