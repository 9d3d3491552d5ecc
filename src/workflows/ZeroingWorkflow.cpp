#include "ZeroingWorkflow.h"

#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "record/Dates.h"
#include "record/NumberFormat.h"
#include "text/Codepage1252.h"

#include <chrono>

namespace odoline {

std::optional<std::string> NullstellungLengthRefusal(std::string_view code, std::string_view name)
{
    if (Utf8Length(code) > ZugangscodeMaxLength)
        return "Der Zugangscode darf höchstens " + std::to_string(ZugangscodeMaxLength) +
               " Zeichen lang sein.";
    if (Utf8Length(name) > BearbeiterMaxLength)
        return "Der Name des Bearbeiters darf höchstens " + std::to_string(BearbeiterMaxLength) +
               " Zeichen lang sein.";
    return std::nullopt;
}

TModalResult NullstellungOkResult(std::string_view code, std::string_view zugangscode, std::string_view name)
{
    return code == zugangscode && !name.empty() ? TModalResult::Ok : TModalResult::Abort;
}

namespace {

}  // namespace

TZeroingResult NullBtnClick(TMainFormCore& core, INullstellungDialog& dialog)
{
    TScreenModel& s = core.Screen;
    TLinkIR232& link = core.Link;

    const TNullstellungAnswer answer = dialog.Execute(core.Preset.PresetText.Zugangscode());
    if (answer.result != TModalResult::Ok)
        return TZeroingResult::NotRun;
    // The moment of the confirmation gives the date, the weekday and the time together.
    const LocalDateTime confirmed = core.Env.Now();
    if (const auto refusal = NullstellungLengthRefusal(answer.code, answer.name)) {
        core.Env.ShowMessage(*refusal + "\rEs wurde nichts an den Zähler gesendet.", "Nullstellung",
                             TMessageIcon::Error);
        return TZeroingResult::Refused;
    }

    LockDeviceCommands(core);
    s.BearbeiterText.SetText(answer.name);
    bool ok = false;
    auto finish = [&] {
        ShowOperationStatus(core, "schreiben", false, ok);
        UnlockDeviceCommands(core);
    };
    try {
        ok = true;
        ShowOperationStatus(core, "schreiben", true, false);
        ok = MarkWriteResult(link.WriteField("Bearbeiter", s.BearbeiterText.Text()), s.BearbeiterText);
        if (ok) {
            // The counter's logbook starts again: the old days leave the screen.
            s.FahrtenGrid.SetRowCount(2);
            s.FahrtenGrid.SetRow(1, {});
            core.Fahrtenbuch.clear();
            s.FahrtenStatus.SetText("-");
            s.FahrtenStatus.SetColor(ColourNeutral);

            // Its result is the outcome so far; the readings are shown in any case.
            ok = link.ZeroCounter(ZeroingText(CivilDateTimeOf(confirmed)));
            core.Env.Sleep(std::chrono::milliseconds(5000));

            s.KMDateText.SetText(FormatShortDate(DayNumberOf(core.Env.Now())));
            s.NullDatumText.SetText(s.KMDateText.Text());

            int number = 0;
            bool read = link.ReadMaxSpeed(number);
            ShowDeviceValue(core, read, std::to_string(number), s.MaxSpeedText);
            ok = ok && read;
            number = 0;
            read = link.ReadMaxTemperature(number);
            ShowDeviceValue(core, read, std::to_string(number), s.MaxTempText);
            ok = ok && read;
            float km = 0.0F;
            read = link.ReadKilometres(km);
            ShowDeviceValue(core, read, FormatNumber(read ? km : 0.0F, core.Separators), s.KMText);
            ok = ok && read;
            std::string date;
            const bool dateRead = link.ReadLastTripDate(date);
            ShowDeviceValue(core, dateRead, date, s.KMDateText);
            ok = ok && dateRead;
            if (dateRead) {
                // A zeroed counter has run for no time at all; anything else is a failure.
                std::uint32_t count = 0;
                read = link.ReadRunningTime(count);
                const bool zero = read && count == 0;
                ShowDeviceValue(core, zero, std::to_string(count), s.LaufzeitText);
                ok = ok && zero;
            }
        }
    } catch (...) {
        ok = false;  // a port error ends the steps; it is never reported as a success
        finish();
        throw;
    }
    finish();
    return ok ? TZeroingResult::Ok : TZeroingResult::Failed;
}

}  // namespace odoline
