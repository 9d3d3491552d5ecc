/*
 * Turns fault specs of the form kind:key=value into Fault values and picks the one that applies to
 * a request. ParseFaultLines trims each line and skips blank and # lines; ParseFault splits on
 * ':', maps the kind through KindNames and reads the keys that kind allows. FaultList::Take scans
 * in list order, so an earlier fault wins, and counts down its times. Every parse error is a
 * FaultSpecError naming the spec.
 */
#include "Faults.h"

#include "protocol/Commands.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace odoline::sim {

namespace {

// The accepted spelling of each kind; matching is exact and case-sensitive.
const std::pair<const char*, FaultKind> KindNames[] = {
    {"no-reply", FaultKind::NoReply},
    {"bad-checksum", FaultKind::BadChecksum},
    {"wrong-length", FaultKind::WrongLength},
    {"stall", FaultKind::Stall},
    {"noise", FaultKind::Noise},
    {"refuse-handshake", FaultKind::RefuseHandshake},
    {"write-not-stored", FaultKind::WriteNotStored},
    {"write-altered", FaultKind::WriteAltered},
    {"keep-running-time", FaultKind::KeepRunningTime},
    {"hangup", FaultKind::Hangup},
};

[[noreturn]] void Bad(const std::string& spec, const std::string& why)
{
    throw FaultSpecError("fault \"" + spec + "\": " + why);
}

std::uint16_t Hex16(const std::string& spec, const std::string& text)
{
    // One to four hex digits, either case, so stoul cannot exceed 0xFFFF: "40F0" gives 0x40F0.
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c));
        }))
        Bad(spec, "\"" + text + "\" is not a hexadecimal code of up to four digits");
    return static_cast<std::uint16_t>(std::stoul(text, nullptr, 16));
}

long Positive(const std::string& spec, const std::string& text, long min)
{
    std::size_t used = 0;
    long v = 0;
    try {
        // stol must consume the whole text, so "5x" fails; a non-number or overflow throws, which
        // leaves used at 0 and fails too.
        v = std::stol(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size() || text.empty() || v < min)
        Bad(spec, "\"" + text + "\" is not a whole number of at least " + std::to_string(min));
    return v;
}

}  // namespace

bool Fault::Matches(const Request& r) const
{
    if (code)
        return r.code == *code;
    // The even address and the code after it both match: addr=4000 matches 4000 and 4001. A fault
    // with neither filter matches every request.
    if (addr)
        return r.code == *addr || r.code == *addr + 1;
    return true;
}

Fault ParseFault(const std::string& spec)
{
    std::vector<std::string> parts;
    std::stringstream in(spec);
    // Splitting on ':' means a reply text cannot contain a colon. An empty part such as in
    // "stall::ms=5" fails as not key=value; a repeated key keeps its last value.
    for (std::string part; std::getline(in, part, ':');)
        parts.push_back(part);
    if (parts.empty())
        Bad(spec, "empty");
    Fault f;
    f.spec = spec;
    const auto kind = std::find_if(std::begin(KindNames), std::end(KindNames),
                                   [&](const auto& k) { return parts[0] == k.first; });
    if (kind == std::end(KindNames))
        Bad(spec, "unknown kind \"" + parts[0] + "\"");
    f.kind = kind->second;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto eq = parts[i].find('=');
        if (eq == std::string::npos)
            Bad(spec, "\"" + parts[i] + "\" is not key=value");
        const std::string key = parts[i].substr(0, eq), value = parts[i].substr(eq + 1);
        if (key == "code")
            f.code = Hex16(spec, value);
        else if (key == "addr")
            f.addr = Hex16(spec, value);
        else if (key == "times")
            f.times = Positive(spec, value, 1);
        else if (key == "ms" && f.kind == FaultKind::Stall)
            f.stallMs = static_cast<int>(Positive(spec, value, 3));  // must exceed the 2 ms gap
        else if (key == "reply" && f.kind == FaultKind::RefuseHandshake)
            f.reply = value;
        else
            Bad(spec, "unknown key \"" + key + "\"");
    }
    if (f.code && f.addr)
        Bad(spec, "give code or addr, not both");
    if (f.addr && (!IsBlockCode(*f.addr) || *f.addr % 2 != 0))
        Bad(spec, "addr must be an even block address from 0100 on");
    return f;
}

std::vector<Fault> ParseFaultLines(const std::string& text)
{
    std::vector<Fault> faults;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Strips blanks, tabs and CR at both ends, so CRLF files work; an all-blank line is
        // emptied whole, and find_last_not_of then returns npos, whose + 1 wraps to 0. One bad
        // line throws for the whole text.
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty() && line[0] != '#')
            faults.push_back(ParseFault(line));
    }
    return faults;
}

std::optional<Fault> FaultList::Take(const Request& request, std::initializer_list<FaultKind> kinds)
{
    for (Fault& f : faults_) {
        if (std::find(kinds.begin(), kinds.end(), f.kind) == kinds.end() || !f.Matches(request))
            continue;
        // A used-up fault stays in the list but is skipped; the returned copy already has its
        // times lowered.
        if (f.times && *f.times == 0)
            continue;
        if (f.times)
            --*f.times;
        return f;
    }
    return std::nullopt;
}

}  // namespace odoline::sim
