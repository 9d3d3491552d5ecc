// odoline-cli read: like "Lesen": the screen as text, the export files.
#include "CliCommon.h"

#include "ReadWorkflow.h"

namespace odoline::cli {

// The exit code ranks failures: an incomplete read gives ExitFailed. A failed export after a
// complete read gives ExitExportFailed. Otherwise the result is ExitOk.
int Read(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    TSession session;
    if (const auto failed = OpenSession(session, options, argv0, config, nullptr, NoAdapterStatusText))
        return *failed;
    TMainFormCore& core = *session.core;
    core.Context.FullReadAlways = options.full;
    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);

    // Exports are checked only after a complete read. After a failed read, the read failure is the
    // only message.
    const std::string exportFailure = ok ? ExportFailure(core, 2) : std::string();
    PrintRecord(core);
    PrintResult(core, core.Record.SavedExportFiles,
                !ok ? "der Zähler konnte nicht vollständig gelesen werden" : exportFailure,
                core.Counter.NewLogbookDays);
    return !ok ? ExitFailed : !exportFailure.empty() ? ExitExportFailed : ExitOk;
}

}  // namespace odoline::cli
