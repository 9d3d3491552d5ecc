/*
 * Checks TScreenModel, the windowless model of the main screen, for its starting texts, colours
 * and control properties, and for the rules its controls keep when changed: unique names,
 * notification only on real changes, one pressed wheelset button, combo box selection versus typed
 * text, grid row bounds and timer restarts. A Recorder subscribes to the model and logs every
 * notification as control name, change kind and index, so each test can assert both the resulting
 * state and the exact events that were heard.
 */
#include "ScreenModel.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace odoline;

namespace {

// The subscription captures this, so the Recorder must stay alive for as long as the model can
// still report changes.
struct Recorder {
    // Index is -1 for text and colour changes and the row number for a grid cell change.
    std::vector<std::tuple<std::string, TChange, int>> events;
    explicit Recorder(TScreenModel& m)
    {
        // Only changes made after construction are recorded, which is what lets the timer test
        // ignore its first restart.
        m.Subscribe([this](const TControl& c, TChange w, int i) { events.emplace_back(c.Name(), w, i); });
    }
};

}  // namespace

TEST(ScreenModel, InitialStateOfTheRecord)
{
    TScreenModel m;
    struct Case {
        const char* name;
        const char* text;
    };
    // Expected texts are compared exactly, so empty strings and leading blanks are part of the
    // check.
    const Case cases[] = {
        {"Caption", "Eingabe"},
        {"KMText", "0"},
        {"KMDateText", "1.01.10"},
        {"LaufzeitText", "0"},
        {"BatterieText", "1.1.10"},
        {"SerienNrText", "2010-0001"},
        {"MaxSpeedText", "85"},
        {"MaxTempText", "25"},
        {"RadEdit", "905"},
        {"NullDatumText", "--.--.----"},
        {"NullZeitText", "--.--.----"},
        {"BearbeiterText", "--.--.----"},
        {"RadsKMText1", "0"},
        {"RadsKMText4", "0"},
        {"RadsKMText5", ""},
        {"RadsRevEdit4", "0"},
        {"RadsRevEdit6", ""},
        {"WagenEdit", ""},
        {"WerkstattIS2Combo", "-"},
        {"GroupBox6", "Letzte IS2 / Neubau"},
        {"GroupBox10", "Werkstatt Nr. IL"},
        {"NullBtn", " Nullstellung"},
        {"StaticText80", " Rad Ø"},
        {"LesenBtn", "Lesen"},
    };
    for (const auto& c : cases) {
        const TControl* ctl = m.Find(c.name);
        ASSERT_NE(ctl, nullptr) << c.name;
        EXPECT_EQ(ctl->Text(), c.text) << c.name;
        // Only edits and static texts must start neutral; buttons, group boxes and combo boxes are
        // not held to that colour.
        if (ctl->Kind() == TControlKind::Edit || ctl->Kind() == TControlKind::StaticText) {
            EXPECT_EQ(ctl->Color(), ColourNeutral) << c.name;
        }
    }
    // Wheelset button 1 starts pressed.
    EXPECT_EQ(m.PressedWheelset(), 1);
    EXPECT_EQ(m.BatteryStatusGauge.Position(), 0);
    using namespace std::chrono;
    // Only the calendar day of the picker is compared, not its time of day.
    EXPECT_EQ(year_month_day(floor<days>(m.LetzteILDTP.DateTime())), year{2009} / August / day{24});
    EXPECT_EQ(m.LetzteILDTP.DisplayFormat(), " dd.MM.yyyy");
    EXPECT_EQ(m.WagenEdit.MaxLength(), 15);
    EXPECT_EQ(m.WagenEdit.Alignment(), TAlignment::Center);
    EXPECT_EQ(m.WerkstattILCombo.MaxLength(), 6);
    EXPECT_EQ(m.Timer.IntervalMs(), 1000);
    EXPECT_EQ(m.PortTimer.IntervalMs(), 3000);
    EXPECT_TRUE(m.Timer.Enabled() && m.PortTimer.Enabled());
}

TEST(ScreenModel, ControlNamesAreUnique)
{
    TScreenModel m;
    std::set<std::string> names;
    // insert returns false as its second member on a duplicate, and the test then fails with that
    // name.
    for (const TControl* c : m.Controls())
        EXPECT_TRUE(names.insert(c->Name()).second) << c->Name();
}

TEST(ScreenModel, ObserversHearRealChangesOnly)
{
    TScreenModel m;
    Recorder r(m);
    m.WagenEdit.SetText("31 80 123");
    m.WagenEdit.SetText("31 80 123");
    m.WagenEdit.SetColor(ColourOk);
    m.WagenEdit.SetColor(ColourOk);
    m.BatteryStatusGauge.SetPosition(150);
    // Three events: one text change, one colour change and one gauge change; the repeated calls
    // with unchanged values stay silent.
    ASSERT_EQ(r.events.size(), 3u);
    EXPECT_EQ(r.events[0], std::make_tuple(std::string("WagenEdit"), TChange::Text, -1));
    EXPECT_EQ(r.events[1], std::make_tuple(std::string("WagenEdit"), TChange::Colour, -1));
    // A position of 150 is clamped to the gauge's maximum of 100, and that clamped change is the
    // third event.
    EXPECT_EQ(m.BatteryStatusGauge.Position(), 100);
}

TEST(ScreenModel, WheelsetButtonsAreOneRadioGroup)
{
    TScreenModel m;
    // Pressing button 4 releases button 1.
    m.Rads4Btn.SetDown(true);
    EXPECT_EQ(m.PressedWheelset(), 4);
    EXPECT_FALSE(m.Rads1Btn.Down());
    m.Rads4Btn.SetDown(false);  // a group keeps one button down
    EXPECT_EQ(m.PressedWheelset(), 4);
    // RadsBtn(n) counts from 1 to 6 and covers the same buttons as Rads1Btn to Rads6Btn.
    m.RadsBtn(6).SetDown(true);
    int down = 0;
    for (int n = 1; n <= 6; ++n)
        down += m.RadsBtn(n).Down();
    EXPECT_EQ(down, 1);
    EXPECT_EQ(m.RadsBtn(6).Tag(), 6);
}

TEST(ScreenModel, ComboBoxItemsAndTypedText)
{
    TScreenModel m;
    auto& c = m.WerkstattILCombo;
    EXPECT_EQ(c.ItemIndex(), 0);
    // The list starts with 51 workshop codes, and entry 0 shows "-".
    ASSERT_EQ(c.Items().size(), 51u) << "the workshop codes";
    EXPECT_EQ(c.Text(), "-");
    // AddItem returns the index of the new entry, here 51.
    const int i = c.AddItem("R4711");
    c.SetItemIndex(i);
    EXPECT_EQ(c.Text(), "R4711");
    c.SetText("X12");  // typed: no entry selected, the list stays
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_EQ(c.Items().size(), 52u);
    // Clearing the selection keeps the typed text.
    c.SetItemIndex(-1);
    EXPECT_EQ(c.Text(), "X12");
    // After the added entry, valid indices run from 0 to 51.
    EXPECT_THROW(c.SetItemIndex(52), std::out_of_range);
}

TEST(ScreenModel, GridRowsKeepCellsAndReportTheRow)
{
    TScreenModel m;
    auto& g = m.FahrtenGrid;
    Recorder r(m);
    // The row count includes the header row, so row 3 is the last of four.
    g.SetRowCount(4);
    g.SetRow(3, {"\"W 1\"", "2", "12,5", "0"});
    // Cell takes the column first; column 4 lies past the four cells given and reads as empty.
    EXPECT_EQ(g.Cell(4, 3), "");
    EXPECT_EQ(g.Cell(0, 3), "\"W 1\"");
    g.SetRowCount(2);  // cut back to header + one row
    g.SetRowCount(4);
    // Cutting the rows back discarded their cells, so the regrown row 3 is empty.
    EXPECT_EQ(g.Cell(0, 3), "");
    g.SetRowCount(0);  // never fewer than header + one row
    EXPECT_EQ(g.RowCount(), 2);
    ASSERT_GE(r.events.size(), 2u);
    // The first event comes from SetRowCount(4), and the second from SetRow with row 3 as its
    // index.
    EXPECT_EQ(r.events[1], std::make_tuple(std::string("FahrtenGrid"), TChange::Cells, 3));
    // Row 9 lies beyond the two remaining rows.
    EXPECT_THROW(g.SetCell(0, 9, "x"), std::out_of_range);
}

TEST(ScreenModel, TimerRestartIsHeardEvenWithTheSameInterval)
{
    TScreenModel m;
    // This first restart happens before the Recorder exists and is not counted.
    m.Timer.Restart(10000);
    Recorder r(m);
    m.Timer.Restart(10000);  // a second result while the first is still shown
    EXPECT_EQ(r.events.size(), 1U);
    EXPECT_EQ(std::get<1>(r.events.at(0)), TChange::Interval);
    // Unlike Restart, setting an unchanged interval emits no event.
    m.Timer.SetIntervalMs(10000);
    EXPECT_EQ(r.events.size(), 1U) << "setting the same interval alone stays quiet";
}
