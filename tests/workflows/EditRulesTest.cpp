/*
 * Checks the per-field rules of the maintenance record screen: which characters each field's key
 * filter keeps, changes or drops; which controls mark the record as changed and turn grey; what
 * the on-screen keyboard is asked for when a field is entered and where it opens; and whether a
 * whole text put into a field passes the same rules and length limits. Key filters, the keyboard
 * position and whole texts are plain functions tested through TEST. Everything that needs a screen
 * goes through EditRulesTest, a core with no ports, so only the screen model and its record take
 * part. Most checks are table-driven and print the field's name on failure.
 */
#include "EditRules.h"
#include "CoreFixture.h"
#include "ReadWorkflow.h"
#include "record/Dates.h"

#include <gtest/gtest.h>

#include <optional>

using namespace odoline;

namespace {

class EditRulesTest : public odoline::test::CoreFixture {
protected:
    // Runs before each TEST_F body, so core is set there; NoPorts points the port and device
    // lookup at the empty temporary folder.
    void SetUp() override { MakeCore(NoPorts()); }  // nothing here opens a port
};

}  // namespace

// A filter returns the character to keep, or 0 to drop it: RadEditKeyPress turns 'a' into 'A',
// while WagenEditKeyPress keeps 'a' and drops '/'.
TEST(EditRules, KeyFiltersByField)
{
    // The field member only labels the failure message; the filter itself is what is called.
    struct Case {
        const char* field;
        TKeyPressFilter filter;
        char32_t typed;
        char32_t result;  // 0: discarded
    };
    // The rows mark the borders: a space passes WagenEdit but neither numeric field, '-' passes
    // RadsRevEdit but not RadEdit, and BesitzerEdit drops '_' and the non-ASCII 'ä'.
    const Case cases[] = {
        {"RadsatzEdit", RadEditKeyPress, U'a', U'A'},
        {"RadsatzEdit", RadEditKeyPress, U'z', U'Z'},
        {"WagenEdit", WagenEditKeyPress, U'a', U'a'},
        {"BesitzerEdit", BesitzerEditKeyPress, U'/', U'/'},
        {"RadsatzEdit", RadEditKeyPress, U'/', U'/'},
        {"WagenEdit", WagenEditKeyPress, U'/', 0},
        {"WagenEdit", WagenEditKeyPress, U'.', U'.'},
        {"WagenEdit", WagenEditKeyPress, U' ', U' '},
        {"RadsRevEdit", RadsRevEditKeyPress, U' ', 0},
        {"RadsRevEdit", RadsRevEditKeyPress, U'-', U'-'},
        {"RadsRevEdit", RadsRevEditKeyPress, U'7', U'7'},
        {"RadsRevEdit", RadsRevEditKeyPress, U'k', 0},
        {"RadEdit", RaddurchmesserKeyPress, U' ', 0},
        {"RadEdit", RaddurchmesserKeyPress, U'-', 0},
        {"RadEdit", RaddurchmesserKeyPress, U'9', U'9'},
        {"BesitzerEdit", BesitzerEditKeyPress, U'_', 0},
        {"BesitzerEdit", BesitzerEditKeyPress, U'\u00E4', 0},
    };
    // On failure the typed character is printed as its number, since a char32_t has no readable
    // stream output.
    for (const Case& c : cases)
        EXPECT_EQ(c.filter(c.typed), c.result) << c.field << " " << static_cast<int>(c.typed);

    // Ctrl+C and Ctrl+V pass the window but no field; Backspace passes every field.
    for (TKeyPressFilter f : {WagenEditKeyPress, BesitzerEditKeyPress, RadEditKeyPress, RadsRevEditKeyPress,
                              RaddurchmesserKeyPress}) {
        // This check does not depend on f; repeating it in the loop does no harm.
        EXPECT_TRUE(MainFormKeyAllowed(3) && MainFormKeyAllowed(22));
        // Both control codes come back as 0 from each field filter, so copy and paste never reach
        // an edit through typing.
        EXPECT_EQ(f(3), 0u);
        EXPECT_EQ(f(22), 0u);
        // Backspace comes back unchanged as 8, so deleting works in every field.
        EXPECT_EQ(f(8), 8u);
    }
}

TEST_F(EditRulesTest, EveryRecordEditHasItsFilterAndNothingElseHasOne)
{
    auto& s = core->Record.Screen;
    int edits = 0;
    // Counts the record edits and checks that no control of another kind reports a key filter;
    // edits outside the record are not checked here.
    for (const TControl* c : s.Controls()) {
        if (IsRecordEdit(s, *c))
            ++edits;
        if (c->Kind() != TControlKind::Edit) {
            EXPECT_EQ(KeyPressFilterOf(s, *c), nullptr) << c->Name();
        }
    }
    // 15 record edits; the three lookups that follow check that numbered fields share one filter
    // per group.
    EXPECT_EQ(edits, 15);
    EXPECT_EQ(KeyPressFilterOf(s, s.RadsatzEdit6), &RadEditKeyPress);
    EXPECT_EQ(KeyPressFilterOf(s, s.RadsRevEdit3), &RadsRevEditKeyPress);
    EXPECT_EQ(KeyPressFilterOf(s, s.RadEdit), &RaddurchmesserKeyPress);
}

TEST_F(EditRulesTest, ChangedEditTurnsGreyAndMarksTheRecord)
{
    auto& s = core->Record.Screen;
    // The watcher reacts to text changes of record edits; it is the only thing in this test that
    // greys a field or sets IsGeandert.
    TEditChangeWatcher watcher(core->Record);
    s.WagenEdit.SetColor(ColourOk);
    // Setting the text it already holds must not count as a change: the colour stays ColourOk and
    // the record stays unchanged.
    s.WagenEdit.SetText(s.WagenEdit.Text());  // no change, no event
    EXPECT_EQ(s.WagenEdit.Color(), ColourOk);
    EXPECT_FALSE(core->Record.IsGeandert);

    s.WagenEdit.SetText("3380 4795 218-3");
    EXPECT_EQ(s.WagenEdit.Color(), ColourNeutral);
    EXPECT_TRUE(core->Record.IsGeandert);

    // A read sets the colour after the text, so its colour stays.
    core->Record.IsGeandert = false;
    ShowDeviceValue(core->Context, true, "905", s.RadEdit);
    // A typed change between two reads greys the field; the second read must bring ColourOk back.
    s.RadEdit.SetText("880");
    ShowDeviceValue(core->Context, true, "870", s.RadEdit);
    EXPECT_EQ(s.RadEdit.Color(), ColourOk);

    // Combo boxes and pickers are not edit fields.
    core->Record.IsGeandert = false;
    // Neither the combo box nor the KMText picker passes through the watcher, so IsGeandert stays
    // false.
    s.WerkstattIS1Combo.SetText("R12");
    s.KMText.SetText("1,0");
    EXPECT_FALSE(core->Record.IsGeandert);
}

TEST_F(EditRulesTest, OnlyTheIlWorkshopMarksTheRecord)
{
    auto& s = core->Record.Screen;
    s.WerkstattILCombo.SetColor(ColourOk);
    // Only WerkstattComboChange for the IL combo sets IsGeandert; the IS1 and IS2 calls leave it
    // false, and the IL combo keeps the ColourOk set before.
    WerkstattComboChange(core->Record, s.WerkstattIS1Combo);
    WerkstattComboChange(core->Record, s.WerkstattIS2Combo);
    EXPECT_FALSE(core->Record.IsGeandert);
    WerkstattComboChange(core->Record, s.WerkstattILCombo);
    EXPECT_TRUE(core->Record.IsGeandert);
    EXPECT_EQ(s.WerkstattILCombo.Color(), ColourOk);
}

TEST_F(EditRulesTest, PickedEmptyDateShowsDashes)
{
    auto& p = core->Record.Screen.LetzteIS1DTP;
    p.SetColor(ColourFailed);
    // 13 * 3600 seconds is 13:00; EmptyDate is told by its day alone, not by a midnight time.
    p.SetDateTime(LocalDateTimeOf(EmptyDate, 13 * 3600));  // the time of day does not matter
    LetzteDTPChange(core->Record, p);
    // The leading spaces belong to both format strings and are compared exactly.
    EXPECT_EQ(p.DisplayFormat(), "  --.--.----");
    EXPECT_EQ(p.Color(), ColourNeutral);
    EXPECT_TRUE(core->Record.IsGeandert);

    // EmptyDate + 1 is the following day; any real date brings the normal format back.
    p.SetDateTime(LocalDateTimeOf(EmptyDate + 1));
    LetzteDTPChange(core->Record, p);
    EXPECT_EQ(p.DisplayFormat(), " dd.MM.yyyy");
}

TEST_F(EditRulesTest, EnteringAFieldWithTheKeyboardOff)
{
    auto& s = core->Record.Screen;
    core->Context.ShowBildTasten = false;
    for (const TControl* c :
         {static_cast<TControl*>(&s.RadEdit), static_cast<TControl*>(&s.WerkstattILCombo)}) {
        // With the keyboard off, even the last argument true gives no request, and entering does
        // not mark the record.
        EXPECT_FALSE(EditEnter(core->Record, core->Context, *c, true).has_value());
        EXPECT_FALSE(core->Record.IsGeandert);
    }
}

// Each request carries the field's title, key set, length limit and current text; entering a field
// marks the record as changed before anything is typed.
TEST_F(EditRulesTest, EnteringAFieldAsksTheKeyboardForTitleKeysAndLength)
{
    auto& s = core->Record.Screen;
    core->Context.ShowBildTasten = true;
    struct Case {
        TControl* field;
        const char* title;
        TKeySet keys;
        int maxLength;
    };
    // The limits 30, 16, 15, 8, 4 and 6 are the same ones WholeTextLimitsAreTheFieldsTypingLimits
    // checks against the controls' MaxLength.
    const Case cases[] = {
        {&s.BesitzerEdit, "Wartungsdaten - Halter", KeySetText, 30},
        {&s.RadsatzEdit4, "Wartungsdaten - Radsatznummer", KeySetText, 16},
        {&s.WagenEdit, "Wartungsdaten - Wagennummer", KeySetNumber, 15},
        {&s.RadsRevEdit6, "Wartungsdaten - Revisionsstand (km)", KeySetKilometres, 8},
        {&s.RadEdit, "Kontrollwerte - Raddurchmesser ( 700..1000 mm )", KeySetDigits, 4},
        {&s.WerkstattILCombo, "Wartungsdaten - Werkstatt Nr. IL", KeySetNumber, 6},
        {&s.WerkstattIS1Combo, "Wartungsdaten - Werkstatt Nr. IS1", KeySetNumber, 6},
        {&s.WerkstattIS2Combo, "Wartungsdaten - Werkstatt Nr. IS2", KeySetNumber, 6},
    };
    for (const Case& c : cases) {
        // Reset before each row, so every field must set IsGeandert on its own.
        core->Record.IsGeandert = false;
        const auto r = EditEnter(core->Record, core->Context, *c.field, true);
        // An ASSERT here ends the test, since r is dereferenced on the next lines.
        ASSERT_TRUE(r.has_value()) << c.field->Name();
        EXPECT_EQ(r->Title, c.title);
        EXPECT_EQ(r->Keys, c.keys) << c.field->Name();
        EXPECT_EQ(r->MaxLength, c.maxLength) << c.field->Name();
        EXPECT_EQ(r->Text, c.field->Text());
        EXPECT_TRUE(core->Record.IsGeandert);
    }
    // An edit opens the keyboard even with the last argument false; in a fresh core RadEdit holds
    // "905".
    EXPECT_EQ(EditEnter(core->Record, core->Context, s.RadEdit, false)->Text, "905");

    // A combo box entered by its drop-down button or the Tab key: no keyboard, but the
    // record counts as changed all the same.
    core->Record.IsGeandert = false;
    EXPECT_FALSE(EditEnter(core->Record, core->Context, s.WerkstattIS2Combo, false).has_value());
    EXPECT_TRUE(core->Record.IsGeandert);
    // Other controls have no keyboard.
    EXPECT_FALSE(EditEnter(core->Record, core->Context, s.LetzteILDTP, true).has_value());
}

TEST(EditRules, KeyboardOpensBelowTheField)
{
    const TFieldPlace p{.MainLeft = 300,
                        .MainTop = 20,
                        .FieldLeft = 12,
                        .GroupTop = 150,
                        .FieldTop = 44,
                        .FieldClientHeight = 17};
    // The keyboard's left edge is the window left plus the field left, 300 + 12 = 312; its top is
    // the window, group and field tops plus the field height plus 40, 20 + 150 + 44 + 17 + 40 =
    // 271.
    EXPECT_EQ(TastenfeldPosition(p), (TScreenPoint{312, 20 + 150 + 44 + 17 + 40}));
}

// A whole text put into a field (a value given on the command line, a paste) passes the
// same rules as typing it.
TEST(EditRules, WholeTextPassesTheTypingRuleOfItsField)
{
    struct Case {
        const char* field;
        std::string text;
        std::optional<std::string> typed;  // nothing: refused
        // The default "" is found in any refusal, since find("") returns 0; rows that are accepted
        // leave it out.
        const char* refusalNames = "";     // a part of the refusal
    };
    // 30 'A's pass BesitzerEdit and 31 do not; the spaced wagon number fails on length alone; '='
    // is refused for BesitzerEdit yet taken by the IL combo; lower case becomes upper case in
    // wheelset numbers; an empty combo text is accepted.
    const Case cases[] = {
        {"BesitzerEdit", "Nordbahn Logistik AG / Werk 2.", "Nordbahn Logistik AG / Werk 2."},
        {"BesitzerEdit", "Nord\tbahn", std::nullopt, "Tabulator"},
        {"BesitzerEdit", "=HYPERLINK(\"x\")", std::nullopt, "\"=\""},
        {"BesitzerEdit", "Müller", std::nullopt, "\"ü\""},
        {"BesitzerEdit", std::string(30, 'A'), std::string(30, 'A')},
        {"BesitzerEdit", std::string(31, 'A'), std::nullopt, "höchstens 30 Zeichen"},
        {"WagenEdit", "31 80 4795 218-3", std::nullopt, "höchstens 15 Zeichen"},
        {"WagenEdit", "318047952183", "318047952183"},
        {"WagenEdit", "31/80", std::nullopt, "\"/\""},
        {"RadsatzEdit3", "rs 19 04127-3", "RS 19 04127-3"},  // capitals, as typed
        {"RadsatzEdit6", std::string(17, '1'), std::nullopt, "höchstens 16 Zeichen"},
        {"RadsRevEdit1", "-1500", "-1500"},
        {"RadsRevEdit1", "1 500", std::nullopt, "Leerzeichen"},
        {"RadEdit", "880", "880"},
        {"RadEdit", "-880", std::nullopt, "\"-\""},
        {"RadEdit", "12345", std::nullopt, "höchstens 4 Zeichen"},
        {"WerkstattILCombo", "=B1", "=B1"},  // the combo boxes take what the window's filter takes
        {"WerkstattIS2Combo", "NB1012X", std::nullopt, "höchstens 6 Zeichen"},
        {"WerkstattIS1Combo",
         "B\x16"
         "1",
         std::nullopt, "Steuerzeichen 22"},
        {"WerkstattIS1Combo", "", ""},
        {"LetzteILDTP", "01.01.26", std::nullopt, "kein Eingabefeld"},
        {"KMText", "0", std::nullopt, "kein Eingabefeld"},
    };
    for (const Case& c : cases) {
        // Fields are named by string; the result holds Accepted, the text as the field would keep
        // it, and a refusal text that names the reason.
        const TFieldText r = CheckFieldText(c.field, c.text);
        EXPECT_EQ(r.Accepted, c.typed.has_value()) << c.field << " " << c.text;
        // Accepted rows compare the possibly changed text, refused rows only check that the
        // refusal names the reason.
        if (c.typed)
            EXPECT_EQ(r.Text, *c.typed) << c.field;
        else
            EXPECT_NE(r.Refusal.find(c.refusalNames), std::string::npos) << c.field << ": " << r.Refusal;
    }
}

TEST_F(EditRulesTest, WholeTextLimitsAreTheFieldsTypingLimits)
{
    const TScreenModel& s = core->Record.Screen;
    int fields = 0;
    for (const TControl* c : s.Controls()) {
        // Every control that is neither a record edit nor a workshop combo must have the limit 0
        // under its name.
        if (!IsRecordEdit(s, *c) && !IsWorkshopCombo(s, *c)) {
            EXPECT_EQ(FieldTypingLimit(c->Name()), 0) << c->Name();
            continue;
        }
        ++fields;
        // Edits and combo boxes keep MaxLength in different classes, so the kind picks the cast;
        // whatever here is not an edit is a workshop combo.
        const int limit = c->Kind() == TControlKind::Edit ? static_cast<const TEdit*>(c)->MaxLength()
                                                          : static_cast<const TComboBox*>(c)->MaxLength();
        EXPECT_EQ(FieldTypingLimit(c->Name()), limit) << c->Name();
    }
    // 18 is the 15 record edits plus the three workshop combos.
    EXPECT_EQ(fields, 18);
    EXPECT_EQ(FieldTypingLimit("WagenEdit"), 15);
}
