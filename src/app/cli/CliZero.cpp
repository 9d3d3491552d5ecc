// odoline-cli zero: the zeroing, with the access code and the name from the command line.
#include "CliCommon.h"

#include "ReadWorkflow.h"
#include "ZeroingWorkflow.h"

#include <cstdio>
#include <iostream>

namespace odoline::cli {

namespace {

// The zeroing dialog filled in from the command line.
class TCommandLineDialog : public INullstellungDialog {
public:
    TCommandLineDialog(std::string code, std::string name) : code_(std::move(code)), name_(std::move(name)) {}
    // Answers without asking anyone. NullstellungOkResult decides the OK result from the
    // command-line code, the access code the workflow passes in and the name. The code and name
    // are handed back as given.
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        return {NullstellungOkResult(code_, zugangscode, name_), code_, name_};
    }

private:
    // These hold the command-line code and name for every Execute call.
    std::string code_, name_;
};

}  // namespace

int Zero(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    // Everything that can be checked is checked before the port is touched.
    if (!options.code || !options.name) {
        std::cerr << "odoline-cli: zero braucht --code und --name\n";
        return ExitUsage;
    }
    std::string code = *options.code;
    // "-" reads the code from the first line of standard input and drops a trailing carriage
    // return left by CRLF input. An empty line gives an empty code.
    if (code == "-") {
        std::getline(std::cin, code);
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }
    // The name length is checked before any session opens, so a refused name sends nothing to the
    // counter.
    if (const auto refusal = NullstellungLengthRefusal(*options.name)) {
        std::cerr << "Fehler: " << *refusal << " Es wurde nichts an den Zähler gesendet.\n";
        return ExitRefused;
    }

    TSession session;
    if (const auto failed =
            OpenSession(session, options, argv0, config, "Die Nullstellung ist nur im Master-Modus erlaubt",
                        NoAdapterStatusText))
        return *failed;
    TMainFormCore& core = *session.core;

    TCommandLineDialog dialog(code, *options.name);
    TZeroingResult result = TZeroingResult::Failed;
    std::string portError;
    bool zeroSent = false;
    // The count of write requests is taken before the call. Comparing it afterwards shows whether
    // anything reached the counter, even when NullBtnClick throws.
    const std::uint64_t sentBefore = core.Counter.Link.WriteRequestsSent();
    try {
        result = NullBtnClick(core, dialog, &zeroSent);
    } catch (const EComPortError& e) {
        portError = e.what();
    }
    const bool nameSent = core.Counter.Link.WriteRequestsSent() != sentBefore;
    // NotRun means the code or name check failed before anything was sent.
    if (result == TZeroingResult::NotRun) {
        // As in the dialog: no word on which of the two was wrong.
        std::cerr << "Fehler: Zugangscode oder Bearbeiter nicht gültig; keine Nullstellung.\n";
        return ExitRefused;
    }
    // A Refused result returns ExitRefused with nothing printed here.
    if (result == TZeroingResult::Refused)
        return ExitRefused;

    const TScreenModel& s = core.Record.Screen;
    // Success needs both an Ok result and no port error.
    const bool ok = result == TZeroingResult::Ok && portError.empty();
    std::printf("Nullstellung\n");
    Line("Bearbeiter", Shown(s.BearbeiterText, s.BearbeiterText.Text()));
    Line("Kilometerstand", Shown(s.KMText, s.KMText.Text() + " km"));
    Line("Letzte Fahrt", Shown(s.KMDateText, s.KMDateText.Text()));
    Line("Laufzeit", Shown(s.LaufzeitText, s.LaufzeitText.Text()));
    Line("Tempo max.", Shown(s.MaxSpeedText, s.MaxSpeedText.Text() + " km/h"));
    Line("Temperatur max.", Shown(s.MaxTempText, s.MaxTempText.Text() + " °C"));
    Line("Nullstellung", Shown(s.NullDatumText, s.NullDatumText.Text() + " " + s.NullZeitText.Text()));
    // A sent zeroing command outweighs the name write, so at most one warning is printed, and none
    // after a successful zeroing.
    if (!ok && zeroSent)
        std::printf(
            "\nAchtung: Der Befehl zur Nullstellung wurde gesendet; der Zähler kann schon genullt sein "
            "(Kilometerstand, Laufzeit und Fahrtenbuch gelöscht). Lesen Sie ihn, um es zu sehen.\n");
    else if (!ok && nameSent)
        std::printf(
            "\nAchtung: Der Name des Bearbeiters kann schon im Zähler gespeichert sein; genullt wurde er "
            "nicht.\n");
    // No export files are listed for a zeroing. The failure text names a port error when there was
    // one.
    PrintResult(core, {},
                ok                  ? std::string()
                : portError.empty() ? "Nullstellung nicht bestätigt"
                                    : "Fehler am Anschluss");
    // A port error is repeated on standard error in full and gives ExitFailed, whatever the result
    // was.
    if (!portError.empty()) {
        std::cerr << "Fehler: " << OneLine(portError) << '\n';
        return ExitFailed;
    }
    return ok ? ExitOk : ExitFailed;
}

}  // namespace odoline::cli
