#include "WriteWorkflow.h"

#include "CounterIdentity.h"
#include "ErrorModel.h"
#include "HistoryRecorder.h"
#include "ReadWorkflow.h"
#include "record/Dates.h"
#include "record/ExportFiles.h"
#include "text/DeviceText.h"
#include "text/TextNumbers.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace odoline {

bool MarkWriteResult(bool ok, TControl& control)
{
    switch (control.Kind()) {
    case TControlKind::ComboBox:
    case TControlKind::Edit:
    case TControlKind::StaticText:
    case TControlKind::DatePicker:
        control.SetColor(ok ? ColourOk : ColourFailed);
        control.SetValueState(ok ? TValueState::Written : TValueState::WriteFailed);
        return ok;
    default:
        return false;
    }
}

bool WheelDiameterAccepted(std::string_view text)
{
    // Decimal only: the number parser of the settings would also take "$3E8" or "0x3E8".
    const int d = text.find_first_of("$xX") == std::string_view::npos ? StrToIntDef(text, 0) : 0;
    return (d >= 700 && d <= 1000) || text == "9999";
}

namespace {

// One value of the write: the operation (which takes its value from the screen when it
// runs), the control that shows its outcome, if any, the field's caption for messages, and
// whether the write was asked for it (looked at just before the row runs); the key of its
// history line, the text it sends (taken just before it runs) and how its outcome is shown
// as not confirmed after all.
struct TWriteRow {
    std::function<bool()> write;
    TControl* control;
    std::string caption;
    std::function<bool()> asked;
    std::string key;
    std::function<std::string()> value;
    std::function<void()> markUnconfirmed;
};

// The keys of the history lines of the two lines the write sends after a field.
constexpr const char* InspectionLineKey = "IS2-Zeile";
constexpr const char* WheelsetLineKey = "Radsatzzeile";

// Whether a value was given; without a selection every value is.
using TGiven = std::function<bool(const TControl&)>;

TGiven GivenOf(const std::optional<std::set<const TControl*>>& only)
{
    return [only](const TControl& c) { return !only || only->count(&c) > 0; };
}

// The wheelset buttons show no colour, but their state keeps the outcome of the row that
// stores the wheelset carrying the counter, as MarkWriteResult does for the other values.
void MarkWheelsetWriteResult(bool ok, TScreenModel& s)
{
    for (int n = 1; n <= 6; ++n)
        s.RadsBtn(n).SetValueState(ok ? TValueState::Written : TValueState::WriteFailed);
}

std::string PickerText(const TDatePicker& picker) { return FormatShortDate(DayNumberOf(picker.DateTime())); }

// The rows of the record table in the order of the write, each with the line that follows it.
std::vector<TWriteRow> WriteRows(TScreenModel& s, TLinkIR232& link, const TGiven& given)
{
    // Any button of the radio group stands for the wheelset that carries the counter.
    auto wheelsetGiven = [given, &s] {
        for (int n = 1; n <= 6; ++n)
            if (given(s.RadsBtn(n)))
                return true;
        return false;
    };
    // The wheelset that carries the counter is taken when its row runs (the window stays
    // editable during the write); the wheelset line and its colour follow it. The radio group
    // always has a button down; without one both rows leave the flag as it is.
    auto k = std::make_shared<int>(0);

    std::vector<TWriteRow> rows;
    for (const TRecordField* f : RecordFieldsInWriteOrder()) {
        TControl& control = s.FieldControl(*f);
        const std::string caption(f->Caption);
        auto asked = [given, &control] { return given(control); };
        const std::string key(f->Key);
        auto unconfirmed = [&control] { MarkWriteResult(false, control); };
        if (f->ControlKind == TFieldControl::WheelsetButtons) {
            const std::string_view name = f->Device;
            rows.push_back({[&link, &s, k, name] {
                                *k = s.PressedWheelset();
                                bool written = false;
                                try {
                                    written = *k == 0 || link.WriteField(name, std::to_string(*k));
                                } catch (...) {
                                    MarkWheelsetWriteResult(false, s);
                                    throw;
                                }
                                MarkWheelsetWriteResult(written, s);
                                return written;
                            },
                            nullptr, caption,
                            [&s, k, wheelsetGiven] {
                                *k = s.PressedWheelset();
                                return wheelsetGiven();
                            },
                            key, [&s] { return std::to_string(s.PressedWheelset()); },
                            [&s] { MarkWheelsetWriteResult(false, s); }});
        } else if (f->ControlKind == TFieldControl::DatePicker) {
            auto& picker = static_cast<TDatePicker&>(control);
            const std::string_view name = f->Device;
            rows.push_back({[&link, name, &picker] { return link.WriteField(name, PickerText(picker)); },
                            &control, caption, asked, key, [&picker] { return PickerText(picker); },
                            unconfirmed});
        } else if (!f->Device.empty()) {
            const std::string_view name = f->Device;
            rows.push_back({[&link, name, &control] { return link.WriteField(name, control.Text()); },
                            &control, caption, asked, key, [&control] { return control.Text(); },
                            unconfirmed});
        } else {
            // The wheel diameter has a command of its own.
            rows.push_back({[&link, &control] { return link.WriteWheelDiameter(control.Text()); }, &control,
                            caption, asked, key, [&control] { return control.Text(); }, unconfirmed});
        }

        if (f->Follows == TFollowingLine::InspectionLine) {
            rows.push_back(
                {[&link, &s] { return link.WriteInspectionLine("  IS2 " + PickerText(s.LetzteIS2DTP)); },
                 &s.LetzteIS2DTP, std::string(FindRecordFieldByControl("LetzteIS2DTP")->Caption),
                 [given, &s] { return given(s.LetzteIS2DTP); }, InspectionLineKey,
                 [&s] { return "  IS2 " + PickerText(s.LetzteIS2DTP); },
                 [&s] { MarkWriteResult(false, s.LetzteIS2DTP); }});
        } else if (f->Follows == TFollowingLine::WheelsetLine) {
            // The wheelset line follows the wheelset that carries the counter and its number.
            rows.push_back({[&link, &s, k] {
                                if (*k == 0)
                                    return true;
                                TEdit& wheelset = s.RadsatzEdit(*k);
                                bool written = false;
                                try {
                                    written = link.WriteWheelsetLine("   " + wheelset.Text());
                                } catch (...) {
                                    MarkWriteResult(false, wheelset);
                                    throw;
                                }
                                return MarkWriteResult(written, wheelset);
                            },
                            nullptr, caption,
                            [&s, k, given, wheelsetGiven] {
                                return wheelsetGiven() || (*k != 0 && given(s.RadsatzEdit(*k)));
                            },
                            WheelsetLineKey,
                            [&s, k] { return *k == 0 ? std::string() : "   " + s.RadsatzEdit(*k).Text(); },
                            [&s, k] {
                                if (*k != 0)
                                    MarkWriteResult(false, s.RadsatzEdit(*k));
                            }});
        }
    }
    return rows;
}

}  // namespace

std::optional<std::string> WriteRefusal(TScreenModel& s, TCounterConnection& counter,
                                        const std::optional<std::set<const TControl*>>& only)
{
    if (counter.RecordSerial.empty())
        return std::string(NoRecordReadMessage);
    std::vector<std::pair<const TControl*, std::string>> values;
    bool wheelsetAdded = false;
    for (const TWriteRow& row : WriteRows(s, counter.Link, GivenOf(only))) {
        if (!row.asked())
            continue;  // not written: its state does not matter
        if (row.control) {
            values.emplace_back(row.control, row.caption);
        } else if (!wheelsetAdded) {
            // The wheelset buttons, and the wheelset line that carries the number of the
            // wheelset with the counter.
            wheelsetAdded = true;
            for (int n = 1; n <= 6; ++n)
                values.emplace_back(&s.RadsBtn(n), row.caption);
            if (const int k = s.PressedWheelset(); k != 0) {
                const TEdit& number = s.RadsatzEdit(k);
                values.emplace_back(&number, std::string(FindRecordFieldByControl(number.Name())->Caption));
            }
        }
    }
    for (const auto& [control, caption] : values) {
        if (IsWritableState(control->ValueState()))
            continue;
        std::string hint = "Bitte geben Sie einen Wert ein.";
        if (control->Kind() == TControlKind::DatePicker)
            hint = "Bitte wählen Sie ein Datum (1.1.1960 für kein Datum).";
        else if (control->Kind() == TControlKind::SpeedButton)
            hint = "Bitte wählen Sie den Radsatz, auf dem der Zähler sitzt.";
        return "„" + caption + "“ enthält keinen gelesenen Wert.\r\r" + hint +
               "\rEs wurde nichts an den Zähler gesendet.";
    }
    return std::nullopt;
}

bool DatenSchreibenExecute(TMainFormCore& core) { return WriteRecord(core, std::nullopt).Written; }

namespace {

// "Halter, Wagennummer": the captions of rows.
std::string Captions(const std::vector<TSentRow>& rows)
{
    std::string text;
    for (const TSentRow& row : rows)
        text += (text.empty() ? "" : ", ") + row.Caption;
    return text;
}

// The message line after "Abbrechen" stopped a write: what the counter confirmed, what went
// out unconfirmed, and that the rest was not sent.
std::string CancelledWriteText(const TWriteOutcome& outcome)
{
    if (outcome.Confirmed.empty() && outcome.Unconfirmed.empty())
        return "Schreiben abgebrochen. Es wurde nichts geschrieben.";
    std::string text = "Schreiben abgebrochen.";
    if (!outcome.Confirmed.empty())
        text += " Bestätigt: " + Captions(outcome.Confirmed) + ".";
    if (!outcome.Unconfirmed.empty())
        text += " Gesendet, aber nicht bestätigt: " + Captions(outcome.Unconfirmed) + ".";
    return text + " Die übrigen Werte wurden nicht gesendet.";
}

// The rows of one write, each sent only while the counter on the line is the one whose record
// is on screen: asked for before the first row, between every two rows and after the last.
class TWriteRun {
public:
    TWriteRun(TMainFormCore& core, const TGiven& given, TDeviceOperation& operation)
        : core_(core), s_(core.Record.Screen), link_(core.Counter.Link), operation_(operation),
          rows_(WriteRows(s_, link_, given))
    {
    }

    // True when every row asked for was confirmed by the same counter.
    bool Run()
    {
        if (!StartCheck())
            return false;
        TOperationProgress& progress = core_.Counter.Progress;
        progress.Begin(static_cast<int>(rows_.size()));
        bool first = true;
        for (const TWriteRow& row : rows_) {
            progress.Step();
            if (!row.asked())
                continue;
            if (!first && !SameCounterStill())
                return false;
            first = false;
            if (!WriteRow(row)) {
                AfterUnconfirmedRow();
                return false;
            }
        }
        return first || SameCounterStill();
    }

    // The entries of what reached a counter when the write broke off (a port fault or the
    // window closing included): the one whose record is on screen, and another one reached
    // meanwhile. Nothing when nothing was sent.
    void RecordBroken()
    {
        if (!outcome_.Confirmed.empty() || !outcome_.Unconfirmed.empty()) {
            core_.Counter.RecordWagon = held_.Wagon;
            RecordHistory(core_.Context, BrokenWriteEntry(held_, core_.Counter.RecordFirmware, Now(),
                                                          outcome_.Confirmed, outcome_.Unconfirmed));
        }
        if (outcome_.OtherCounter && !outcome_.OtherUnconfirmed.empty())
            RecordHistory(core_.Context,
                          BrokenWriteEntry(*outcome_.OtherCounter, {}, Now(), {}, outcome_.OtherUnconfirmed));
    }

    const TWriteOutcome& Outcome() const noexcept { return outcome_; }
    const TCounterIdentity& Counter() const noexcept { return held_; }

private:
    std::string Now() { return HistoryTimeOf(core_.Context.Env.Now()); }

    // The counter on the line must be the one whose record is on screen: its serial number,
    // and the wagon number the read got. Nothing is sent otherwise.
    bool StartCheck()
    {
        const TCounterIdentity shown{core_.Counter.RecordSerial, core_.Counter.RecordWagon};
        const TIdentityCheck check = CheckCounterIdentity(link_, shown);
        if (check.Answer == TIdentityAnswer::Same) {
            held_ = check.Seen;
            operation_.KeepEdits(false);
            return true;
        }
        std::string text;
        if (check.Answer == TIdentityAnswer::Other && check.Seen.Serial != shown.Serial)
            text = "Am Lesegerät ist ein anderer Zähler (Seriennummer " + check.Seen.Serial +
                   ") als der, dessen Daten angezeigt werden (Seriennummer " + shown.Serial + ").";
        else if (check.Answer == TIdentityAnswer::Other)
            text = "Am Lesegerät ist ein Zähler mit derselben Seriennummer (" + shown.Serial +
                   "), aber mit der Wagennummer " + check.Seen.Wagon.value_or("") +
                   ", nicht mit der Wagennummer " + shown.Wagon.value_or("") +
                   " des Wagens, dessen Daten angezeigt werden.";
        else if (check.Seen.Serial.empty())
            text =
                "Die Seriennummer des Zählers am Lesegerät konnte nicht gelesen werden; es ist nicht sicher, "
                "dass es der Zähler mit der Seriennummer " +
                shown.Serial + " ist.";
        else
            text =
                "Die Wagennummer des Zählers am Lesegerät konnte nicht gelesen werden; es ist nicht sicher, "
                "dass es der Zähler des Wagens " +
                shown.Wagon.value_or("") + " ist.";
        s_.SpacePanel.SetText("Nichts geschrieben: anderer oder kein Zähler");
        core_.Context.Env.ShowMessage(text + "\r\rEs wurde nichts geschrieben. Lesen Sie den Zähler zuerst.",
                                      "Fehler", TMessageIcon::Error);
        return false;
    }

    // One row: true when it was confirmed. A value that went out without confirmation is kept
    // as unconfirmed; the port's fault passes on after that.
    bool WriteRow(const TWriteRow& row)
    {
        const std::uint64_t sentBefore = link_.WriteRequestsSent();
        const TSentRow sent{row.key, row.caption, row.value()};
        bool written = false;
        try {
            written = row.write();
        } catch (...) {
            // The adapter went away in the middle of this value: it is not confirmed, and the
            // operation must not end as a success.
            if (row.control)
                MarkWriteResult(false, *row.control);
            s_.SpacePanel.SetText("Nicht bestätigt: " + row.caption);
            if (link_.WriteRequestsSent() != sentBefore)
                outcome_.Unconfirmed.push_back(sent);
            throw;
        }
        if (row.control ? MarkWriteResult(written, *row.control) : written) {
            outcome_.Confirmed.push_back(sent);
            confirmedRow_ = &row;
            if (row.key == "Wagennummer")
                held_.Wagon = IdentityText(sent.Value);  // the counter's wagon number from now on
            return true;
        }
        if (link_.WriteRequestsSent() != sentBefore) {
            outcome_.Unconfirmed.push_back(sent);
            if (row.key == "Wagennummer")
                held_.Wagon.reset();  // the old number, the new one, or what the counter made of it
        }
        s_.SpacePanel.SetText("Nicht bestätigt: " + row.caption);
        return false;
    }

    // Between two rows and after the last: still the same counter? If not, the row confirmed
    // last may have been confirmed by the other one and counts as unconfirmed.
    bool SameCounterStill()
    {
        const TIdentityCheck check = CheckCounterIdentity(link_, held_);
        if (check.Answer == TIdentityAnswer::Same)
            return true;
        if (!outcome_.Confirmed.empty()) {
            const TSentRow last = outcome_.Confirmed.back();
            outcome_.Confirmed.pop_back();
            outcome_.Unconfirmed.push_back(last);
            if (confirmedRow_)
                confirmedRow_->markUnconfirmed();
            if (last.Key == "Wagennummer")
                held_.Wagon.reset();  // the old number or the new one
            if (check.Answer == TIdentityAnswer::Other)
                outcome_.OtherUnconfirmed.push_back(last);
        }
        Stopped(check);
        return false;
    }

    // A row not confirmed: a counter that is another one now may have got it.
    void AfterUnconfirmedRow()
    {
        const TIdentityCheck check = CheckCounterIdentity(link_, held_);
        if (check.Answer != TIdentityAnswer::Other)
            return;
        if (!outcome_.Unconfirmed.empty())
            outcome_.OtherUnconfirmed.push_back(outcome_.Unconfirmed.back());
        Stopped(check);
    }

    // The write stopped because the counter changed or went silent: what reached which counter.
    void Stopped(const TIdentityCheck& check)
    {
        std::string text;
        if (check.Answer == TIdentityAnswer::Other) {
            TCounterIdentity other = check.Seen;
            if (!other.Wagon) {
                std::string wagon;
                if (link_.ReadField("Wagennummer", wagon))
                    other.Wagon = IdentityText(wagon);
            }
            outcome_.OtherCounter = other;
            s_.SpacePanel.SetText("Angehalten: anderer Zähler am Lesegerät (Seriennummer " + other.Serial +
                                  ")");
            text = "Während des Schreibens wurde ein anderer Zähler erreicht (" + IdentityDescription(other) +
                   ") als der, in den geschrieben wurde (" + IdentityDescription(held_) +
                   "). Das Schreiben wurde angehalten.";
        } else {
            s_.SpacePanel.SetText("Angehalten: der Zähler nennt seine Seriennummer nicht mehr");
            text = "Während des Schreibens hat der Zähler seine Serien- oder Wagennummer nicht mehr genannt; "
                   "es ist "
                   "nicht sicher, dass er noch am Lesegerät ist. Das Schreiben wurde angehalten.";
        }
        if (!outcome_.Confirmed.empty())
            text += "\r\rBestätigt: " + Captions(outcome_.Confirmed) + ".";
        if (!outcome_.Unconfirmed.empty())
            text +=
                "\rGesendet, aber nicht bestätigt: " + Captions(outcome_.Unconfirmed) +
                (outcome_.OtherUnconfirmed.empty() ? "." : " (kann auch im anderen Zähler angekommen sein).");
        core_.Context.Env.ShowMessage(
            text + "\r\rDie übrigen Werte wurden nicht gesendet. Lesen Sie den Zähler, "
                   "in den geschrieben wurde, wieder und prüfen Sie seine Werte.",
            "Fehler", TMessageIcon::Error);
    }

    TMainFormCore& core_;
    TScreenModel& s_;
    TLinkIR232& link_;
    TDeviceOperation& operation_;
    std::vector<TWriteRow> rows_;
    TCounterIdentity held_;                    // the counter written, as it is now
    const TWriteRow* confirmedRow_ = nullptr;  // the row confirmed last
    TWriteOutcome outcome_;
};

}  // namespace

bool DatenSchreibenExecute(TMainFormCore& core, const TWriteConfirmation& confirm)
{
    return WriteRecord(core, std::nullopt, confirm).Written;
}

TWriteOutcome WriteRecord(TMainFormCore& core, const std::optional<std::set<const TControl*>>& only,
                          const TWriteConfirmation& confirm)
{
    TScreenModel& s = core.Record.Screen;
    const TGiven given = GivenOf(only);
    TWriteOutcome outcome;
    if (!core.Counter.Serial1.Connected()) {
        core.Context.Env.ShowMessage(NoAdapterMessage, "Fehler", TMessageIcon::Error);
        return outcome;
    }
    if (const auto refusal = WriteRefusal(s, core.Counter, only)) {
        core.Context.Env.ShowMessage(*refusal, "Fehler", TMessageIcon::Error);
        return outcome;
    }
    if (given(s.RadEdit) && !WheelDiameterAccepted(s.RadEdit.Text())) {
        core.Context.Env.ShowMessage(DiameterMessage, "Fehler", TMessageIcon::Error);
        return outcome;
    }
    if (confirm && !confirm())
        return outcome;

    TDeviceOperation operation(core, TOperationKind::Write);
    operation.KeepEdits();  // until the first row is sent, also when the port fails before
    TWriteRun run(core, given, operation);
    bool ok = false;
    try {
        ok = run.Run();
    } catch (const EOperationCancelled&) {
        run.RecordBroken();
        s.SpacePanel.SetText(CancelledWriteText(run.Outcome()));
        throw;
    } catch (...) {
        run.RecordBroken();  // what went out before the port failed or the window closed
        throw;
    }
    outcome = run.Outcome();
    operation.SetOk(ok);
    if (!ok) {
        run.RecordBroken();
        return outcome;
    }
    // What the history keeps of the write: the values as confirmed, by the counter that was
    // checked above; replaced by the read afterwards when that reads the whole counter.
    THistoryEntry entry =
        HistoryEntryOf(core.Record, core.Counter, THistoryKind::Write, HistoryTimeOf(core.Context.Env.Now()));
    entry.File.clear();       // the files on record are the earlier read's
    if (run.Counter().Wagon)  // the wagon number the counter holds, not one typed and not written
        entry.Wagon = TrimWagonNumber(*run.Counter().Wagon);
    try {
        outcome.ReadAgain = ReadCounter(core, TReadSender::SchreibenBtn, run.Counter().Serial);
    } catch (const EOperationCancelled&) {
        RecordHistory(core.Context, entry);
        s.SpacePanel.SetText(
            "Schreiben abgebrochen beim Nachlesen: alle Werte sind geschrieben und bestätigt.");
        throw;
    } catch (...) {
        RecordHistory(core.Context, entry);  // the write itself is complete
        throw;
    }
    const std::string readMessage = s.SpacePanel.Text();
    const std::string written =
        only ? "Alle angegebenen Werte geschrieben und bestätigt" : "Alle Werte geschrieben und bestätigt";
    s.SpacePanel.SetText(written + (outcome.ReadAgain ? "." : "; das Nachlesen war unvollständig.") +
                         (readMessage.empty() ? "" : "\r" + readMessage));
    if (outcome.ReadAgain)
        entry = HistoryEntryOf(core.Record, core.Counter, THistoryKind::Write,
                               SavedExportTime(core.Record).value_or(entry.At));
    RecordHistory(core.Context, entry);
    outcome.Written = true;
    return outcome;
}

}  // namespace odoline
