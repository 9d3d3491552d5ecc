// The rules for editing the record on the main window: which characters each field takes,
// how an edit marks the record as changed, how the date pickers show the empty date, and
// what entering a field asks of the on-screen keyboard. No Qt: the window feeds its events
// in and does what the rules decide.
#pragma once

#include "MainFormCore.h"
#include "keyboard/KeyboardRules.h"

#include <optional>
#include <string>
#include <string_view>

namespace odoline {

// --- Key filters of the 15 edit fields ---
// Each takes a typed character (after the window's own filter) and returns the character
// to type, possibly changed, or 0 to discard the key press. Ctrl+C (3) and Ctrl+V (22)
// pass the window's filter and are discarded here, so copy and paste by key do nothing.
char32_t WagenEditKeyPress(char32_t key);       // WagenEdit
char32_t BesitzerEditKeyPress(char32_t key);    // BesitzerEdit
char32_t RadEditKeyPress(char32_t key);         // RadsatzEdit1..6: small letters become capitals
char32_t RadsRevEditKeyPress(char32_t key);     // RadsRevEdit1..6
char32_t RaddurchmesserKeyPress(char32_t key);  // RadEdit

using TKeyPressFilter = char32_t (*)(char32_t);
// The filter of a control, or nullptr when it has none.
TKeyPressFilter KeyPressFilterOf(const TScreenModel& s, const TControl& control);

// --- The same rule for a whole text ---
// Every other way a text gets into a record field (a value given to odoline-cli, a paste,
// a drop) passes the rule of typing it: each character must pass the window's key filter
// (MainFormKeyAllowed, as a character: codes 32..126) and then the field's own filter,
// which may change it (small letters become capitals in the wheelset numbers), and the
// text may be no longer than the field's typing limit (the record field's length from the
// field table; the wagon number one less; the diameter 4).
struct TFieldText {
    bool Accepted = false;
    std::string Text;     // accepted: the text as typing it would have put it into the field
    std::string Refusal;  // refused: why, in German, without the field's name
};
// field: the screen model's name of one of the 15 edit fields or the three workshop combo
// boxes ("WagenEdit", "RadsatzEdit3", "WerkstattILCombo", ...); any other name is refused.
TFieldText CheckFieldText(std::string_view field, std::string_view text);
// The field's typing limit in characters, or 0 for a name that is no such field.
int FieldTypingLimit(std::string_view field);

// The 15 edit fields of the record (keeper, wagon, diameter, six wheelset numbers, six
// offsets) and the three workshop combo boxes.
bool IsRecordEdit(const TScreenModel& s, const TControl& control);
bool IsWorkshopCombo(const TScreenModel& s, const TControl& control);

// --- Change marking ---
// An edit field's text changed, by the user or by the program: light grey, record changed.
// Each of these marks the value as the user's (TValueState::Edited), so that it may be
// written even where the read had failed.
void EditChange(TRecordOnScreen& record, TControl& edit);
// The user changed a workshop combo box: only the IL one marks the record; no colour.
void WerkstattComboChange(TRecordOnScreen& record, TControl& combo);
// The user pressed a wheelset button: it goes down, the others up.
void WheelsetButtonClick(TRecordOnScreen& record, TSpeedButton& button);
// The user picked a date: light grey; 1.1.1960 shows dashes, any other day the date;
// record changed.
void LetzteDTPChange(TRecordOnScreen& record, TDatePicker& picker);

// Runs EditChange whenever the text of one of the 15 edit fields changes in the model,
// as the window's change event of those fields does. Lives as long as the window.
class TEditChangeWatcher {
public:
    explicit TEditChangeWatcher(TRecordOnScreen& record);
    ~TEditChangeWatcher();
    TEditChangeWatcher(const TEditChangeWatcher&) = delete;
    TEditChangeWatcher& operator=(const TEditChangeWatcher&) = delete;

private:
    TRecordOnScreen& record_;
    int id_;
};

// --- Entering a field ---

// What the on-screen keyboard is opened with for a field.
struct TTastenfeldRequest {
    std::string Title;
    TKeySet Keys;
    int MaxLength = 0;
    std::string Text;  // starting text: the field's current text
};

// Entering one of the 15 edit fields or the three workshop combo boxes. With the keyboard
// off nothing happens. Otherwise the record counts as changed, and the keyboard is asked
// for: always for an edit field, for a combo box only when the user clicked into its text
// part (clickIntoText), not on its drop-down button nor by the Tab key.
std::optional<TTastenfeldRequest> EditEnter(TRecordOnScreen& record, const TProgramContext& context,
                                            const TControl& field, bool clickIntoText);

// The keyboard's result goes into the field (a changed edit text marks it as changed
// through its change event).
void EditEntered(TControl& field, const std::string& result);

// Where the keyboard opens for a field, in screen pixels: left = the main window's left
// edge + the field's left within its parent; top = the main window's top edge + the top of
// the field's group box + the field's top within that group box + the field's client
// height + 40.
struct TFieldPlace {
    int MainLeft = 0, MainTop = 0;
    int FieldLeft = 0;  // within its parent
    int GroupTop = 0;   // of the field's group box
    int FieldTop = 0;   // within that group box
    int FieldClientHeight = 0;
};
struct TScreenPoint {
    int X = 0, Y = 0;
    bool operator==(const TScreenPoint&) const = default;
};
TScreenPoint TastenfeldPosition(const TFieldPlace& place);

}  // namespace odoline
