#include "ZeroingWorkflow.h"

#include "CounterIdentity.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "record/Dates.h"
#include "record/ExportFiles.h"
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

// The steps of a zeroing that the dialog has let go on, on one counter: the one on the line
// at the start (the one whose record is on screen, when there is one), asked for again right
// before the zeroing command and after the last read-back.
class TZeroing {
public:
    TZeroing(TMainFormCore& core, std::string name, LocalDateTime confirmed)
        : core_(core), s_(core.Record.Screen), link_(core.Counter.Link), name_(std::move(name)),
          confirmed_(confirmed)
    {
    }

    // True when the name is stored, the counter zeroed and every read-back as expected, all by
    // the same counter.
    bool Run()
    {
        TOperationProgress& progress = core_.Counter.Progress;
        progress.Begin(4);
        if (!StartCheck())
            return false;
        if (!WriteName()) {
            AfterNameFailed();
            return false;
        }
        if (!SameCounterStill())
            return false;
        progress.Step();
        ClearOldReadings();
        // Once the counter is told to zero, "Abbrechen" no longer cuts the rest (its new
        // readings, the history entry) short.
        progress.Cancellable = false;
        const std::string zeroingText = ZeroingText(CivilDateTimeOf(confirmed_));
        const std::uint64_t sentBefore = link_.WriteRequestsSent();
        try {
            zeroConfirmed_ = link_.ZeroCounter(zeroingText);
        } catch (...) {
            zeroSent_ = link_.WriteRequestsSent() != sentBefore;
            throw;
        }
        zeroSent_ = link_.WriteRequestsSent() != sentBefore;
        progress.Step();
        // Its result is the outcome so far; the readings are shown in any case.
        contradicted_ = !zeroConfirmed_;
        core_.Context.Env.Sleep(std::chrono::milliseconds(5000));
        progress.Step();
        contradicted_ = !ReadNewReadings() || contradicted_;
        progress.Step();
        contradicted_ = !ReadZeroingStamp(zeroingText) || contradicted_;
        contradicted_ = !SameCounterAfterZeroing() || contradicted_;
        complete_ = !contradicted_;
        return complete_;
    }

    // What reached which counter goes into the history, also when the steps ended by a port
    // fault or the window closing: the zeroing (confirmed, or not when its command was sent
    // but the counter did not confirm it), or else the editor's name that was sent; and what
    // may have reached another counter that answered meanwhile.
    void Record()
    {
        const std::string at = HistoryTimeOf(confirmed_);
        const std::vector<TSentRow> name{{"Bearbeiter", "Bearbeiter", name_}};
        if (zeroSent_)
            RecordHistory(core_.Context, ZeroingEntry(held_, zeroConfirmed_ && !contradicted_));
        else if (nameSent_)
            RecordHistory(core_.Context,
                          BrokenWriteEntry(held_, FirmwareOf(held_), at, nameConfirmed_ ? name : None,
                                           nameConfirmed_ ? None : name));
        if (other_ && zeroOnOther_)
            RecordHistory(core_.Context, ZeroingEntry(*other_, false));
        else if (other_ && nameOnOther_)
            RecordHistory(core_.Context, BrokenWriteEntry(*other_, {}, at, None, name));
    }

    // The zeroing command went out (the counter may be zeroed).
    bool ZeroSent() const noexcept { return zeroSent_; }

private:
    inline static const std::vector<TSentRow> None;

    // The counter on the line at the start; with a record on screen it must be that record's
    // counter. Nothing is sent otherwise.
    bool StartCheck()
    {
        const auto identity = ReadCounterIdentity(link_);
        if (!identity) {
            s_.BearbeiterText.SetText(name_);
            MarkWriteResult(false, s_.BearbeiterText);  // nothing was sent
            s_.SpacePanel.SetText(
                "Fehler: Der Zähler am Lesegerät nennt seine Serien- und Wagennummer nicht; "
                "es wurde nichts gesendet.");
            return false;
        }
        held_ = *identity;
        const TCounterConnection& c = core_.Counter;
        if (c.RecordSerial.empty() ||
            (identity->Serial == c.RecordSerial && (!c.RecordWagon || identity->Wagon == c.RecordWagon)))
            return true;
        const TCounterIdentity shown{c.RecordSerial, c.RecordWagon};
        s_.SpacePanel.SetText("Keine Nullstellung: anderer Zähler am Lesegerät");
        core_.Context.Env.ShowMessage(
            "Am Lesegerät ist ein anderer Zähler (" + IdentityDescription(*identity) +
                ") als der, dessen Daten angezeigt werden (" + IdentityDescription(shown) +
                ").\r\rEs wurde nichts gesendet. Lesen Sie zuerst den Zähler, der "
                "genullt werden soll.",
            "Nullstellung", TMessageIcon::Error);
        return false;
    }

    bool WriteName()
    {
        s_.BearbeiterText.SetText(name_);
        const std::uint64_t sentBefore = link_.WriteRequestsSent();
        try {
            nameConfirmed_ =
                MarkWriteResult(link_.WriteField("Bearbeiter", s_.BearbeiterText.Text()), s_.BearbeiterText);
        } catch (...) {
            nameSent_ = link_.WriteRequestsSent() != sentBefore;
            MarkWriteResult(false, s_.BearbeiterText);  // the name shown was never confirmed
            throw;
        }
        nameSent_ = link_.WriteRequestsSent() != sentBefore;
        return nameConfirmed_;
    }

    // The name was not confirmed: is another counter on the line that may have got it?
    void AfterNameFailed()
    {
        const TIdentityCheck check = CheckCounterIdentity(link_, held_);
        if (check.Answer == TIdentityAnswer::Other)
            Stopped(check, nameSent_);
    }

    // Right before the zeroing command: still the counter that got the name?
    bool SameCounterStill()
    {
        const TIdentityCheck check = CheckCounterIdentity(link_, held_);
        if (check.Answer == TIdentityAnswer::Same)
            return true;
        // The name's confirmation may have come from the other counter.
        nameConfirmed_ = false;
        MarkWriteResult(false, s_.BearbeiterText);
        Stopped(check, check.Answer == TIdentityAnswer::Other);
        return false;
    }

    // After the read-backs: the readings shown must be the zeroed counter's.
    bool SameCounterAfterZeroing()
    {
        const TIdentityCheck check = CheckCounterIdentity(link_, held_);
        if (check.Answer == TIdentityAnswer::Same)
            return true;
        ClearOldReadings();
        zeroOnOther_ = check.Answer == TIdentityAnswer::Other;
        Stopped(check, false);
        return false;
    }

    // Another or a silent counter stopped the steps: the message, and who the other one is.
    void Stopped(const TIdentityCheck& check, bool nameOnOther)
    {
        std::string text;
        if (check.Answer == TIdentityAnswer::Other) {
            other_ = check.Seen;
            if (!other_->Wagon) {
                std::string wagon;
                if (link_.ReadField("Wagennummer", wagon))
                    other_->Wagon = IdentityText(wagon);
            }
            nameOnOther_ = nameOnOther;
            text = "Während der Nullstellung wurde ein anderer Zähler erreicht (" +
                   IdentityDescription(*other_) + ") als der, der genullt werden sollte (" +
                   IdentityDescription(held_) + ").";
        } else {
            text =
                "Während der Nullstellung hat der Zähler seine Serien- oder Wagennummer nicht mehr genannt; "
                "es ist nicht sicher, dass er noch am Lesegerät ist.";
        }
        if (zeroSent_)
            text += "\r\rDer Befehl zur Nullstellung wurde gesendet: der Zähler kann genullt sein" +
                    std::string(zeroOnOther_ ? ", auch der andere." : ".");
        else
            text +=
                "\r\rDer Befehl zur Nullstellung wurde nicht gesendet; der Name des Bearbeiters kann schon "
                "gespeichert sein.";
        s_.SpacePanel.SetText(zeroSent_ ? "Fehler: Nullstellung nicht bestätigt"
                                        : "Fehler: keine Nullstellung");
        core_.Context.Env.ShowMessage(text + "\rLesen Sie den Zähler, um zu sehen, was er jetzt enthält.",
                                      "Nullstellung", TMessageIcon::Error);
    }

    // The firmware of the counter, when it is the one whose record is on screen.
    std::string FirmwareOf(const TCounterIdentity& counter) const
    {
        return counter.Serial == core_.Counter.RecordSerial ? core_.Counter.RecordFirmware : std::string();
    }

    // The entry of a zeroing of counter. The record on screen goes with it only when the
    // zeroing is confirmed with every read-back and the record is that counter's.
    THistoryEntry ZeroingEntry(const TCounterIdentity& counter, bool confirmed)
    {
        THistoryEntry entry = HistoryEntryOf(
            core_.Record, core_.Counter, confirmed ? THistoryKind::Zeroing : THistoryKind::ZeroingUnconfirmed,
            HistoryTimeOf(confirmed_));
        entry.Operator = name_;
        if (!complete_ || !confirmed || counter.Serial != core_.Counter.RecordSerial) {
            entry.Record.clear();
            entry.IL = entry.IS1 = entry.IS2 = entry.ZeroDay = std::nullopt;
        }
        entry.Serial = counter.Serial;
        entry.Wagon = TrimWagonNumber(counter.Wagon.value_or(std::string()));
        entry.Firmware = FirmwareOf(counter);
        // Confirmed by the zeroing itself: it ends only when the counter reads 0.0 km.
        entry.Km = confirmed ? std::optional<double>(0.0) : std::nullopt;
        return entry;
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
    TCounterIdentity held_;  // the counter zeroed
    bool nameSent_ = false, nameConfirmed_ = false;
    bool zeroSent_ = false, zeroConfirmed_ = false;
    bool contradicted_ = false;              // a read-back or the counter asked at the end said otherwise
    bool complete_ = false;                  // every step ran and every read-back was as expected
    std::optional<TCounterIdentity> other_;  // another counter that answered meanwhile
    bool nameOnOther_ = false, zeroOnOther_ = false;  // what may have reached it
};

}  // namespace

TZeroingResult NullBtnClick(TMainFormCore& core, INullstellungDialog& dialog, bool* zeroSent)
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
    bool ok = false;
    try {
        ok = zeroing.Run();
    } catch (...) {
        zeroing.Record();
        if (zeroSent)
            *zeroSent = zeroing.ZeroSent();
        throw;
    }
    operation.SetOk(ok);
    zeroing.Record();
    if (zeroSent)
        *zeroSent = zeroing.ZeroSent();
    return ok ? TZeroingResult::Ok : TZeroingResult::Failed;
}

std::string ZeroingCounterText(const TMainFormCore& core)
{
    const std::string& serial = core.Counter.RecordSerial;
    if (serial.empty())
        return "In diesem Programmlauf wurde noch kein Zähler gelesen. Genullt wird der Zähler am "
               "Lesegerät.";
    const TEdit& wagon = core.Record.Screen.WagenEdit;
    const TValueState state = wagon.ValueState();
    std::string wagonText = "Wagennummer nicht gelesen";
    if (state == TValueState::Edited || state == TValueState::WriteFailed)
        wagonText = "Wagennummer geändert, nicht geschrieben";
    else if ((state == TValueState::Read || state == TValueState::Written) && !wagon.Text().empty())
        wagonText = "Wagen " + wagon.Text();
    return wagonText + " · Seriennummer " + serial;
}

}  // namespace odoline
