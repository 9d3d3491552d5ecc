// The wagon record's fields in one table: for each field its key in the maintenance export
// file (also odoline-cli's key), the counter's record field it is stored in (its name; address
// and length are the field table Zusatzdaten's) or the reading that gives it, the screen model's
// control that shows it, the caption, the typing rule, and where it stands in the read and in
// the write. The read, the write, the editing rules, the export file and odoline-cli all take
// their fields from here; a new record field is one row here (plus its place in the window's
// layout and in the simulator's sample wagons).
//
// The rows stand in the order of the maintenance export file's lines.
#pragma once

#include "protocol/RecordFields.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// The kind of control that shows a field.
enum class TFieldControl {
    Edit,
    ComboBox,         // drop-down with an edit part; its items are the workshop codes
    DatePicker,       // maintenance date; the empty date 1.1.1960 stands for none
    StaticText,       // shown, never typed
    Gauge,            // a bar from 0 to 100
    WheelsetButtons,  // the radio group of the six wheelset buttons (Rads1Btn .. Rads6Btn)
};

enum class TAlignment { Left, Right, Center };

// How the screen's value becomes the export file's text.
enum class TValueForm {
    Text,              // the control's text as it stands
    Date,              // "DD.MM.YY", "-" for the empty date, UnreadableDateText when not valid
    CarryingWheelset,  // the number of the button down; no line when none is
    Percent,           // the gauge's position followed by "%"
};

// Which characters a field takes when typed (EditRules.h has the filters).
enum class TTypingRule {
    None,            // not typed: picked, pressed or only shown
    Keeper,          // letters without umlauts, digits, blank, "-", "." and "/"
    WagonNumber,     // the same without "/"
    WheelsetNumber,  // as Keeper; small letters become capitals
    Kilometres,      // digits and "-"
    Diameter,        // digits
    Workshop,        // every printable ASCII character
};

// A value that comes from its own command rather than from the record memory.
enum class TReading {
    None,  // a record memory field (Device)
    Kilometres,
    LastTrip,
    BatteryDate,
    BatteryUsage,
    RunningTime,
    MaxSpeed,
    MaxTemperature,
    WheelDiameter,
    SerialNumber,
    ZeroingTime,       // date and time of day in one reply
    ZeroingTimeOfDay,  // shown from the ZeroingTime reply; no exchange of its own
};

// A line of the counter that the write sends right after a field's row.
enum class TFollowingLine {
    None,
    InspectionLine,  // "  IS2 " + the IS2 date
    WheelsetLine,    // "   " + the number of the wheelset that carries the counter
};

// The group box of the main window a field stands in.
enum class TFieldGroup { Wartung, Radsatz, Kontroll };

struct TRecordField {
    std::string_view Key;            // maintenance export file key and odoline-cli's key
    std::string_view Device;         // the counter's record field (Zusatzdaten); empty for a reading
    TReading Reading;                // the command that gives it, when it is no record field
    std::string_view Control;        // the screen model's name of its control
    TFieldControl ControlKind;       //
    TAlignment Align;                //
    std::string_view Initial;        // the control's text before anything is read
    std::string_view Caption;        // its name in messages and in odoline-cli's output
    TFieldGroup Group;               //
    TValueForm Form;                 //
    TTypingRule Typing;              //
    int TypingLimit;                 // most characters typed; 0 when not typed
    std::string_view KeyboardTitle;  // the on-screen keyboard's title for it; empty when not typed
    bool LockedInViewMode;           // read-only in read-only mode (besides its group box)
    int ReadStep;                    // its place in the read (1 first); 0: not read by itself (the
                                     // serial number is read before every step and after the last)
    int WriteRow;                    // its row in the write (1 first); 0: never written
    TFollowingLine Follows;          // a line written right after its row
};

// The wagon number takes one character less than its field holds (a longer number read from
// the counter is still shown whole); the wheel diameter, a reading, takes four digits.
inline constexpr int WagenEditMaxLength = ZusatzdatenLen("Wagennummer") - 1;
inline constexpr int RadEditMaxLength = 4;

// clang-format off
#define ODO_WHEELSET(n)                                                                                          \
    TRecordField{"Radsatznummer" #n, "Radsatznummer" #n, TReading::None, "RadsatzEdit" #n,     \
                 TFieldControl::Edit, TAlignment::Left, "", "Radsatznummer " #n, TFieldGroup::Radsatz,         \
                 TValueForm::Text, TTypingRule::WheelsetNumber, ZusatzdatenLen("Radsatznummer" #n),            \
                 "Wartungsdaten - Radsatznummer", true, 7 + 2 * n, 9 + n, TFollowingLine::None}
#define ODO_OFFSET(n, initial)                                                                                   \
    TRecordField{"DifferenzRadsatz" #n "/km", "DifferenzRadsatz" #n "/km", TReading::None,      \
                 "RadsRevEdit" #n, TFieldControl::Edit, TAlignment::Right, initial, "Revisionsstand " #n,     \
                 TFieldGroup::Radsatz, TValueForm::Text, TTypingRule::Kilometres,                              \
                 ZusatzdatenLen("DifferenzRadsatz" #n "/km"), "Wartungsdaten - Revisionsstand (km)", false,    \
                 8 + 2 * n, 17 + n, TFollowingLine::None}
#define ODO_READING(key, reading, control, align, initial, caption, form, step)                                 \
    TRecordField{key, "", TReading::reading, control, TFieldControl::StaticText, TAlignment::align,      \
                 initial, caption, TFieldGroup::Kontroll, TValueForm::form, TTypingRule::None, 0, "", false,  \
                 step, 0, TFollowingLine::None}

inline constexpr std::array RecordFieldTable{
    TRecordField{"Halter", "Halter", TReading::None, "BesitzerEdit", TFieldControl::Edit,
                 TAlignment::Left, "", "Halter", TFieldGroup::Wartung, TValueForm::Text, TTypingRule::Keeper,
                 ZusatzdatenLen("Halter"), "Wartungsdaten - Halter", true, 1, 1, TFollowingLine::None},
    TRecordField{"Wagennummer", "Wagennummer", TReading::None, "WagenEdit", TFieldControl::Edit,
                 TAlignment::Center, "", "Wagennummer", TFieldGroup::Wartung, TValueForm::Text,
                 TTypingRule::WagonNumber, WagenEditMaxLength, "Wartungsdaten - Wagennummer", true, 2, 2,
                 TFollowingLine::None},
    ODO_WHEELSET(1), ODO_WHEELSET(2), ODO_WHEELSET(3), ODO_WHEELSET(4), ODO_WHEELSET(5), ODO_WHEELSET(6),
    TRecordField{"RadsatznummerLLZ", "RadsatznummerLLZ", TReading::None, "Rads1Btn",
                 TFieldControl::WheelsetButtons, TAlignment::Left, "", "Radsatz mit Zähler", TFieldGroup::Radsatz,
                 TValueForm::CarryingWheelset, TTypingRule::None, 0, "", false, 21, 16,
                 TFollowingLine::WheelsetLine},
    ODO_READING("SerienNrLLZ", SerialNumber, "SerienNrText", Left, "2010-0001", "Seriennummer", Text, 0),
    TRecordField{"LetzteIL", "IL-Datum", TReading::None, "LetzteILDTP", TFieldControl::DatePicker,
                 TAlignment::Left, "", "Letzte IL", TFieldGroup::Wartung, TValueForm::Date, TTypingRule::None, 0,
                 "", false, 5, 3, TFollowingLine::None},
    TRecordField{"LetzteIS1", "IS1-Datum", TReading::None, "LetzteIS1DTP",
                 TFieldControl::DatePicker, TAlignment::Left, "", "Letzte IS1", TFieldGroup::Wartung,
                 TValueForm::Date, TTypingRule::None, 0, "", false, 7, 5, TFollowingLine::None},
    TRecordField{"LetzteIS2", "IS2-Datum", TReading::None, "LetzteIS2DTP",
                 TFieldControl::DatePicker, TAlignment::Left, "", "Letzte IS2 / Neubau", TFieldGroup::Wartung,
                 TValueForm::Date, TTypingRule::None, 0, "", false, 3, 7, TFollowingLine::None},
    TRecordField{"WerkstattNrIL", "IL-Werkstatt", TReading::None, "WerkstattILCombo",
                 TFieldControl::ComboBox, TAlignment::Left, "", "Werkstatt Nr. IL", TFieldGroup::Wartung,
                 TValueForm::Text, TTypingRule::Workshop, ZusatzdatenLen("IL-Werkstatt"),
                 "Wartungsdaten - Werkstatt Nr. IL", false, 6, 4, TFollowingLine::None},
    TRecordField{"WerkstattNrIS1", "IS1-Werkstatt", TReading::None, "WerkstattIS1Combo",
                 TFieldControl::ComboBox, TAlignment::Left, "", "Werkstatt Nr. IS1", TFieldGroup::Wartung,
                 TValueForm::Text, TTypingRule::Workshop, ZusatzdatenLen("IS1-Werkstatt"),
                 "Wartungsdaten - Werkstatt Nr. IS1", false, 8, 6, TFollowingLine::None},
    TRecordField{"WerkstattNrIS2", "IS2-Werkstatt", TReading::None, "WerkstattIS2Combo",
                 TFieldControl::ComboBox, TAlignment::Left, "", "Werkstatt Nr. IS2", TFieldGroup::Wartung,
                 TValueForm::Text, TTypingRule::Workshop, ZusatzdatenLen("IS2-Werkstatt"),
                 "Wartungsdaten - Werkstatt Nr. IS2", false, 4, 8, TFollowingLine::InspectionLine},
    TRecordField{"RadDMR", "", TReading::WheelDiameter, "RadEdit", TFieldControl::Edit, TAlignment::Left,
                 "905", "Rad Ø", TFieldGroup::Kontroll, TValueForm::Text, TTypingRule::Diameter,
                 RadEditMaxLength, "Kontrollwerte - Raddurchmesser ( 700..1000 mm )", true, 29, 24,
                 TFollowingLine::None},
    ODO_READING("Kilometerstand", Kilometres, "KMText", Right, "0", "Kilometerstand", Text, 22),
    ODO_READING("LetzteFahrt", LastTrip, "KMDateText", Left, "1.01.10", "Letzte Fahrt", Text, 23),
    ODO_OFFSET(1, "0"), ODO_OFFSET(2, "0"), ODO_OFFSET(3, "0"), ODO_OFFSET(4, "0"), ODO_OFFSET(5, ""),
    ODO_OFFSET(6, ""),
    ODO_READING("Laufzeit", RunningTime, "LaufzeitText", Right, "0", "Laufzeit", Text, 26),
    ODO_READING("TempoMax", MaxSpeed, "MaxSpeedText", Right, "85", "Tempo max.", Text, 27),
    ODO_READING("TemperaturMax", MaxTemperature, "MaxTempText", Right, "25", "Temperatur max.", Text, 28),
    TRecordField{"Batterie", "", TReading::BatteryUsage, "BatteryStatusGauge", TFieldControl::Gauge,
                 TAlignment::Left, "", "Batteriestatus", TFieldGroup::Kontroll, TValueForm::Percent,
                 TTypingRule::None, 0, "", false, 25, 0, TFollowingLine::None},
    ODO_READING("Batteriedatum", BatteryDate, "BatterieText", Left, "1.1.10", "Batteriedatum", Text, 24),
    ODO_READING("Nullstellung Datum", ZeroingTime, "NullDatumText", Left, "--.--.----", "Nullstellung", Text, 30),
    ODO_READING("Nullstellung Uhrzeit", ZeroingTimeOfDay, "NullZeitText", Left, "--.--.----", "Uhrzeit", Text, 0),
    TRecordField{"Bearbeiter", "Bearbeiter", TReading::None, "BearbeiterText",
                 TFieldControl::StaticText, TAlignment::Left, "--.--.----", "Bearbeiter", TFieldGroup::Kontroll,
                 TValueForm::Text, TTypingRule::None, 0, "", false, 31, 0, TFollowingLine::None},
};
// clang-format on

#undef ODO_WHEELSET
#undef ODO_OFFSET
#undef ODO_READING

inline constexpr std::size_t RecordFieldCount = RecordFieldTable.size();

// The row of an export key, or of a control name; nullptr when there is none.
const TRecordField* FindRecordField(std::string_view key);
const TRecordField* FindRecordFieldByControl(std::string_view control);
// The row's index in RecordFieldTable.
std::size_t RecordFieldIndex(const TRecordField& field);

// The rows read one by one, in the order of the read (ReadStep), and the rows written, in the
// order of the write (WriteRow).
const std::vector<const TRecordField*>& RecordFieldsInReadOrder();
const std::vector<const TRecordField*>& RecordFieldsInWriteOrder();

// What the screen shows of one field, as the maintenance file records it.
struct TShownValue {
    std::string Text;        // Text: the control's text
    std::optional<int> Day;  // Date: the day when the counter gave or confirmed it
    int Number = 0;          // CarryingWheelset: the button down (0: none); Percent
};

// What the maintenance file records of the screen: one value per row of RecordFieldTable.
class TMaintenanceScreen {
public:
    TMaintenanceScreen();
    // The value of an export key; an unknown key is a programming error (std::out_of_range).
    TShownValue& operator[](std::string_view key);
    const TShownValue& operator[](std::string_view key) const;
    TShownValue& At(std::size_t index) { return values_.at(index); }
    const TShownValue& At(std::size_t index) const { return values_.at(index); }

private:
    std::array<TShownValue, RecordFieldCount> values_;
};

}  // namespace odoline
