// odoline-cli radsatz: a wheelset's passport from the history: the wagons it was fitted to,
// positions, spans, kilometres and the changes it was part of.
#include "CliCommon.h"

#include "HistoryRecorder.h"
#include "text/TerminalText.h"

#include <iostream>

namespace odoline::cli {

// Without --csv, the fitment table is followed by a total line and one line per change.
int Wheelset(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config)
{
    bool csv = false, portable = false;
    std::optional<std::string> number;
    for (const std::string& a : args) {
        if (a == "--csv") {
            csv = true;
        } else if (a == "PQZN") {
            portable = true;
        } else if (a.rfind("-", 0) == 0 || number) {
            std::cerr << "odoline-cli: radsatz kennt \"" << TerminalText(a)
                      << "\" nicht\n(odoline-cli --help zeigt den Aufruf)\n";
            return ExitUsage;
        } else {
            number = a;
        }
    }
    // A number whose WheelsetKey is empty counts as missing, just like no number at all.
    if (!number || WheelsetKey(*number).empty()) {
        std::cerr
            << "odoline-cli: radsatz braucht eine Radsatznummer\n(odoline-cli --help zeigt den Aufruf)\n";
        return ExitUsage;
    }
    TSession session;
    if (const auto failed = OpenSettings(session, portable, argv0, config))
        return *failed;
    TMainFormCore& core = *session.core;
    if (const TResult r = OpenHistory(core.Context, nullptr); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    TWheelsetPassport passport;
    if (const TResult r = core.Context.History.Passport(*number, passport); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    // A number with no fitments in the history gives ExitFailed, not an environment error.
    if (passport.Fitments.empty()) {
        std::cerr << "Fehler: Der Radsatz \"" << TerminalText(*number)
                  << "\" ist im Verlauf nicht bekannt.\n";
        return ExitFailed;
    }
    const THistoryNumberFormat format{core.Context.Separators, false};
    PrintTable(TableOf(FitmentColumns(), passport.Fitments, format), csv);
    // With --csv, only the table is printed.
    if (csv)
        return ExitOk;
    std::cout << PassportTotalText(passport, format.Separators) << '\n';
    for (const TWheelsetChange& c : passport.Changes)
        std::cout << TerminalText(WheelsetChangeText(c)) << '\n';
    return ExitOk;
}

}  // namespace odoline::cli
