// odoline-cli: what its commands share. Each command (read, write, zero, history, fleet, sync) has a file
// of its own; the options, the session and the printing of what was got are here.
//
// What it prints is what it got: a value that this run did not obtain from the counter
// shows "-", with "(Fehler)" where obtaining it failed, never the window's start-up
// texts. The exit code is 0 only when everything asked for succeeded.
#pragma once

#include "ComPort.h"
#include "MainFormCore.h"
#include "PlatformConfig.h"
#include "history/HistoryColumns.h"
#include "settings/Preset.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace odoline::cli {

enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitNoPort = 3,
    ExitEnvironment = 4,
    ExitRefused = 5,
    ExitExportFailed = 6,
    ExitServer = 7  // the fleet server could not be reached or refused the login
};

// The help text of every command.
void Usage(std::ostream& out);

// The commands; each returns the program's exit code.
struct TOptions;
int Read(const TOptions& options, const char* argv0, const TPlatformConfig& config);
int Write(const TOptions& options, const char* argv0, const TPlatformConfig& config);
int Zero(const TOptions& options, const char* argv0, const TPlatformConfig& config);
int History(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config);
int Fleet(const std::vector<std::string>& args);
int Sync(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config);
int Wheelset(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config);

// --- Texts for the terminal ---

// A message of the program for the terminal: its CR line breaks as LF, and whatever a counter
// or a file put into it without its control characters (TerminalText).
std::string ConsoleText(std::string text);
// The same on one line: the CR line breaks as blanks.
std::string OneLine(std::string text);
// Why the port did not open, in German; the system's own text where there is no better one.
std::string OpenFailureText(const TComPort& port);

// --- The command line of read, write and zero ---

struct TOptions {
    std::optional<int> port;
    bool portable = false;                                    // PQZN
    bool full = false;                                        // read --full: the whole logbook
    std::vector<std::pair<std::string, std::string>> values;  // write: ("--from", file), ("--set", k=v)
    std::optional<std::string> code, name;                    // zero
};

// Reads the arguments after the command. Every argument must be one the command takes:
// a misspelt option or a "pqzn" that would quietly change nothing is a usage error.
std::optional<TOptions> ParseOptions(const std::string& command, const std::vector<std::string>& args);

// --- The session: the main window's core without a window ---

struct TSession {
    TPresetStore preset;
    THeadlessEnvironment env;
    std::unique_ptr<TMainFormCore> core;
};

// Folders and preset as at start-up, no port. Returns an exit code when they cannot be set up.
std::optional<int> OpenSettings(TSession& session, bool portable, const char* argv0,
                                const TPlatformConfig& config);
// Folders, preset and port as at start-up. masterText: the command needs master mode and
// refuses with this text before the port is touched (nullptr: it does not). Returns an exit
// code when the session could not be set up.
std::optional<int> OpenSession(TSession& session, const TOptions& options, const char* argv0,
                               const TPlatformConfig& config, const char* masterText,
                               const char* noAdapterText);
// The export files of a read that read everything: how many it should have saved.
std::string ExportFailure(const TMainFormCore& core, std::size_t expected);

// --- Tables of the history ---

// Rows printed as CSV (HistoryCsvLine), or as columns padded to their widest text (in
// characters), with the terminal's control characters shown as "?".
void PrintTable(const std::vector<std::vector<std::string>>& rows, bool csv);

// A list of the history as a table: the headings, then a line a row; a cell without a text
// shows "-", so that no column of the printed table is blank.
template <typename Row>
std::vector<std::vector<std::string>> TableOf(const std::vector<THistoryColumn<Row>>& columns,
                                              const std::vector<Row>& rows,
                                              const THistoryNumberFormat& format)
{
    std::vector<std::vector<std::string>> table(1);
    for (const THistoryColumn<Row>& column : columns)
        table.front().push_back(column.Header);
    for (const Row& row : rows) {
        std::vector<std::string>& line = table.emplace_back();
        for (const THistoryColumn<Row>& column : columns) {
            std::string text = column.Text(row, format);
            line.push_back(text.empty() ? std::string(NoValueText) : std::move(text));
        }
    }
    return table;
}

// --- Printing what was got ---

// What a control shows, as the workflows have marked it: a value is printed only when this
// run got it from the counter (read, or written and confirmed); otherwise "-", with the
// reason when there is one.
std::string Shown(const TControl& c, const std::string& value);
// One line "  label:  shown", the label padded to 22 characters.
void Line(const std::string& label, const std::string& shown);
// The record and readings on screen, as far as this run got them, and the logbook's status.
void PrintRecord(const TMainFormCore& core);
// The closing lines: the panel's message, the export files, and the result of the whole
// command, which is "Ok" only when everything asked for succeeded. newDays: a read that took
// the known logbook from the history ("Ok (1s, 23 neue Tage)").
void PrintResult(const TMainFormCore& core, const std::vector<std::string>& exported,
                 const std::string& failure, std::optional<int> newDays = std::nullopt);

}  // namespace odoline::cli
