#include "EditRules.h"

#include "ReadWorkflow.h"
#include "record/Dates.h"
#include "text/Codepage1252.h"

#include <cstdio>

namespace odoline {

namespace {

bool Digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool Capital(char32_t c) { return c >= U'A' && c <= U'Z'; }
bool Small(char32_t c) { return c >= U'a' && c <= U'z'; }
bool In(char32_t c, std::u32string_view set) { return set.find(c) != std::u32string_view::npos; }

constexpr char32_t Backspace = 8;

bool IsOneOf(const TControl& c, std::initializer_list<const TControl*> controls)
{
    for (const TControl* x : controls)
        if (x == &c)
            return true;
    return false;
}

bool IsRadsatzEdit(const TScreenModel& s, const TControl& c)
{
    for (int n = 1; n <= 6; ++n)
        if (&c == &const_cast<TScreenModel&>(s).RadsatzEdit(n))
            return true;
    return false;
}

bool IsRadsRevEdit(const TScreenModel& s, const TControl& c)
{
    for (int n = 1; n <= 6; ++n)
        if (&c == &const_cast<TScreenModel&>(s).RadsRevEdit(n))
            return true;
    return false;
}

}  // namespace

char32_t WagenEditKeyPress(char32_t key)
{
    return (key == Backspace || In(key, U" -.") || Digit(key) || Capital(key) || Small(key)) ? key : 0;
}

char32_t BesitzerEditKeyPress(char32_t key)
{
    return (key == Backspace || In(key, U" -./") || Digit(key) || Capital(key) || Small(key)) ? key : 0;
}

char32_t RadEditKeyPress(char32_t key)
{
    if (Small(key))
        key = key - U'a' + U'A';
    return (key == Backspace || In(key, U" -./") || Digit(key) || Capital(key)) ? key : 0;
}

char32_t RadsRevEditKeyPress(char32_t key)
{
    return (key == Backspace || key == U'-' || Digit(key)) ? key : 0;
}

char32_t RaddurchmesserKeyPress(char32_t key) { return (key == Backspace || Digit(key)) ? key : 0; }

namespace {

struct TFieldRule {
    std::string_view Field;
    int MaxLength;
    TKeyPressFilter Filter;  // nullptr: the window's filter alone (the workshop combo boxes)
    const char* Allowed;     // the characters it takes, for the refusal
};

const char* const AllowedText = "Buchstaben ohne Umlaute, Ziffern, Leerzeichen, \"-\", \".\" und \"/\"";
const char* const AllowedNumber = "Buchstaben ohne Umlaute, Ziffern, Leerzeichen, \"-\" und \".\"";
const char* const AllowedKilometres = "Ziffern und \"-\"";
const char* const AllowedWorkshop = "Buchstaben ohne Umlaute, Ziffern, Leerzeichen und Satzzeichen";

consteval int Len(std::string_view recordField) { return ZusatzdatenLen(recordField); }

const TFieldRule FieldRules[] = {
    {"BesitzerEdit", Len("Halter"), BesitzerEditKeyPress, AllowedText},
    {"WagenEdit", WagenEditMaxLength, WagenEditKeyPress, AllowedNumber},
    {"RadsatzEdit1", Len("Radsatznummer1"), RadEditKeyPress, AllowedText},
    {"RadsatzEdit2", Len("Radsatznummer2"), RadEditKeyPress, AllowedText},
    {"RadsatzEdit3", Len("Radsatznummer3"), RadEditKeyPress, AllowedText},
    {"RadsatzEdit4", Len("Radsatznummer4"), RadEditKeyPress, AllowedText},
    {"RadsatzEdit5", Len("Radsatznummer5"), RadEditKeyPress, AllowedText},
    {"RadsatzEdit6", Len("Radsatznummer6"), RadEditKeyPress, AllowedText},
    {"RadsRevEdit1", Len("DifferenzRadsatz1/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadsRevEdit2", Len("DifferenzRadsatz2/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadsRevEdit3", Len("DifferenzRadsatz3/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadsRevEdit4", Len("DifferenzRadsatz4/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadsRevEdit5", Len("DifferenzRadsatz5/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadsRevEdit6", Len("DifferenzRadsatz6/km"), RadsRevEditKeyPress, AllowedKilometres},
    {"RadEdit", RadEditMaxLength, RaddurchmesserKeyPress, "nur Ziffern"},
    {"WerkstattILCombo", Len("IL-Werkstatt"), nullptr, AllowedWorkshop},
    {"WerkstattIS1Combo", Len("IS1-Werkstatt"), nullptr, AllowedWorkshop},
    {"WerkstattIS2Combo", Len("IS2-Werkstatt"), nullptr, AllowedWorkshop},
};

const TFieldRule* FindFieldRule(std::string_view field)
{
    for (const TFieldRule& r : FieldRules)
        if (r.Field == field)
            return &r;
    return nullptr;
}

// The characters of a UTF-8 text (malformed bytes become U+FFFD).
std::u32string CodePoints(std::string_view utf8)
{
    const std::u16string units = Utf8ToUtf16(utf8);
    std::u32string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            out += u;
        }
    }
    return out;
}

// A refused character as the message names it: itself in quotes when it can be seen,
// else its name or code.
std::string CharacterName(char32_t c)
{
    switch (c) {
    case U'\t':
        return "ein Tabulator";
    case U'\r':
    case U'\n':
        return "ein Zeilenumbruch";
    case U' ':
        return "ein Leerzeichen";
    default:
        break;
    }
    if (c < 32 || (c >= 127 && c < 160)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "das Steuerzeichen %u", static_cast<unsigned>(c));
        return buf;
    }
    std::u16string units;
    if (c >= 0x10000) {
        units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        units += static_cast<char16_t>(c);
    }
    return "das Zeichen \"" + Utf16ToUtf8(units) + "\"";
}

}  // namespace

TFieldText CheckFieldText(std::string_view field, std::string_view text)
{
    TFieldText r;
    const TFieldRule* rule = FindFieldRule(field);
    if (!rule) {
        r.Refusal = "kein Eingabefeld des Datensatzes";
        return r;
    }
    const std::u32string chars = CodePoints(text);
    if (chars.size() > static_cast<std::size_t>(rule->MaxLength)) {
        r.Refusal = "höchstens " + std::to_string(rule->MaxLength) +
                    " Zeichen (angegeben: " + std::to_string(chars.size()) + ")";
        return r;
    }
    std::string typed;
    for (const char32_t c : chars) {
        // As characters, the control codes that the window's filter lets through (Ctrl+C,
        // Backspace, Ctrl+V) are keys, not text.
        const bool windowTakes = c >= 32 && MainFormKeyAllowed(c);
        const char32_t k = !windowTakes ? 0 : rule->Filter ? rule->Filter(c) : c;
        if (k == 0) {
            r.Refusal = CharacterName(c) + " ist hier nicht erlaubt (erlaubt: " + rule->Allowed + ")";
            return r;
        }
        typed += static_cast<char>(k);  // both filters let ASCII through only
    }
    r.Accepted = true;
    r.Text = std::move(typed);
    return r;
}

int FieldTypingLimit(std::string_view field)
{
    const TFieldRule* rule = FindFieldRule(field);
    return rule ? rule->MaxLength : 0;
}

TKeyPressFilter KeyPressFilterOf(const TScreenModel& s, const TControl& control)
{
    if (&control == &s.WagenEdit)
        return WagenEditKeyPress;
    if (&control == &s.BesitzerEdit)
        return BesitzerEditKeyPress;
    if (&control == &s.RadEdit)
        return RaddurchmesserKeyPress;
    if (IsRadsatzEdit(s, control))
        return RadEditKeyPress;
    if (IsRadsRevEdit(s, control))
        return RadsRevEditKeyPress;
    return nullptr;
}

bool IsRecordEdit(const TScreenModel& s, const TControl& control)
{
    return KeyPressFilterOf(s, control) != nullptr;
}

bool IsWorkshopCombo(const TScreenModel& s, const TControl& control)
{
    return IsOneOf(control, {&s.WerkstattILCombo, &s.WerkstattIS1Combo, &s.WerkstattIS2Combo});
}

void EditChange(TMainFormCore& core, TControl& edit)
{
    edit.SetColor(ColourNeutral);
    edit.SetValueState(TValueState::Edited);
    core.IsGeandert = true;
}

void WerkstattComboChange(TMainFormCore& core, TControl& combo)
{
    combo.SetValueState(TValueState::Edited);
    if (&combo == &core.Screen.WerkstattILCombo)
        core.IsGeandert = true;
}

void WheelsetButtonClick(TMainFormCore& core, TSpeedButton& button)
{
    button.SetDown(true);
    for (int n = 1; n <= 6; ++n)
        core.Screen.RadsBtn(n).SetValueState(TValueState::Edited);
}

void LetzteDTPChange(TMainFormCore& core, TDatePicker& picker)
{
    picker.SetColor(ColourNeutral);
    picker.SetValueState(TValueState::Edited);
    const bool empty = DayNumberOf(picker.DateTime()) == EmptyDate;
    picker.SetDisplayFormat(empty ? PickerFormatFailed : PickerFormatDate);
    core.IsGeandert = true;
}

TEditChangeWatcher::TEditChangeWatcher(TMainFormCore& core) : core_(core)
{
    id_ = core_.Screen.Subscribe([this](const TControl& c, TChange what, int) {
        if (what == TChange::Text && IsRecordEdit(core_.Screen, c))
            EditChange(core_, const_cast<TControl&>(c));
    });
}

TEditChangeWatcher::~TEditChangeWatcher() { core_.Screen.Unsubscribe(id_); }

std::optional<TTastenfeldRequest> EditEnter(TMainFormCore& core, const TControl& field, bool clickIntoText)
{
    if (!core.ShowBildTasten)
        return std::nullopt;
    core.IsGeandert = true;
    const TScreenModel& s = core.Screen;
    TTastenfeldRequest r;
    r.Text = field.Text();
    if (IsRecordEdit(s, field)) {
        r.MaxLength = static_cast<const TEdit&>(field).MaxLength();
        if (&field == &s.BesitzerEdit) {
            r.Title = "Wartungsdaten - Halter";
            r.Keys = KeySetText;
        } else if (IsRadsatzEdit(s, field)) {
            r.Title = "Wartungsdaten - Radsatznummer";
            r.Keys = KeySetText;
        } else if (&field == &s.WagenEdit) {
            r.Title = "Wartungsdaten - Wagennummer";
            r.Keys = KeySetNumber;
        } else if (IsRadsRevEdit(s, field)) {
            r.Title = "Wartungsdaten - Revisionsstand (km)";
            r.Keys = KeySetKilometres;
        } else {
            r.Title = "Kontrollwerte - Raddurchmesser ( 700..1000 mm )";
            r.Keys = KeySetDigits;
        }
        return r;
    }
    if (IsWorkshopCombo(s, field) && clickIntoText) {
        r.MaxLength = static_cast<const TComboBox&>(field).MaxLength();
        r.Keys = KeySetNumber;
        if (&field == &s.WerkstattIS2Combo)
            r.Title = "Wartungsdaten - Werkstatt Nr. IS2";
        else if (&field == &s.WerkstattIS1Combo)
            r.Title = "Wartungsdaten - Werkstatt Nr. IS1";
        else
            r.Title = "Wartungsdaten - Werkstatt Nr. IL";
        return r;
    }
    return std::nullopt;
}

void EditEntered(TControl& field, const std::string& result) { field.SetText(result); }

TScreenPoint TastenfeldPosition(const TFieldPlace& p)
{
    return {p.MainLeft + p.FieldLeft, p.MainTop + p.GroupTop + p.FieldTop + p.FieldClientHeight + 40};
}

}  // namespace odoline
