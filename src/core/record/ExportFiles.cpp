/*
 * Turns the maintenance screen into "key;value" lines in table order, and builds export file names
 * and paths whose parts are made usable as file names. WriteLinesCp1252 then converts the lines to
 * code page 1252 with CRLF endings and hands them whole to WriteWholeFile. ResultMessageText gives
 * the texts shown when a save fails.
 */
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
    // The whole name is made safe again, which also covers kind, actionWord and timeStamp.
    // Example: "Wartung ", "X ", wagon " 12 34 " and "20250307-090500" give "Wartung X 12
    // 34_20250307-090500.csv".
    return SafeFileNamePart(name);
}

}  // namespace

std::vector<std::string> MaintenanceLines(const TMaintenanceScreen& screen)
{
    std::vector<std::string> lines;
    lines.reserve(RecordFieldCount);
    for (std::size_t i = 0; i < RecordFieldCount; ++i) {
        const TRecordField& field = RecordFieldTable[i];
        const TShownValue& v = screen.At(i);
        std::string value;
        switch (field.Form) {
        case TValueForm::Text:
            value = v.Text;
            break;
        case TValueForm::Date:
            // A date that could not be read shows UnreadableDateText, and the empty date shows
            // "-".
            value = v.Day ? DateToExportText(*v.Day) : std::string(UnreadableDateText);
            break;
        case TValueForm::CarryingWheelset:
            // A carrying wheelset outside 1..6 adds no line at all, so the file can have fewer
            // lines than the table has fields.
            if (v.Number < 1 || v.Number > 6)
                continue;
            value = std::to_string(v.Number);
            break;
        case TValueForm::Percent:
            value = std::to_string(v.Number) + "%";
            break;
        }
        lines.push_back(std::string(field.Key) + ";" + value);
    }
    return lines;
}

std::string TrimWagonNumber(std::string_view wagon)
{
    // Every byte up to the blank, control characters included, is trimmed; the unsigned cast keeps
    // bytes of 0x80 and above.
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
    // A name made only of dots, such as "." or "..", becomes as many underscores, so it cannot
    // name the current or parent directory.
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
    // A separator is added only to a non-empty directory that does not already end with one; an
    // empty directory leaves the bare name.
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
    // Removal is tried only when something exists at the path, and only a removal that fails with
    // an error code ends the write.
    if (removeExisting && fs::exists(status) && !fs::remove(file, ec) && ec)
        return TResult::FromOsError(ec.value());

    std::string data;
    for (const auto& line : lines) {
        data += Utf8ToCp1252(line);
        // Every line, the last one too, ends with CRLF; an empty list gives an empty file.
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
