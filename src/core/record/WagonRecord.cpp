/*
 * Checks RecordFieldTable against its own rules at compile time and answers lookups on it by key,
 * by control, by index, and in read or write order. The ordered lists are built once, on first
 * use, and point into the constexpr table. TMaintenanceScreen keeps one TShownValue per table row,
 * at that row's index, and gives dates and the carrying wheelset their start values.
 */
#include "record/WagonRecord.h"

#include "record/Dates.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace odoline {

namespace {

// The table's own rules, checked when it compiles: every counter field in the field table, and
// every key, control and counter field once;
// the read steps and the write rows each a gapless sequence from 1, the write leaving room for
// the line after the rows that send one.
consteval bool TableIsSound()
{
    const auto& t = RecordFieldTable;
    int reads = 0, lastWrite = 0, lines = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // Device is compared only when it is not empty, since every reading has an empty Device.
        for (std::size_t j = i + 1; j < t.size(); ++j)
            if (t[i].Key == t[j].Key || t[i].Control == t[j].Control ||
                (!t[i].Device.empty() && t[i].Device == t[j].Device))
                return false;
        if (t[i].Device.empty() == (t[i].Reading == TReading::None))
            return false;
        if (!t[i].Device.empty() && ZusatzdatenLen(t[i].Device) == 0)  // a wrong name does not compile
            return false;
        if ((t[i].Typing == TTypingRule::None) != (t[i].TypingLimit == 0))
            return false;
        reads = t[i].ReadStep ? reads + 1 : reads;
        lastWrite = std::max(lastWrite, t[i].WriteRow);
        lines += t[i].Follows != TFollowingLine::None ? 1 : 0;
    }
    // reads counts the rows with a step. When each step from 1 to reads occurs exactly once, the
    // steps are unique and gapless.
    for (int step = 1; step <= reads; ++step)
        if (std::count_if(t.begin(), t.end(), [step](const TRecordField& f) { return f.ReadStep == step; }) !=
            1)
            return false;
    int row = 1;
    while (row <= lastWrite) {
        const auto it =
            std::find_if(t.begin(), t.end(), [row](const TRecordField& f) { return f.WriteRow == row; });
        if (it == t.end())
            return false;
        // A row with a following line uses up the next number too: WerkstattNrIS2 at row 8 sends
        // the IS2 line, so row 10 comes next, and RadsatznummerLLZ at row 16 is followed by row
        // 18.
        row += it->Follows != TFollowingLine::None ? 2 : 1;
    }
    return lines <= 2;
}
// A table that breaks a rule stops the build.
static_assert(TableIsSound(), "the record field table contradicts itself");

std::vector<const TRecordField*> Ordered(int TRecordField::*step)
{
    std::vector<const TRecordField*> rows;
    for (const TRecordField& f : RecordFieldTable)
        if (f.*step != 0)
            rows.push_back(&f);
    std::sort(rows.begin(), rows.end(), [step](auto* a, auto* b) { return a->*step < b->*step; });
    return rows;
}

}  // namespace

const TRecordField* FindRecordField(std::string_view key)
{
    for (const TRecordField& f : RecordFieldTable)
        if (f.Key == key)
            return &f;
    return nullptr;
}

const TRecordField* FindRecordFieldByControl(std::string_view control)
{
    for (const TRecordField& f : RecordFieldTable)
        if (f.Control == control)
            return &f;
    return nullptr;
}

std::size_t RecordFieldIndex(const TRecordField& field)
{
    // field must be an element of RecordFieldTable; for any other TRecordField the index means
    // nothing.
    return static_cast<std::size_t>(&field - RecordFieldTable.data());
}

const std::vector<const TRecordField*>& RecordFieldsInReadOrder()
{
    // Built on the first call; later calls return the same vector.
    static const std::vector<const TRecordField*> rows = Ordered(&TRecordField::ReadStep);
    return rows;
}

const std::vector<const TRecordField*>& RecordFieldsInWriteOrder()
{
    static const std::vector<const TRecordField*> rows = Ordered(&TRecordField::WriteRow);
    return rows;
}

TMaintenanceScreen::TMaintenanceScreen()
{
    for (std::size_t i = 0; i < RecordFieldCount; ++i) {
        // Dates start as the empty date, and the carrying wheelset as button 1.
        if (RecordFieldTable[i].Form == TValueForm::Date)
            values_[i].Day = EmptyDate;
        if (RecordFieldTable[i].Form == TValueForm::CarryingWheelset)
            values_[i].Number = 1;
    }
}

TShownValue& TMaintenanceScreen::operator[](std::string_view key)
{
    const TRecordField* f = FindRecordField(key);
    if (!f)
        throw std::out_of_range("kein Feld des Datensatzes: " + std::string(key));
    return values_[RecordFieldIndex(*f)];
}

const TShownValue& TMaintenanceScreen::operator[](std::string_view key) const
{
    // Reuses the lookup of the non-const overload, which changes nothing.
    return const_cast<TMaintenanceScreen&>(*this)[key];
}

}  // namespace odoline
