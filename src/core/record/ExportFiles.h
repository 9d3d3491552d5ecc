// The two export files of a read (maintenance data and logbook), their names, how they
// are written, and the texts of the messages that report a problem with them.
#pragma once

#include "Result.h"
#include "record/Dates.h"
#include "record/WagonRecord.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// What the maintenance file records for a maintenance date the counter holds in a form
// that is no date (erased memory, "31.02.15"): neither a date nor the empty date "-", so that
// no reader takes it for one.
inline constexpr std::string_view UnreadableDateText = "unlesbar";

// The "key;value" lines of the maintenance file, one per record field in the table's order,
// values as they stand (neither quoted nor trimmed); the "RadsatznummerLLZ" line is left out
// when no wheelset button is down.
std::vector<std::string> MaintenanceLines(const TMaintenanceScreen& screen);

// How a read was started; part of the file names. Both end with a blank.
inline constexpr std::string_view ActionWordRead = "lesen ";
inline constexpr std::string_view ActionWordWrite = "schreiben ";

// Leading and trailing blanks and control characters removed.
std::string TrimWagonNumber(std::string_view wagon);
// A text made fit for a file name on Windows and Linux: / \ : * ? " < > | and control
// characters become "_"; a text of dots only becomes underscores, so that it can never
// name the folder itself or its parent.
std::string SafeFileNamePart(std::string_view text);

// "Wartung " / "Fahrten " + action word + wagon number (trimmed, made safe) + "_" +
// time stamp ("YYYYMMDD-hhmmss") + ".csv".
std::string MaintenanceFileName(std::string_view actionWord, std::string_view wagon,
                                std::string_view timeStamp);
std::string LogbookFileName(std::string_view actionWord, std::string_view wagon, std::string_view timeStamp);
// The full name of an export file inside exportDir (which may end with a separator).
// The name is made safe again, so the file cannot land outside exportDir.
std::string ExportFilePath(std::string_view exportDir, std::string_view fileName);

// Writes the lines (UTF-8) in code page 1252, each followed by CR LF, without byte order
// mark, through WriteWholeFile: replaced whole or not at all, a link at the name replaced
// and never written through. removeExisting: delete a file (or link) of that name first,
// and fail when that is not possible; otherwise an existing file is replaced and keeps its
// permissions. Never throws for file errors: not ok, with a German text for the system's
// reason (OsErrorText) as the message.
TResult WriteLinesCp1252(const std::string& path, const std::vector<std::string>& lines, bool removeExisting);

// Captions of the message boxes of the export.
inline constexpr std::string_view MaintenanceCaption = "Wartungsdaten";
inline constexpr std::string_view LogbookCaption = "Fahrtenbuch";

enum class TResultMessageKind { SaveFailed = 1, UnexpectedError = 3 };

// The message box text; lines are separated by "\r". fileName is used by SaveFailed only.
std::string ResultMessageText(TResultMessageKind kind, std::string_view fileName = {});

}  // namespace odoline
