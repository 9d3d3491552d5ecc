#include "record/ExportFiles.h"

#include "Environment.h"
#include "text/Codepage1252.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace odoline {

namespace fs = std::filesystem;

namespace {

bool IsForbiddenInFileName(unsigned char c)
{
    return c < 32 || c == 127 || std::strchr("/\\:*?\"<>|", c) != nullptr;
}

std::string ExportFileName(std::string_view kind, std::string_view actionWord, std::string_view wagon,
                           std::string_view timeStamp)
{
    std::string name(kind);
    name += actionWord;
    name += SafeFileNamePart(TrimWagonNumber(wagon));
    name += '_';
    name += timeStamp;
    name += ".csv";
    return SafeFileNamePart(name);
}

}  // namespace

std::vector<std::string> MaintenanceLines(const TMaintenanceScreen& s)
{
    std::vector<std::string> lines;
    lines.reserve(33);
    auto add = [&lines](std::string_view key, std::string_view value) {
        lines.push_back(std::string(key) + ";" + std::string(value));
    };
    auto date = [](const std::optional<int>& day) {
        return day ? DateToExportText(*day) : std::string(UnreadableDateText);
    };
    add("Halter", s.BesitzerEdit);
    add("Wagennummer", s.WagenEdit);
    for (int i = 0; i < 6; ++i)
        add("Radsatznummer" + std::to_string(i + 1), s.RadsatzEdit[static_cast<std::size_t>(i)]);
    if (s.PressedRadsBtn >= 1 && s.PressedRadsBtn <= 6)
        add("RadsatznummerLLZ", std::to_string(s.PressedRadsBtn));
    add("SerienNrLLZ", s.SerienNrText);
    add("LetzteIL", date(s.LetzteILDTP));
    add("LetzteIS1", date(s.LetzteIS1DTP));
    add("LetzteIS2", date(s.LetzteIS2DTP));
    add("WerkstattNrIL", s.WerkstattILCombo);
    add("WerkstattNrIS1", s.WerkstattIS1Combo);
    add("WerkstattNrIS2", s.WerkstattIS2Combo);
    add("RadDMR", s.RadEdit);
    add("Kilometerstand", s.KMText);
    add("LetzteFahrt", s.KMDateText);
    for (int i = 0; i < 6; ++i)
        add("DifferenzRadsatz" + std::to_string(i + 1) + "/km", s.RadsRevEdit[static_cast<std::size_t>(i)]);
    add("Laufzeit", s.LaufzeitText);
    add("TempoMax", s.MaxSpeedText);
    add("TemperaturMax", s.MaxTempText);
    add("Batterie", std::to_string(s.BatteryGaugePosition) + "%");
    add("Batteriedatum", s.BatterieText);
    add("Nullstellung Datum", s.NullDatumText);
    add("Nullstellung Uhrzeit", s.NullZeitText);
    add("Bearbeiter", s.BearbeiterText);
    return lines;
}

std::string TrimWagonNumber(std::string_view wagon)
{
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t begin = 0, end = wagon.size();
    while (begin < end && isTrimmed(wagon[begin]))
        ++begin;
    while (end > begin && isTrimmed(wagon[end - 1]))
        --end;
    return std::string(wagon.substr(begin, end - begin));
}

std::string SafeFileNamePart(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (IsForbiddenInFileName(static_cast<unsigned char>(c)))
            c = '_';
    if (!out.empty() && out.find_first_not_of('.') == std::string::npos)
        out.assign(out.size(), '_');
    return out;
}

std::string MaintenanceFileName(std::string_view actionWord, std::string_view wagon,
                                std::string_view timeStamp)
{
    return ExportFileName("Wartung ", actionWord, wagon, timeStamp);
}

std::string LogbookFileName(std::string_view actionWord, std::string_view wagon, std::string_view timeStamp)
{
    return ExportFileName("Fahrten ", actionWord, wagon, timeStamp);
}

std::string ExportFilePath(std::string_view exportDir, std::string_view fileName)
{
    std::string path(exportDir);
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += static_cast<char>(fs::path::preferred_separator);
    std::string name = SafeFileNamePart(fileName);
    if (name.empty())
        name = "_";
    return path + name;
}

TResult WriteLinesCp1252(const std::string& path, const std::vector<std::string>& lines, bool removeExisting)
{
    const fs::path file = Utf8Path(path);
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(file, ec);  // a link is looked at, not followed
    if (fs::is_directory(status))
        return TResult::FromOsError(EISDIR);
    if (removeExisting && fs::exists(status) && !fs::remove(file, ec) && ec)
        return TResult::FromOsError(ec.value());

    std::string data;
    for (const auto& line : lines) {
        data += Utf8ToCp1252(line);
        data += "\r\n";
    }
    // Replaced whole or not at all, never through a link; a new file as any other the user
    // makes, so that others can open the export where the user lets them.
    return WriteWholeFile(path, data, TNewFileAccess::Default);
}

std::string ResultMessageText(TResultMessageKind kind, std::string_view fileName)
{
    switch (kind) {
    case TResultMessageKind::SaveFailed:
        return "Der Datensatz \r" + std::string(fileName) + "\r" + " konnte nicht geschrieben werden!";
    case TResultMessageKind::UnexpectedError:
        return "Ein unerwarteter Fehler ist aufgetreten!\rDie Daten werden nicht exportiert.";
    }
    return {};
}

}  // namespace odoline
