// odoline-cli: the terminal's texts, the command line and the session every command opens.
#include "CliCommon.h"

#include "settings/DataFolders.h"
#include "text/TerminalText.h"
#include "text/TextLines.h"
#include "text/TextNumbers.h"

#include <algorithm>
#include <iostream>

namespace odoline::cli {

// Each CR becomes one LF: "A\rB" prints as two lines, and "A\r\nB" as three.
std::string ConsoleText(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', '\n');
    return TerminalText(text, true);
}

// A CR becomes a blank and each run of blanks shrinks to one, including runs already in the text.
// For example, "a\r b  c" becomes "a b c"; a leading blank is kept once.
std::string OneLine(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            c = ' ';
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    }
    return TerminalText(out);
}

// The three known failures get a German text naming the device path. Any other failure falls back
// to the port's own LastOpenError text.
std::string OpenFailureText(const TComPort& port)
{
    switch (port.LastOpenFailure()) {
    case TOpenFailure::NotFound:
        return port.DevicePath() + " ist nicht vorhanden";
    case TOpenFailure::Permission:
        return "keine Berechtigung, " + port.DevicePath() +
               " zu öffnen (Benutzer in die Gruppe des Geräts aufnehmen, meist dialout)";
    case TOpenFailure::InUse:
        return port.DevicePath() + " wird von einem anderen Programm benutzt";
    default:
        return port.LastOpenError();
    }
}

// takes lists the options that carry a value. --port is accepted by all three commands; write adds
// --from and --set, and zero adds --code and --name. read has no value options, since --full is
// handled as a flag before takes is asked. Each accepted option consumes the next argument even
// when that starts with "-": "--name --port" sets the name to "--port".
std::optional<TOptions> ParseOptions(const std::string& command, const std::vector<std::string>& args)
{
    TOptions o;
    auto takes = [&](const std::string& option) {
        if (option == "--port")
            return true;
        if (command == "write")
            return option == "--from" || option == "--set";
        if (command == "zero")
            return option == "--code" || option == "--name";
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "PQZN") {
            o.portable = true;
            continue;
        }
        if (command == "read" && a == "--full") {
            o.full = true;
            continue;
        }
        if (a.rfind("-", 0) != 0) {
            std::cerr << "odoline-cli: unbekanntes Argument \"" << a << "\"";
            // The argument failed the exact test for PQZN, so a case variant such as "pqzn" lands
            // here as an unknown argument, with the hint added.
            if (SameTextAscii(a, "PQZN"))
                std::cerr << " (das Wort für den Programmordner heißt genau PQZN)";
            std::cerr << "\n";
            return std::nullopt;
        }
        if (!takes(a)) {
            std::cerr << "odoline-cli: " << command << " kennt die Option \"" << a << "\" nicht\n";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            std::cerr << "odoline-cli: " << a << " braucht einen Wert\n";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (a == "--port") {
            o.port = TryStrToInt(value);
            // Only a value made of digits alone passes, so a sign or a blank is refused whatever
            // TryStrToInt makes of it.
            if (!o.port || value.find_first_not_of("0123456789") != std::string::npos) {
                std::cerr << "odoline-cli: --port braucht eine Zahl\n";
                return std::nullopt;
            }
        } else if (a == "--code") {
            o.code = value;
        } else if (a == "--name") {
            o.name = value;
        } else {
            // --from and --set are kept as pairs in the order given, repeats included.
            o.values.emplace_back(a, value);
        }
    }
    return o;
}

std::optional<int> OpenSettings(TSession& session, bool portable, const char* argv0,
                                const TPlatformConfig& config)
{
    // A command line is rebuilt as argv0 alone, or argv0 followed by "PQZN". Folder setup thus
    // sees what the window would be started with. The pointer in argv refers to word, which lives
    // until the end of this function.
    std::vector<char*> argv{const_cast<char*>(argv0)};
    std::string word = "PQZN";
    if (portable)
        argv.push_back(word.data());
    TDataFolders folders;
    try {
        // Only EEnvironmentMissing is turned into exit 4 here. Any other exception propagates to
        // the catch in main, which gives 1.
        folders = SetupDataFolders(TStartupInputs::FromSystem(static_cast<int>(argv.size()), argv.data()));
    } catch (const EEnvironmentMissing& e) {
        std::cerr << "odoline-cli: " << ConsoleText(e.what()) << '\n';
        return ExitEnvironment;
    }
    if (!folders.InstallationIniResult) {
        std::cerr << "Fehler: " << ConsoleText(folders.InstallationIniResult.message) << '\n';
        return ExitEnvironment;
    }

    // The core is created and ApplyPreset runs before LoadResult is examined. On failure
    // session.core stays set, but the caller stops.
    session.core = std::make_unique<TMainFormCore>(session.env, session.preset, folders, config);
    session.core->ApplyPreset();
    // Settings that are there but cannot be read: said so, and nothing is done on guesses
    // (COM1, read-only mode) in their place.
    if (!session.preset.LoadResult) {
        std::cerr << "Fehler: " << ConsoleText(session.preset.LoadResult.message) << '\n';
        return ExitEnvironment;
    }
    return std::nullopt;
}

std::optional<int> OpenSession(TSession& session, const TOptions& options, const char* argv0,
                               const TPlatformConfig& config, const char* masterText,
                               const char* noAdapterText)
{
    // The order matters: settings first, then the master check, then the port override, and only
    // then FormActivate, which opens the port. A refused command (5) never touches the port.
    if (const auto failed = OpenSettings(session, options.portable, argv0, config))
        return failed;
    TMainFormCore& core = *session.core;
    if (masterText && !core.Context.MasterMode) {
        std::cerr << "Fehler: " << masterText << " (MASTER=1 in der Voreinstellung \""
                  << session.preset.FileName << "\").\n";
        return ExitRefused;
    }
    if (options.port)
        session.preset.PresetText.SetValue("COMPORT", std::to_string(*options.port));
    core.FormActivate();
    // When no port is open the exit code is 3. The printed line gives the adapter text, the port
    // and the reason the open failed.
    if (!core.Counter.Serial1.Connected()) {
        std::cerr << OneLine(noAdapterText) << " (" << core.Counter.Serial1.Port() << ": "
                  << OpenFailureText(core.Counter.Serial1) << ")\n";
        return ExitNoPort;
    }
    return std::nullopt;
}

// An empty string means no failure, so a count at or above expected counts as success. With
// expected 3, two saved files give the singular text and none the plural.
std::string ExportFailure(const TMainFormCore& core, std::size_t expected)
{
    if (core.Record.SavedExportFiles.size() >= expected)
        return {};
    return expected - core.Record.SavedExportFiles.size() == 1
               ? "eine Exportdatei konnte nicht gespeichert werden"
               : "die Exportdateien konnten nicht gespeichert werden";
}

}  // namespace odoline::cli
