#include "ZeroingWorkflow.h"

#include "ErrorModel.h"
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

namespace {

// The steps of a zeroing that the dialog has let go on.
class TZeroing {
public:
    TZeroing(TMainFormCore& core, std::string name, LocalDateTime confirmed)
        : core_(core), s_(core.Record.Screen), link_(core.Counter.Link), name_(std::move(name)),
          confirmed_(confirmed)
    {
    }

    // True when the name is stored, the counter zeroed and every read-back as expected.
    bool Run()
    {
        if (!WriteName())
            return false;
        ClearOldReadings();
        // Its result is the outcome so far; the readings are shown in any case.
        const std::string zeroingText = ZeroingText(CivilDateTimeOf(confirmed_));
        bool ok = link_.ZeroCounter(zeroingText);
        core_.Context.Env.Sleep(std::chrono::milliseconds(5000));
        ok = ReadNewReadings() && ok;
        return ReadZeroingStamp(zeroingText) && ok;
    }

    // The history entry of a zeroing that succeeded. The zeroing itself does not ask the
    // counter who it is: it is asked now. The record on screen is this counter's only when a
    // read in this run got the same serial number. A cancel during these last exchanges comes
    // after the entry is made.
    void Record()
    {
        THistoryEntry entry =
            HistoryEntryOf(core_.Record, core_.Counter, THistoryKind::Zeroing, HistoryTimeOf(confirmed_));
        entry.Operator = name_;
        std::string serial, wagon;
        bool identified = false;
        bool cancelled = false;
        try {
            identified = link_.ReadSerialNumber(serial) && link_.ReadField("Wagennummer", wagon);
        } catch (const EOperationCancelled&) {
            cancelled = true;
        } catch (const std::exception&) {
            identified = false;  // the zeroing is done; only its entry lacks the wagon
        }
        serial = CleanDeviceText(serial);
        if (!identified || serial != core_.Counter.RecordSerial) {
            entry.Record.clear();
            entry.IL = entry.IS1 = entry.IS2 = std::nullopt;
            entry.Serial = identified ? serial : std::string();
            entry.Wagon = identified ? TrimWagonNumber(CleanDeviceText(wagon)) : std::string();
        }
        RecordHistory(core_.Context, entry);
        if (cancelled)
            throw EOperationCancelled();
    }

private:
    bool WriteName()
    {
        s_.BearbeiterText.SetText(name_);
        try {
            return MarkWriteResult(link_.WriteField("Bearbeiter", s_.BearbeiterText.Text()),
                                   s_.BearbeiterText);
        } catch (...) {
            MarkWriteResult(false, s_.BearbeiterText);  // the name shown was never confirmed
            throw;
        }
    }

    // The counter's logbook starts again and the readings on screen are no longer the
    // counter's: until each is read back it shows as not reached, also when the steps end
    // early.
    void ClearOldReadings()
    {
        s_.FahrtenGrid.SetRowCount(2);
        s_.FahrtenGrid.SetRow(1, {});
        core_.Record.Fahrtenbuch.clear();
        s_.FahrtenStatus.SetText("-");
        s_.FahrtenStatus.SetColor(ColourNeutral);
        for (TControl* c :
             {static_cast<TControl*>(&s_.MaxSpeedText), static_cast<TControl*>(&s_.MaxTempText),
              static_cast<TControl*>(&s_.KMText), static_cast<TControl*>(&s_.KMDateText),
              static_cast<TControl*>(&s_.LaufzeitText), static_cast<TControl*>(&s_.NullDatumText),
              static_cast<TControl*>(&s_.NullZeitText)})
            ShowNotReached(*c);
        s_.NullZeitText.SetText(ZeroingTimeNotShown);
        for (int n = 1; n <= 6; ++n)
            ShowNotReached(s_.RadsKMText(n));
    }

    // Highest speed and temperature, the kilometres (and the wheelsets' with them), the last
    // trip and a running time of exactly 0. True when each was read as a zeroed counter has it.
    bool ReadNewReadings()
    {
        TProgramContext& context = core_.Context;
        int number = 0;
        bool read = link_.ReadMaxSpeed(number);
        ShowDeviceValue(context, read, std::to_string(number), s_.MaxSpeedText);
        bool ok = read;
        number = 0;
        read = link_.ReadMaxTemperature(number);
        ShowDeviceValue(context, read, std::to_string(number), s_.MaxTempText);
        ok = ok && read;
        float km = 0.0F;
        read = link_.ReadKilometres(km);
        ShowDeviceValue(context, read, FormatNumber(read ? km : 0.0F, context.Separators), s_.KMText);
        ok = ok && read;
        // The wheelset kilometres follow the new reading, or show that there is none.
        for (int n = 1; n <= 6; ++n) {
            if (read) {
                s_.RadsKMText(n).SetText(WheelsetKilometresText(
                    n, s_.RadsatzEdit(n).Text(), km, s_.RadsRevEdit(n).Text(), context.Separators));
                s_.RadsKMText(n).SetValueState(TValueState::Read);
            } else {
                ShowNotReached(s_.RadsKMText(n));
            }
        }
        std::string date;
        const bool dateRead = link_.ReadLastTripDate(date);
        ShowDeviceValue(context, dateRead, date, s_.KMDateText);
        ok = ok && dateRead;
        if (!dateRead) {
            ShowNotReached(s_.LaufzeitText);
            return false;
        }
        // A zeroed counter has run for no time at all; anything else is a failure.
        std::uint32_t count = 0;
        read = link_.ReadRunningTime(count);
        const bool zero = read && count == 0;
        ShowDeviceValue(context, zero, std::to_string(count), s_.LaufzeitText);
        return ok && zero;
    }

    // The counter must hold the moment that was sent as its zeroing time.
    bool ReadZeroingStamp(const std::string& zeroingText)
    {
        std::string stamp;
        const bool read = link_.ReadZeroingTime(stamp);
        const bool sameStamp = read && stamp == ZeroingReadBackText(zeroingText);
        ShowZeroingTime(core_.Context, s_, read, stamp);
        if (read && !sameStamp) {
            for (TControl* c :
                 {static_cast<TControl*>(&s_.NullDatumText), static_cast<TControl*>(&s_.NullZeitText)}) {
                c->SetColor(ColourFailed);
                c->SetValueState(TValueState::Failed);
            }
            s_.SpacePanel.SetText("Fehler: Der Zähler hat eine andere Nullstellungszeit gespeichert.");
        }
        return sameStamp;
    }

    TMainFormCore& core_;
    TScreenModel& s_;
    TLinkIR232& link_;
    std::string name_;
    LocalDateTime confirmed_;
};

}  // namespace

TZeroingResult NullBtnClick(TMainFormCore& core, INullstellungDialog& dialog)
{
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
    // The operation counts as failed until the last read-back is in (a port fault on the way).
    TZeroing zeroing(core, answer.name, confirmed);
    const bool ok = zeroing.Run();
    operation.SetOk(ok);
    if (ok)
        zeroing.Record();
    return ok ? TZeroingResult::Ok : TZeroingResult::Failed;
}

}  // namespace odoline
