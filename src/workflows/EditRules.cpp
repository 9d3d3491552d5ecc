/*
 * Key rules and change handlers for the record fields of the main screen. TypingOf maps each
 * field's TTypingRule to a key filter, a text naming the allowed characters, and the on-screen
 * keyboard's key set. A filter returns the key, or 0 to drop it. CheckFieldText applies the same
 * rules to a whole text at once. EditEnter turns a field into a request for the on-screen
 * keyboard. The change handlers mark controls Edited and the record changed, and
 * TEditChangeWatcher runs EditChange on text changes for as long as it lives.
 */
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

// The record field a control of the screen shows, or nullptr for any other control.
const TRecordField* FieldOf(const TScreenModel& s, const TControl& c)
{
    const TRecordField* f = FindRecordFieldByControl(c.Name());
    // A matching name is not enough: the screen's control for that field must be this very object,
    // otherwise the result is nullptr.
    return f && &s.FieldControl(*f) == &c ? f : nullptr;
}

}  // namespace

char32_t WagenEditKeyPress(char32_t key)
{
    // Backspace passes so that deleting still works. Unlike the keeper's rule, "/" is refused
    // here, so "/" returns 0.
    return (key == Backspace || In(key, U" -.") || Digit(key) || Capital(key) || Small(key)) ? key : 0;
}

char32_t BesitzerEditKeyPress(char32_t key)
{
    return (key == Backspace || In(key, U" -./") || Digit(key) || Capital(key) || Small(key)) ? key : 0;
}

char32_t RadEditKeyPress(char32_t key)
{
    // Small letters are raised before the test, so "b" comes back as "B".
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

// What typing by each rule allows: the key filter (nullptr: the window's filter alone), the
// characters it takes (for a refusal) and the on-screen keyboard's keys.
struct TTyping {
    TKeyPressFilter Filter;
    const char* Allowed;
    const TKeySet* Keys;
};

const char* const AllowedText = "Buchstaben ohne Umlaute, Ziffern, Leerzeichen, \"-\", \".\" und \"/\"";
const char* const AllowedNumber = "Buchstaben ohne Umlaute, Ziffern, Leerzeichen, \"-\" und \".\"";

TTyping TypingOf(TTypingRule rule)
{
    switch (rule) {
    case TTypingRule::Keeper:
        return {BesitzerEditKeyPress, AllowedText, &KeySetText};
    case TTypingRule::WagonNumber:
        return {WagenEditKeyPress, AllowedNumber, &KeySetNumber};
    case TTypingRule::WheelsetNumber:
        return {RadEditKeyPress, AllowedText, &KeySetText};
    case TTypingRule::Kilometres:
        return {RadsRevEditKeyPress, "Ziffern und \"-\"", &KeySetKilometres};
    case TTypingRule::Diameter:
        return {RaddurchmesserKeyPress, "nur Ziffern", &KeySetDigits};
    case TTypingRule::Workshop:
        // With no filter, the window's filter alone decides what a workshop text may hold.
        return {nullptr, "Buchstaben ohne Umlaute, Ziffern, Leerzeichen und Satzzeichen", &KeySetNumber};
    case TTypingRule::None:
        break;
    }
    // TTypingRule::None, and any value not listed, gets no filter, no allowed text and a null key
    // set.
    return {nullptr, "", nullptr};
}

// The typed field of a control name ("WagenEdit", "WerkstattILCombo"), or nullptr.
const TRecordField* TypedField(std::string_view control)
{
    const TRecordField* f = FindRecordFieldByControl(control);
    return f && f->Typing != TTypingRule::None ? f : nullptr;
}

// The characters of a UTF-8 text (malformed bytes become U+FFFD).
std::u32string CodePoints(std::string_view utf8)
{
    // A valid surrogate pair becomes one character: for example, D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A lone surrogate stays as its own value.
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
    // Control codes from both the C0 and C1 ranges are named by number, for example 7 becomes "das
    // Steuerzeichen 7".
    if (c < 32 || (c >= 127 && c < 160)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "das Steuerzeichen %u", static_cast<unsigned>(c));
        return buf;
    }
    std::u16string units;
    // The reverse of CodePoints: a character above U+FFFF is split back into a surrogate pair so
    // that it can be converted to UTF-8.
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
    const TRecordField* rule = TypedField(field);
    if (!rule) {
        r.Refusal = "kein Eingabefeld des Datensatzes";
        return r;
    }
    const TTyping typing = TypingOf(rule->Typing);
    const std::u32string chars = CodePoints(text);
    // The length is counted in characters, not bytes ("Ä" counts 1). It is checked before any
    // character, so a text that is too long reports its length first.
    if (chars.size() > static_cast<std::size_t>(rule->TypingLimit)) {
        r.Refusal = "höchstens " + std::to_string(rule->TypingLimit) +
                    " Zeichen (angegeben: " + std::to_string(chars.size()) + ")";
        return r;
    }
    std::string typed;
    for (const char32_t c : chars) {
        // As characters, the control codes that the window's filter lets through (Ctrl+C,
        // Backspace, Ctrl+V) are keys, not text.
        const bool windowTakes = c >= 32 && MainFormKeyAllowed(c);
        // The window's filter runs first, then the field's filter. The result can differ from the
        // input: by the wheelset rule, "ab" is stored as "AB".
        const char32_t k = !windowTakes ? 0 : typing.Filter ? typing.Filter(c) : c;
        if (k == 0) {
            r.Refusal = CharacterName(c) + " ist hier nicht erlaubt (erlaubt: " + typing.Allowed + ")";
            return r;
        }
        typed += static_cast<char>(k);  // both filters let ASCII through only
    }
    // Text is set only on acceptance; a refusal leaves it empty and fills Refusal.
    r.Accepted = true;
    r.Text = std::move(typed);
    return r;
}

int FieldTypingLimit(std::string_view field)
{
    const TRecordField* rule = TypedField(field);
    // 0 for an unknown or untyped field, the value the on-screen keyboard reads as no limit.
    return rule ? rule->TypingLimit : 0;
}

TKeyPressFilter KeyPressFilterOf(const TScreenModel& s, const TControl& control)
{
    const TRecordField* f = FieldOf(s, control);
    // Only Edit controls get a filter; a combo box gets nullptr even when its field has a rule.
    return f && f->ControlKind == TFieldControl::Edit ? TypingOf(f->Typing).Filter : nullptr;
}

bool IsRecordEdit(const TScreenModel& s, const TControl& control)
{
    // Edits whose rule has no filter, such as Workshop, therefore do not count as record edits.
    return KeyPressFilterOf(s, control) != nullptr;
}

bool IsWorkshopCombo(const TScreenModel& s, const TControl& control)
{
    const TRecordField* f = FieldOf(s, control);
    return f && f->ControlKind == TFieldControl::ComboBox;
}

void EditChange(TRecordOnScreen& record, TControl& edit)
{
    // The colour is reset to neutral, replacing whatever a previous check had set.
    edit.SetColor(ColourNeutral);
    edit.SetValueState(TValueState::Edited);
    record.IsGeandert = true;
}

void WerkstattComboChange(TRecordOnScreen& record, TControl& combo)
{
    combo.SetValueState(TValueState::Edited);
    // Only the IL workshop combo marks the record changed; the others are only marked Edited.
    if (&combo == &record.Screen.WerkstattILCombo)
        record.IsGeandert = true;
}

void WheelsetButtonClick(TRecordOnScreen& record, TSpeedButton& button)
{
    button.SetDown(true);
    // All six wheelset buttons are marked Edited, not only the one pressed.
    for (int n = 1; n <= 6; ++n)
        record.Screen.RadsBtn(n).SetValueState(TValueState::Edited);
}

void LetzteDTPChange(TRecordOnScreen& record, TDatePicker& picker)
{
    picker.SetColor(ColourNeutral);
    picker.SetValueState(TValueState::Edited);
    // A picker holding the empty date switches to the failed format instead of showing a date.
    const bool empty = DayNumberOf(picker.DateTime()) == EmptyDate;
    picker.SetDisplayFormat(empty ? PickerFormatFailed : PickerFormatDate);
    record.IsGeandert = true;
}

TEditChangeWatcher::TEditChangeWatcher(TRecordOnScreen& record) : record_(record)
{
    id_ = record_.Screen.Subscribe([this](const TControl& c, TChange what, int) {
        // The subscription hands over a const control. Casting the const away is needed because
        // EditChange writes the control's colour and state.
        if (what == TChange::Text && IsRecordEdit(record_.Screen, c))
            EditChange(record_, const_cast<TControl&>(c));
    });
}

// Unsubscribing here keeps the lambda, which captures this, from running after the watcher is
// gone.
TEditChangeWatcher::~TEditChangeWatcher() { record_.Screen.Unsubscribe(id_); }

std::optional<TTastenfeldRequest> EditEnter(TRecordOnScreen& record, const TProgramContext& context,
                                            const TControl& field, bool clickIntoText)
{
    // With the on-screen keyboard switched off, nothing happens and the record is not marked
    // changed.
    if (!context.ShowBildTasten)
        return std::nullopt;
    // The record is marked changed before the field checks, so it stays marked even when no
    // keyboard opens.
    record.IsGeandert = true;
    const TScreenModel& s = record.Screen;
    const TRecordField* f = FieldOf(s, field);
    const bool edit = IsRecordEdit(s, field);
    // A workshop combo opens the keyboard only when the click landed in its text.
    if (!f || (!edit && !(IsWorkshopCombo(s, field) && clickIntoText)))
        return std::nullopt;
    TTastenfeldRequest r;
    r.Text = field.Text();
    r.MaxLength = f->TypingLimit;
    r.Title = std::string(f->KeyboardTitle);
    r.Keys = *TypingOf(f->Typing).Keys;
    return r;
}

void EditEntered(TControl& field, const std::string& result) { field.SetText(result); }

TScreenPoint TastenfeldPosition(const TFieldPlace& p)
{
    // The keyboard is placed under the field, 40 pixels below it. For example, main window at
    // (100, 50), group top 20, field at (10, 30), client height 21 gives (110, 161).
    return {p.MainLeft + p.FieldLeft, p.MainTop + p.GroupTop + p.FieldTop + p.FieldClientHeight + 40};
}

}  // namespace odoline
