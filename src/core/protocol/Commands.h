// The counter's commands: each code with the argument bytes of its request and the payload
// bytes of its reply. The link sends them, the simulator answers them, and the simulator's
// request parser finds the end of a request by the argument length.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace odoline {

struct TCommand {
    const char* Name;
    std::uint16_t Code;
    std::uint8_t ArgumentLength;  // bytes between the code and the checksum
    std::uint8_t ReplyLength;     // payload bytes of the reply; 0: the counter never answers
    bool Write;                   // carried out only right after a handshake
};

namespace cmd {
inline constexpr TCommand WheelDiameter{"WheelDiameter", 0x0001, 0, 2, false};
inline constexpr TCommand LastTripDate{"LastTripDate", 0x0003, 0, 3, false};
inline constexpr TCommand WheelsetLine{"WheelsetLine", 0x0004, 0, 21, false};
inline constexpr TCommand Kilometres{"Kilometres", 0x0005, 0, 4, false};
inline constexpr TCommand BatteryUsage{"BatteryUsage", 0x0006, 0, 4, false};
inline constexpr TCommand InspectionLine{"InspectionLine", 0x0007, 0, 14, false};
inline constexpr TCommand MaxSpeed{"MaxSpeed", 0x0009, 0, 1, false};
inline constexpr TCommand MaxTemperature{"MaxTemperature", 0x000A, 0, 1, false};
inline constexpr TCommand RunningTime{"RunningTime", 0x000B, 0, 4, false};
inline constexpr TCommand Handshake{"Handshake", 0x000C, 0, 2, false};  // the reply "Ok" arms a write
inline constexpr TCommand SerialNumber{"SerialNumber", 0x000E, 0, 8, false};
inline constexpr TCommand WriteWheelDiameter{"WriteWheelDiameter", 0x0011, 2, 0, true};
inline constexpr TCommand WriteWheelsetLine{"WriteWheelsetLine", 0x0014, 21, 0, true};
inline constexpr TCommand Zeroing{"Zeroing", 0x0015, 7, 0, true};  // day, month, year, weekday, h, m, s
inline constexpr TCommand WriteInspectionLine{"WriteInspectionLine", 0x0017, 14, 0, true};
inline constexpr TCommand ZeroingTime{"ZeroingTime", 0x0019, 0, 7, false};
inline constexpr TCommand BatteryDate{"BatteryDate", 0x00A0, 0, 3, false};
inline constexpr TCommand Firmware{"Firmware", 0x00C0, 0, 2, false};
inline constexpr TCommand LogLastIndex{"LogLastIndex", 0x00D0, 0, 2, false};
inline constexpr TCommand LogEntry{"LogEntry", 0x00E0, 2, 6, false};  // argument: the index
}  // namespace cmd

inline constexpr std::array<TCommand, 20> Commands = {
    cmd::WheelDiameter,     cmd::LastTripDate,   cmd::WheelsetLine,
    cmd::Kilometres,        cmd::BatteryUsage,   cmd::InspectionLine,
    cmd::MaxSpeed,          cmd::MaxTemperature, cmd::RunningTime,
    cmd::Handshake,         cmd::SerialNumber,   cmd::WriteWheelDiameter,
    cmd::WriteWheelsetLine, cmd::Zeroing,        cmd::WriteInspectionLine,
    cmd::ZeroingTime,       cmd::BatteryDate,    cmd::Firmware,
    cmd::LogLastIndex,      cmd::LogEntry,
};

// The handshake reply that allows the next request to write.
inline constexpr std::array<std::uint8_t, 2> HandshakeAccepted = {'O', 'k'};

// The command with this code, or nullptr (block codes are not in the table).
constexpr const TCommand* FindCommand(std::uint16_t code)
{
    for (const TCommand& c : Commands)
        if (c.Code == code)
            return &c;
    return nullptr;
}

// --- Record memory blocks ---
// A block read's code is its address, with the count (1 byte) as argument and count bytes
// as reply. A block write's code is the address + 1, with the count and then the data as
// argument; it is never answered. Addresses are even, so the lowest bit tells the two apart.
inline constexpr std::uint16_t FirstBlockAddress = 0x0100;
inline constexpr std::uint16_t LastBlockAddress = 0xFFFE;
inline constexpr int MaxBlockCount = 64;

constexpr bool IsBlockCode(std::uint16_t code) { return code >= FirstBlockAddress; }
constexpr bool IsBlockWriteCode(std::uint16_t code) { return IsBlockCode(code) && code % 2 == 1; }
constexpr std::uint16_t BlockReadCode(std::uint16_t address) { return address; }
constexpr std::uint16_t BlockWriteCode(std::uint16_t address)
{
    return static_cast<std::uint16_t>(address + 1U);
}
// The address of a block request (read or write).
constexpr std::uint16_t BlockAddress(std::uint16_t code) { return static_cast<std::uint16_t>(code & ~1U); }

}  // namespace odoline
