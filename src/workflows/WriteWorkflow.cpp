#include "WriteWorkflow.h"

#include "HistoryRecorder.h"
#include "ReadWorkflow.h"
#include "record/Dates.h"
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
// whether the write was asked for it (looked at just before the row runs).
struct TWriteRow {
    std::function<bool()> write;
    TControl* control;
    std::string caption;
    std::function<bool()> asked;
};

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
                            }});
        } else if (f->ControlKind == TFieldControl::DatePicker) {
            auto& picker = static_cast<TDatePicker&>(control);
            const std::string_view name = f->Device;
            rows.push_back({[&link, name, &picker] { return link.WriteField(name, PickerText(picker)); },
                            &control, caption, asked});
        } else if (!f->Device.empty()) {
            const std::string_view name = f->Device;
            rows.push_back({[&link, name, &control] { return link.WriteField(name, control.Text()); },
                            &control, caption, asked});
        } else {
            // The wheel diameter has a command of its own.
            rows.push_back({[&link, &control] { return link.WriteWheelDiameter(control.Text()); }, &control,
                            caption, asked});
        }

        if (f->Follows == TFollowingLine::InspectionLine) {
            rows.push_back(
                {[&link, &s] { return link.WriteInspectionLine("  IS2 " + PickerText(s.LetzteIS2DTP)); },
                 &s.LetzteIS2DTP, std::string(FindRecordFieldByControl("LetzteIS2DTP")->Caption),
                 [given, &s] { return given(s.LetzteIS2DTP); }});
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

TWriteOutcome WriteRecord(TMainFormCore& core, const std::optional<std::set<const TControl*>>& only)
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

    TDeviceOperation operation(core, TOperationKind::Write);
    // The counter on the line must be the one whose record is on screen.
    std::string serial;
    operation.KeepEdits();  // until the first row is sent, also when the port fails here
    const bool serialOk = core.Counter.Link.ReadSerialNumber(serial);
    serial = CleanDeviceText(serial);
    if (!serialOk || serial != core.Counter.RecordSerial) {
        operation.KeepEdits();
        const std::string text =
            serialOk ? "Am Lesegerät ist ein anderer Zähler (Seriennummer " + serial +
                           ") als der, dessen Daten angezeigt werden (Seriennummer " +
                           core.Counter.RecordSerial + ")."
                     : "Die Seriennummer des Zählers am Lesegerät konnte nicht gelesen werden; es ist nicht "
                       "sicher, dass es der Zähler mit der Seriennummer " +
                           core.Counter.RecordSerial + " ist.";
        s.SpacePanel.SetText("Nichts geschrieben: anderer oder kein Zähler");
        core.Context.Env.ShowMessage(text + "\r\rEs wurde nichts geschrieben. Lesen Sie den Zähler zuerst.",
                                     "Fehler", TMessageIcon::Error);
        return outcome;
    }

    operation.KeepEdits(false);
    bool ok = true;
    for (const TWriteRow& row : WriteRows(s, core.Counter.Link, given)) {
        if (!row.asked())
            continue;
        bool written = false;
        try {
            written = row.write();
        } catch (...) {
            // The adapter went away in the middle of this value: it is not confirmed,
            // and the operation must not end as a success.
            if (row.control)
                MarkWriteResult(false, *row.control);
            s.SpacePanel.SetText("Nicht bestätigt: " + row.caption);
            throw;
        }
        ok = row.control ? MarkWriteResult(written, *row.control) : written;
        if (!ok) {
            s.SpacePanel.SetText("Nicht bestätigt: " + row.caption);
            break;
        }
    }
    operation.SetOk(ok);
    if (ok) {
        // What the history keeps of the write: the values as confirmed, by the counter that was
        // checked above; replaced by the read afterwards when that reads the whole counter.
        THistoryEntry entry = HistoryEntryOf(core.Record, core.Counter, THistoryKind::Write,
                                             HistoryTimeOf(core.Context.Env.Now()));
        entry.File.clear();  // the files on record are the earlier read's
        try {
            outcome.ReadAgain = ReadCounter(core, TReadSender::SchreibenBtn);
        } catch (...) {
            RecordHistory(core.Context, entry);  // the write itself is complete
            throw;
        }
        const std::string written = only ? "Alle angegebenen Werte geschrieben und bestätigt"
                                         : "Alle Werte geschrieben und bestätigt";
        s.SpacePanel.SetText(written + (outcome.ReadAgain ? "." : "; das Nachlesen war unvollständig."));
        if (outcome.ReadAgain)
            entry = HistoryEntryOf(core.Record, core.Counter, THistoryKind::Write,
                                   SavedExportTime(core.Record).value_or(entry.At));
        RecordHistory(core.Context, entry);
    }
    outcome.Written = ok;
    return outcome;
}

}  // namespace odoline
