// The serial port that carries all traffic to the counter (the infrared adapter).
//
// One object, owned by the main window; the frame layer is its only reader and writer.
// The operating-system work lives in one backend file per OS (linux/, windows/).
#pragma once

#include "PlatformConfig.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace odoline {

using Bytes = std::vector<std::uint8_t>;

// A fault of the port itself (adapter pulled out, driver refused). The one exception type of
// the device link; the text is the port name, the call and SystemErrorText of osError.
class EComPortError : public std::runtime_error {
public:
    enum class Kind { NotFound, Permission, ResourceGone, Other };
    EComPortError(Kind kind, int osError, const std::string& what)
        : std::runtime_error(what), kind_(kind), osError_(osError)
    {
    }
    Kind kind() const noexcept { return kind_; }
    int osError() const noexcept { return osError_; }

private:
    Kind kind_;
    int osError_;
};

// Fixed line settings of the port object.
struct TComPortSettings {
    static constexpr int DefaultBaudRate = 19200;
    static constexpr std::size_t InputBufferSize = 128;  // also the byte count of every read
    static constexpr std::size_t OutputBufferSize = 128;
    static constexpr int ReadIntervalMs = 2;         // gap after the last byte that ends a read
    static constexpr int ReadTotalMultiplierMs = 2;  // per requested byte
    static constexpr int ReadTotalConstantMs = 2;
    static constexpr int WriteTotalMultiplierMs = 100;  // per byte
    static constexpr int WriteTotalConstantMs = 1000;
};

// The name of port number n, as the settings give it: "COM" followed by n in decimal ("COM3").
std::string PortName(int number);

// Lets a read end as soon as a whole reply is in, instead of waiting for the gap after it.
// complete is asked only when exactly frameLength bytes have arrived; true ends the read with
// them. Bytes that follow stay in the driver's queue for the next request's purge. With
// frameLength 0 or no complete the read ends by the count, the gap or the total time only.
struct TReadEnd {
    std::size_t frameLength = 0;
    std::function<bool(const Bytes&)> complete;
};

// Why the last Open failed, coarse enough to tell the user what to do about it.
enum class TOpenFailure { None, NotFound, Permission, InUse, Other };

class TComPort {
public:
    // portDir: the folder in which the port name ("COM3") is looked up on POSIX (empty: /dev);
    // the programs take it from TPlatformConfig.
    explicit TComPort(std::string portDir = TPlatformConfig::DefaultPortDir);
    ~TComPort();
    TComPort(const TComPort&) = delete;
    TComPort& operator=(const TComPort&) = delete;

    // Sets the port name. A different name on an open port closes and reopens it under the
    // new name; the same name changes nothing.
    void SetPortName(const std::string& name);
    const std::string& Port() const noexcept { return port_; }
    // The port folder, with a trailing separator.
    const std::string& PortDir() const noexcept { return portDir_; }
    // The device path that Open opens for the current port name.
    std::string DevicePath() const { return portDir_ + port_; }

    // Applied at once when open, else at the next Open.
    void SetBaudRate(int baud);
    int BaudRate() const noexcept { return baudRate_; }

    // Opens raw, exclusive, 8N1, no flow control, DTR and RTS off. Never throws: on any
    // failure the port stays closed. Opening an open port does nothing.
    void Open() noexcept;
    // Releases the port. Closing a closed port does nothing.
    void Close() noexcept;
    bool Connected() const noexcept;

    // Discards the driver's receive and/or transmit queue. Throws EComPortError when the
    // device is gone.
    void ClearBuffer(bool input, bool output);
    // Writes all bytes and waits until they are sent (bounded by the write timeouts:
    // 100 ms per byte + 1000 ms). Throws EComPortError when the device is gone.
    void WriteStr(const Bytes& data);
    // One read of at most count bytes. Ends when count bytes arrived, when
    // 2 + 2 * count ms passed since the call, or when more than 2 ms passed after the last
    // byte, or as soon as end says a whole reply is in. Returns what arrived, possibly
    // nothing. Throws EComPortError on a hung-up line.
    Bytes ReadStr(std::size_t count, const TReadEnd& end = {});

    // Why the last Open failed (empty after a successful open). For diagnostics only.
    const std::string& LastOpenError() const noexcept { return lastOpenError_; }
    // The kind of that failure (None after a successful open).
    TOpenFailure LastOpenFailure() const noexcept { return lastOpenFailure_; }

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    std::string portDir_;
    std::string port_ = "COM1";
    int baudRate_ = TComPortSettings::DefaultBaudRate;
    std::string lastOpenError_;
    TOpenFailure lastOpenFailure_ = TOpenFailure::None;
};

}  // namespace odoline
