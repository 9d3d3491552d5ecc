/*
 * Builds the question shown before the maintenance record is written to a counter, listing the
 * field values that differ from what the counter is known to hold. TCounterValuesWatcher
 * subscribes to the screen model and keeps, per record field and keyed by its control name, the
 * text last read from or confirmed by the counter. WriteChanges compares each field's current
 * screen text with that knowledge in write order, and WriteQuestionText turns the differences into
 * the prompt. The watcher learns only from ValueState notifications, so it must exist before the
 * reads it is meant to follow.
 */
#include "WriteQuestion.h"

#include "record/Dates.h"

#include <cstdio>

namespace odoline {

namespace {

// Only Read and Written mean the counter holds the value shown; Edited and WriteFailed show the
// user's value.
bool CounterHasIt(TValueState state) { return state == TValueState::Read || state == TValueState::Written; }

// The record field a control shows; the six wheelset buttons stand for the one field.
const TRecordField* FieldOfControl(const TScreenModel& s, const TControl& control)
{
    // A speed button maps to the field named Rads1Btn only when it is one of the model's own six
    // wheelset buttons; any other speed button has no field.
    if (control.Kind() == TControlKind::SpeedButton) {
        for (int n = 1; n <= 6; ++n)
            if (&s.RadsBtn(n) == &control)
                return FindRecordFieldByControl("Rads1Btn");
        return nullptr;
    }
    return FindRecordFieldByControl(control.Name());
}

// Empty values print as "(leer)", so an emptied field still shows up readably in the question.
std::string Quoted(const std::string& value) { return value.empty() ? "(leer)" : "„" + value + "“"; }

}  // namespace

std::string FieldValueText(const TScreenModel& s, const TRecordField& field)
{
    switch (field.ControlKind) {
    case TFieldControl::WheelsetButtons: {
        // The pressed wheelset as a digit 1..6, or "-" when no button is down.
        const int k = s.PressedWheelset();
        return k == 0 ? std::string("-") : std::to_string(k);
    }
    case TFieldControl::DatePicker: {
        const int day = DayNumberOf(static_cast<const TDatePicker&>(s.FieldControl(field)).DateTime());
        if (day == EmptyDate)
            return "kein Datum";
        const TCivilDate d = DateFromDayNumber(day);
        char text[16];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
        return text;
    }
    default:
        return s.FieldControl(field).Text();
    }
}

TCounterValuesWatcher::TCounterValuesWatcher(TScreenModel& s) : s_(s)
{
    // The observer holds this pointer; the destructor unsubscribes it so the model never calls a
    // destroyed watcher.
    id_ = s_.Subscribe([this](const TControl& c, TChange what, int) {
        if (what == TChange::ValueState)
            Follow(c);
    });
}

TCounterValuesWatcher::~TCounterValuesWatcher() { s_.Unsubscribe(id_); }

void TCounterValuesWatcher::Follow(const TControl& control)
{
    const TRecordField* field = FieldOfControl(s_, control);
    // Controls without a record field, or whose field has WriteRow 0, are not tracked.
    if (!field || field->WriteRow == 0)
        return;
    const TValueState state = control.ValueState();
    // The text is captured when the state changes, so it is the value shown at that moment; Edited
    // and WriteFailed keep the entry, since the counter still holds what it last gave or
    // confirmed.
    if (CounterHasIt(state))
        known_[std::string(field->Control)] = FieldValueText(s_, *field);
    else if (state != TValueState::Edited && state != TValueState::WriteFailed)
        known_.erase(std::string(field->Control));  // failed, not reached: the counter's value is not known
}

std::optional<std::string> TCounterValuesWatcher::Known(const TRecordField& field) const
{
    const auto it = known_.find(field.Control);
    if (it == known_.end())
        return std::nullopt;
    return it->second;
}

std::vector<TWriteChange> WriteChanges(const TScreenModel& s, const TCounterValuesWatcher& counter)
{
    std::vector<TWriteChange> changes;
    for (const TRecordField* field : RecordFieldsInWriteOrder()) {
        const std::string now = FieldValueText(s, *field);
        const std::optional<std::string> before = counter.Known(*field);
        // Only a known, equal value is skipped; a field whose counter value is unknown is always
        // listed, with Before empty.
        if (before && *before == now)
            continue;
        changes.push_back({std::string(field->Caption), before, now});
    }
    return changes;
}

std::string WriteQuestionText(const std::vector<TWriteChange>& changes)
{
    std::string text;
    if (changes.empty()) {
        text = "Es wurde kein Wert geändert. Die Wartungsdaten werden so in den Zähler geschrieben, wie "
               "sie gelesen wurden.";
    } else {
        // Singular for one change, otherwise the count, e.g. 3 gives "3 Werte werden
        // geschrieben:"; each change follows on its own CR-separated line.
        text = changes.size() == 1 ? "1 Wert wird geschrieben:"
                                   : std::to_string(changes.size()) + " Werte werden geschrieben:";
        for (const TWriteChange& c : changes)
            text += "\r" + c.Caption + ": " + (c.Before ? Quoted(*c.Before) : "(nicht gelesen)") + " → " +
                    Quoted(c.After);
        text += "\r\rDie übrigen Werte bleiben, wie sie sind.";
    }
    return text + "\r\rJetzt in den Zähler schreiben?";
}

}  // namespace odoline
