// Fuzz target: everything the program does with bytes a counter sends back.
#include "link/LinkIR232.h"

#include <cstddef>
#include <cstdint>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes received(data, data + size);
    Bytes payload;
    if (!ExtractReplyPayload(received, payload))
        return 0;
    // Each decoder runs on payloads of its command's length, as the commands do.
    switch (payload.size()) {
    case 2:
        DecodeWheelDiameter(payload);
        GetUIntLE(payload, 1, 2);
        break;
    case 3:
        DecodeShortDate(payload);
        break;
    case 4:
        GetSingleLE(payload, 1);
        GetUIntLE(payload, 1, 4);
        break;
    case 6:
        GetSingleLE(payload, 1);
        DecodePackedDate(static_cast<std::uint16_t>(GetUIntLE(payload, 5, 2)));
        break;
    case 7:
        DecodeZeroingTime(payload);
        break;
    default:
        break;
    }
    TrimRightSpaces(payload);
    return 0;
}
