#include "EditRules.h"

#include "ReadWorkflow.h"
#include "record/Dates.h"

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
