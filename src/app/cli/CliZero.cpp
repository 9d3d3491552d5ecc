// odoline-cli zero: the zeroing, with the access code and the name from the command line.
#include "CliCommon.h"

#include "ReadWorkflow.h"
#include "ZeroingWorkflow.h"

#include <iostream>

namespace odoline::cli {

namespace {

// The zeroing dialog filled in from the command line.
class TCommandLineDialog : public INullstellungDialog {
public:
    TCommandLineDialog(std::string code, std::string name) : code_(std::move(code)), name_(std::move(name)) {}
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        return {NullstellungOkResult(code_, zugangscode, name_), code_, name_};
    }

private:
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
    if (code == "-") {
        std::getline(std::cin, code);
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }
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
    try {
        result = NullBtnClick(core, dialog);
    } catch (const EComPortError& e) {
        portError = e.what();
    }
    if (result == TZeroingResult::NotRun) {
        // As in the dialog: no word on which of the two was wrong.
        std::cerr << "Fehler: Zugangscode oder Bearbeiter nicht gültig; keine Nullstellung.\n";
        return ExitRefused;
    }
    if (result == TZeroingResult::Refused)
        return ExitRefused;

    const TScreenModel& s = core.Record.Screen;
    const bool ok = result == TZeroingResult::Ok && portError.empty();
    std::printf("Nullstellung\n");
    Line("Bearbeiter", Shown(s.BearbeiterText, s.BearbeiterText.Text()));
    Line("Kilometerstand", Shown(s.KMText, s.KMText.Text() + " km"));
    Line("Letzte Fahrt", Shown(s.KMDateText, s.KMDateText.Text()));
    Line("Laufzeit", Shown(s.LaufzeitText, s.LaufzeitText.Text()));
    Line("Tempo max.", Shown(s.MaxSpeedText, s.MaxSpeedText.Text() + " km/h"));
    Line("Temperatur max.", Shown(s.MaxTempText, s.MaxTempText.Text() + " °C"));
    Line("Nullstellung", Shown(s.NullDatumText, s.NullDatumText.Text() + " " + s.NullZeitText.Text()));
    PrintResult(core, {},
                ok                  ? std::string()
                : portError.empty() ? "Nullstellung nicht bestätigt"
                                    : "Fehler am Anschluss");
    if (!portError.empty()) {
        std::cerr << "Fehler: " << portError << '\n';
        return ExitFailed;
    }
    return ok ? ExitOk : ExitFailed;
}

}  // namespace odoline::cli
