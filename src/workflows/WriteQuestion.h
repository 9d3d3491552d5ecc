// The question before a write from the window: which values the write changes on the
// counter, each with the value the counter has now. odoline-cli asks nothing (its command
// line is the confirmation).
#pragma once

#include "ScreenModel.h"
#include "record/WagonRecord.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace odoline {

// A record field's value as the user sees it: the text of an edit, combo box or static text;
// a date as "dd.mm.yyyy" ("kein Datum" for 1.1.1960); the number of the wheelset whose
// button is down ("-" when none is).
std::string FieldValueText(const TScreenModel& s, const TRecordField& field);

// The record's values as the counter has them, as far as this run knows: each value is taken
// when it is read from the counter or its write confirmed, and forgotten when its read fails
// or an operation did not reach it. Edits on screen do not change it. Lives as long as the
// window.
class TCounterValuesWatcher {
public:
    explicit TCounterValuesWatcher(TScreenModel& s);
    ~TCounterValuesWatcher();
    TCounterValuesWatcher(const TCounterValuesWatcher&) = delete;
    TCounterValuesWatcher& operator=(const TCounterValuesWatcher&) = delete;

    // The counter's value of a field (FieldValueText), or nothing when it is not known.
    std::optional<std::string> Known(const TRecordField& field) const;

private:
    void Follow(const TControl& control);

    TScreenModel& s_;
    std::map<std::string, std::string, std::less<>> known_;  // by the field's control name
    int id_ = 0;
};

// One value the write changes: its caption, the counter's value (nothing: not known) and
// the value that will be written.
struct TWriteChange {
    std::string Caption;
    std::optional<std::string> Before;
    std::string After;
};

// The values of a write of the whole record that differ from what the counter has, in the
// order of the write.
std::vector<TWriteChange> WriteChanges(const TScreenModel& s, const TCounterValuesWatcher& counter);

// "3 Werte werden geschrieben:" with one line per value ("Halter: DB → DB Cargo"), or the
// note that nothing was changed; then the question. Lines separated by CR.
std::string WriteQuestionText(const std::vector<TWriteChange>& changes);

}  // namespace odoline
