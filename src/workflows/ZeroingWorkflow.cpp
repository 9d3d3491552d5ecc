#include "ZeroingWorkflow.h"
#include "HistoryRecorder.h"

#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "record/Dates.h"
#include "record/NumberFormat.h"
#include "text/Codepage1252.h"
#include "text/DeviceText.h"

#include <algorithm>
#include <chrono>

namespace odoline {

std::optional<std::string> NullstellungLengthRefusal(std::string_view name)
{
    if (Utf8Length(name) > BearbeiterMaxLength)
        return "Der Name des Bearbeiters darf höchstens " + std::to_string(BearbeiterMaxLength) +
               " Zeichen lang sein.";
    return std::nullopt;
}

std::size_t ZugangscodeTypingLimit(std::string_view zugangscode)
{
    return std::max(ZugangscodeMaxLength, Utf8Length(zugangscode));
}

TModalResult NullstellungOkResult(std::string_view code, std::string_view zugangscode, std::string_view name)
{
    return code == zugangscode && !name.empty() ? TModalResult::Ok : TModalResult::Abort;
}

std::string ZeroingReadBackText(std::string_view zeroingText)
{
    // "DD.MM.YYwhh:mm:ss" sent; the counter gives back date, hour and minute.
    if (zeroingText.size() < 14)
        return {};
    return std::string(zeroingText.substr(0, 8)) + "-" + std::string(zeroingText.substr(9, 5));
}

TZeroingResult NullBtnClick(TMainFormCore& core, INullstellungDialog& dialog)
{
    TScreenModel& s = core.Record.Screen;
    TLinkIR232& link = core.Counter.Link;

    const TNullstellungAnswer answer = dialog.Execute(core.Context.Preset.PresetText.Zugangscode());
    if (answer.result != TModalResult::Ok)
        return TZeroingResult::NotRun;
    // The moment of the confirmation gives the date, the weekday and the time together.
    const LocalDateTime confirmed = core.Context.Env.Now();
    if (const auto refusal = NullstellungLengthRefusal(answer.name)) {
        core.Context.Env.ShowMessage(*refusal + "\rEs wurde nichts an den Zähler gesendet.", "Nullstellung",
                                     TMessageIcon::Error);
        return TZeroingResult::Refused;
    }

    TDeviceOperation operation(core, TOperationKind::Zeroing);
    s.BearbeiterText.SetText(answer.name);
    // The operation counts as failed until the last read-back is in (a port fault on the way).
    bool ok = false;
    try {
        ok = MarkWriteResult(link.WriteField("Bearbeiter", s.BearbeiterText.Text()), s.BearbeiterText);
    } catch (...) {
        MarkWriteResult(false, s.BearbeiterText);  // the name shown was never confirmed
        throw;
    }
    if (!ok)
        return TZeroingResult::Failed;

    // The counter's logbook starts again: the old days leave the screen.
    s.FahrtenGrid.SetRowCount(2);
    s.FahrtenGrid.SetRow(1, {});
    core.Record.Fahrtenbuch.clear();
    s.FahrtenStatus.SetText("-");
    s.FahrtenStatus.SetColor(ColourNeutral);

    // From here the readings on screen are no longer the counter's: until each is read back
    // it shows as not reached, also when the steps end early.
    for (TControl* c : {static_cast<TControl*>(&s.MaxSpeedText), static_cast<TControl*>(&s.MaxTempText),
                        static_cast<TControl*>(&s.KMText), static_cast<TControl*>(&s.KMDateText),
                        static_cast<TControl*>(&s.LaufzeitText), static_cast<TControl*>(&s.NullDatumText),
                        static_cast<TControl*>(&s.NullZeitText)})
        ShowNotReached(*c);
    s.NullZeitText.SetText(ZeroingTimeNotShown);
    for (int n = 1; n <= 6; ++n)
        ShowNotReached(s.RadsKMText(n));

    // Its result is the outcome so far; the readings are shown in any case.
    const std::string zeroingText = ZeroingText(CivilDateTimeOf(confirmed));
    ok = link.ZeroCounter(zeroingText);
    core.Context.Env.Sleep(std::chrono::milliseconds(5000));

    int number = 0;
    bool read = link.ReadMaxSpeed(number);
    ShowDeviceValue(core.Context, read, std::to_string(number), s.MaxSpeedText);
    ok = ok && read;
    number = 0;
    read = link.ReadMaxTemperature(number);
    ShowDeviceValue(core.Context, read, std::to_string(number), s.MaxTempText);
    ok = ok && read;
    float km = 0.0F;
    read = link.ReadKilometres(km);
    ShowDeviceValue(core.Context, read, FormatNumber(read ? km : 0.0F, core.Context.Separators), s.KMText);
    ok = ok && read;
    // The wheelset kilometres follow the new reading, or show that there is none.
    for (int n = 1; n <= 6; ++n) {
        if (read) {
            s.RadsKMText(n).SetText(WheelsetKilometresText(n, s.RadsatzEdit(n).Text(), km,
                                                           s.RadsRevEdit(n).Text(), core.Context.Separators));
            s.RadsKMText(n).SetValueState(TValueState::Read);
        } else {
            ShowNotReached(s.RadsKMText(n));
        }
    }
    std::string date;
    const bool dateRead = link.ReadLastTripDate(date);
    ShowDeviceValue(core.Context, dateRead, date, s.KMDateText);
    ok = ok && dateRead;
    if (dateRead) {
        // A zeroed counter has run for no time at all; anything else is a failure.
        std::uint32_t count = 0;
        read = link.ReadRunningTime(count);
        const bool zero = read && count == 0;
        ShowDeviceValue(core.Context, zero, std::to_string(count), s.LaufzeitText);
        ok = ok && zero;
    } else {
        ShowNotReached(s.LaufzeitText);
    }

    // The counter must hold the moment that was sent as its zeroing time.
    std::string stamp;
    read = link.ReadZeroingTime(stamp);
    const bool sameStamp = read && stamp == ZeroingReadBackText(zeroingText);
    ShowZeroingTime(core.Context, s, read, stamp);
    if (read && !sameStamp) {
        for (TControl* c :
             {static_cast<TControl*>(&s.NullDatumText), static_cast<TControl*>(&s.NullZeitText)}) {
            c->SetColor(ColourFailed);
            c->SetValueState(TValueState::Failed);
        }
        s.SpacePanel.SetText("Fehler: Der Zähler hat eine andere Nullstellungszeit gespeichert.");
    }
    ok = ok && sameStamp;
    operation.SetOk(ok);
    if (ok) {
        THistoryEntry entry =
            HistoryEntryOf(core.Record, core.Counter, THistoryKind::Zeroing, HistoryTimeOf(confirmed));
        entry.Operator = answer.name;
        // The zeroing itself does not ask the counter who it is: for the history it is asked
        // now. The record on screen is this counter's only when a read in this run got the
        // same serial number.
        std::string serial, wagon;
        bool identified = false;
        try {
            identified = link.ReadSerialNumber(serial) && link.ReadField("Wagennummer", wagon);
        } catch (...) {
            identified = false;  // the zeroing is done; only its entry lacks the wagon
        }
        serial = CleanDeviceText(serial);
        if (!identified || serial != core.Counter.RecordSerial) {
            entry.Record.clear();
            entry.IL = entry.IS1 = entry.IS2 = std::nullopt;
            entry.Serial = identified ? serial : std::string();
            entry.Wagon = identified ? TrimWagonNumber(CleanDeviceText(wagon)) : std::string();
        }
        RecordHistory(core.Context, entry);
    }
    return ok ? TZeroingResult::Ok : TZeroingResult::Failed;
}

}  // namespace odoline
