/*
 * Tests the main window through WindowFixture: each test writes a preset, shows the form and finds
 * widgets by name with W<T> and WidgetOf. They check that the screen model from form->Screen() and
 * the Qt widgets follow each other both ways, that master mode switches exactly the mode controls,
 * and how keys, the mouse wheel, the result timer and the port polling act. Other tests cover how
 * the history, the help guide and unreadable settings reach the user. Modal boxes are answered by
 * a QTimer that polls QApplication::activeModalWidget every 20 ms, because the box would otherwise
 * keep the test waiting.
 */
#include "MainForm.h"
#include "AboutBox.h"
#include "FieldInput.h"
#include "HelpForm.h"
#include "HistoryForm.h"
#include "MainFormWidgets.h"
#include "ModalCloser.h"
#include "OdolineApplication.h"
#include "OdolineVersion.h"
#include "ReadWorkflow.h"
#include "WindowFixture.h"
#include "WriteWorkflow.h"
#include "record/Logbook.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>

#include <sys/stat.h>

using namespace odoline;

namespace {

class MainFormTest : public odoline::test::WindowFixture {
protected:
    void Open() { ShowForm(); }
};

}  // namespace

TEST_F(MainFormTest, ApplyPresetSwitchesExactlyTheModeControls)
{
    // Only these controls may be disabled by the mode; every other control must stay enabled in
    // both modes.
    const std::set<std::string> modeControls = {"GroupBox1", "GroupBox2",  "GroupBox3", "GroupBox4",
                                                "GroupBox5", "GroupBox6",  "GroupBox7", "GroupBox8",
                                                "GroupBox9", "GroupBox10", "NullBtn",   "SchreibenBtn"};
    // In view mode these edits become read-only, on top of being disabled through their group
    // boxes.
    const std::set<std::string> readOnlyInViewMode = {"BesitzerEdit", "WagenEdit",    "RadsatzEdit1",
                                                      "RadsatzEdit2", "RadsatzEdit3", "RadsatzEdit4",
                                                      "RadsatzEdit5", "RadsatzEdit6", "RadEdit"};
    WritePreset({"MASTER=0"});
    Open();
    // Master, view, then master again: the switch must work both ways and leave nothing behind.
    for (bool master : {true, false, true}) {
        WritePreset({"[Setup]", master ? "MASTER=1" : "MASTER=0", "COMPORT=2"});
        form->ApplyPreset();
        for (const TControl* c : form->Screen().Controls()) {
            QWidget* w = form->WidgetOf(c->Name());
            if (!w)
                continue;
            // WA_ForceDisabled is set only on a widget disabled itself, not on one greyed through
            // a disabled parent.
            const bool ownDisabled = w->testAttribute(Qt::WA_ForceDisabled);
            if (modeControls.count(c->Name()))
                EXPECT_EQ(ownDisabled, !master) << c->Name() << " master=" << master;
            else
                EXPECT_FALSE(ownDisabled) << c->Name() << " master=" << master;
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                EXPECT_EQ(e->isReadOnly(), !master && readOnlyInViewMode.count(c->Name()) > 0)
                    << c->Name() << " master=" << master;
            }
        }
        // COMPORT=2 from each preset is shown on the status button.
        EXPECT_EQ(W<QToolButton>("StatusBtn")->text(), "COM 2");
    }
}

TEST_F(MainFormTest, FirstActivationSetsCaptionGridAndToolBar)
{
    // Constructed but never shown, the window still has its first caption; the full title comes
    // with the first activation.
    form = std::make_unique<TMainForm>(store, folders, port.Config());
    EXPECT_EQ(form->windowTitle(), "Eingabe");
    form.reset();
    Open();
    EXPECT_EQ(form->windowTitle(), QString("Odoline - V") + ODOLINE_VERSION_TEXT);
    auto* grid = W<QTableView>("FahrtenGrid");
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Wagennr");
    EXPECT_EQ(grid->model()->headerData(4, Qt::Horizontal).toString(), "Datum");
    EXPECT_FALSE(W<QToolButton>("ActionBtn")->isVisible());
    EXPECT_GE(form->width(), 640);

    // Tool bar: the free panel takes what the buttons leave; the status button sits right.
    QWidget* bar = form->ToolBar();
    const int bw = W<QToolButton>("LesenBtn")->width();
    // With ActionBtn hidden, the free panel gets the bar width less three button widths and 1
    // pixel; a bar of 640 with buttons of 80 leaves 399.
    EXPECT_EQ(W<QLabel>("SpacePanel")->width(), bar->width() - 3 * bw - 1);
    auto& s = form->Screen();
    s.ActionBtn.SetText("lesen");
    s.ActionBtn.SetVisible(true);
    EXPECT_TRUE(W<QToolButton>("ActionBtn")->isVisible());
    EXPECT_EQ(W<QLabel>("SpacePanel")->width(), bar->width() - 4 * bw - 1);
    // QRect::right() is x + width - 1, so the status button ends one pixel before the bar's last
    // pixel.
    EXPECT_EQ(W<QToolButton>("StatusBtn")->geometry().right(), bar->width() - 2);
    // The result timer leaves a running operation alone and hides a result.
    form->TimerTimer();
    EXPECT_TRUE(W<QToolButton>("ActionBtn")->isVisible());
    // A finished result such as "Ok (2s)" is hidden by the next timer tick.
    s.ActionBtn.SetText("Ok (2s)");
    form->TimerTimer();
    EXPECT_FALSE(W<QToolButton>("ActionBtn")->isVisible());
}

// Before the first read no value looks read: no serial number, speed or date of a made-up wagon,
// only the dashes of a value not read, and empty fields to type into.
TEST_F(MainFormTest, BeforeTheFirstReadNoValueLooksRead)
{
    WritePreset({"MASTER=1"});
    Open();
    auto& s = form->Screen();
    // Every value control starts in the Initial state; static texts show "-", edits are empty, and
    // all but speed buttons are neutral.
    for (TControl* c : RecordValueControls(s)) {
        EXPECT_EQ(c->ValueState(), TValueState::Initial) << c->Name();
        if (c->Kind() == TControlKind::StaticText) {
            EXPECT_EQ(c->Text(), "-") << c->Name();
        } else if (c->Kind() == TControlKind::Edit) {
            EXPECT_EQ(c->Text(), "") << c->Name();
        }
        if (c->Kind() != TControlKind::SpeedButton) {
            EXPECT_EQ(c->Color(), ColourNeutral) << c->Name();
        }
    }
    // The date pickers show dashes instead of a date.
    for (const char* picker : {"LetzteILDTP", "LetzteIS1DTP", "LetzteIS2DTP"})
        EXPECT_EQ(W<QDateTimeEdit>(picker)->findChild<QLineEdit*>()->text().trimmed(), "--.--.----")
            << picker;
    EXPECT_FALSE(static_cast<TGaugeWidget*>(form->WidgetOf("BatteryStatusGauge"))->reading)
        << "the gauge shows no percentage";
    EXPECT_FALSE(form->Core().Record.IsGeandert);
}

TEST_F(MainFormTest, ModelChangesRepaintWidgetsAndEditsReachTheModel)
{
    WritePreset({"MASTER=1"});
    Open();
    auto& s = form->Screen();
    s.KMText.SetText("12.345,6");
    s.KMText.SetColor(ColourOk);
    EXPECT_EQ(W<QLabel>("KMText")->text(), "12.345,6");
    // ColourOk is drawn as the label's window colour (234, 255, 234); ColourFailed as the edit's
    // base colour (255, 192, 192).
    EXPECT_EQ(W<QLabel>("KMText")->palette().color(QPalette::Window), QColor(234, 255, 234));
    s.WagenEdit.SetColor(ColourFailed);
    EXPECT_EQ(W<QLineEdit>("WagenEdit")->palette().color(QPalette::Base), QColor(255, 192, 192));
    s.Rads3Btn.SetDown(true);
    EXPECT_TRUE(W<QToolButton>("Rads3Btn")->isChecked());
    EXPECT_FALSE(W<QToolButton>("Rads1Btn")->isChecked());
    const int added = s.WerkstattIS1Combo.AddItem("R4711");
    s.WerkstattIS1Combo.SetItemIndex(added);
    EXPECT_EQ(W<QComboBox>("WerkstattIS1Combo")->currentText(), "R4711");
    s.LetzteILDTP.SetDisplayFormat(PickerFormatEmpty);
    // The empty display format reaches the picker's inner line edit as its text.
    EXPECT_EQ(W<QWidget>("LetzteILDTP")->findChild<QLineEdit*>()->text(), PickerFormatEmpty);
    // A 16-character wagon number from the counter is shown whole; typing stays at 15.
    s.WagenEdit.SetText("1234567890123456");
    EXPECT_EQ(W<QLineEdit>("WagenEdit")->text(), "1234567890123456");
    auto* rad = W<QLineEdit>("RadsatzEdit2");
    rad->setFocus();
    // Typed characters reach the model's RadsatzEdit2, not just the widget.
    QTest::keyClicks(rad, "AB 12");
    EXPECT_EQ(s.RadsatzEdit2.Text(), "AB 12");
    QTest::mouseClick(W<QToolButton>("Rads5Btn"), Qt::LeftButton);
    // Clicking a wheelset button makes it the pressed one; clicking it again does not release it.
    EXPECT_EQ(s.PressedWheelset(), 5);
    QTest::mouseClick(W<QToolButton>("Rads5Btn"), Qt::LeftButton);  // stays down
    EXPECT_EQ(s.PressedWheelset(), 5);
    EXPECT_TRUE(W<QToolButton>("Rads5Btn")->isChecked());
}

TEST_F(MainFormTest, KeyFilterDropsEnterEscapeCutAndUmlauts)
{
    WritePreset({"MASTER=1"});
    Open();
    auto* edit = W<QLineEdit>("BesitzerEdit");
    edit->setFocus();
    QTest::keyClicks(edit, "Bahn");
    // Return, Escape and the three non-ASCII characters are all dropped, so only "Bahn" remains.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    SendChar(edit, QString::fromUtf8("ä"));  // ä
    SendChar(edit, QString::fromUtf8("ß"));  // ß
    SendChar(edit, QString::fromUtf8("€"));  // €
    EXPECT_EQ(edit->text(), "Bahn");
    EXPECT_EQ(form->Screen().BesitzerEdit.Text(), "Bahn");
    // Backspace still edits.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "Bah");

    // In a workshop combo box Ctrl+V pastes and Ctrl+X does not cut.
    auto* combo = W<QComboBox>("WerkstattILCombo");
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText("W12");
    QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    // An offscreen platform may have no clipboard; the paste is only checked when the clipboard
    // took the text.
    if (QGuiApplication::clipboard()->text() == "W12") {  // the platform has a clipboard
        EXPECT_EQ(combo->currentText(), "W12");
    }
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X leaves the selected text in place, and the model keeps the combo's text.
    EXPECT_FALSE(combo->currentText().isEmpty());
    EXPECT_EQ(form->Screen().WerkstattILCombo.Text(), combo->currentText().toStdString());

    // The filter belongs to the main window only.
    QLineEdit other;
    other.show();
    other.setFocus();
    QTest::keyClick(&other, Qt::Key_A);
    SendChar(&other, QString::fromUtf8("ä"));
    EXPECT_EQ(other.text(), QString::fromUtf8("aä"));
}

TEST_F(MainFormTest, KeyCharacterFollowsTheTypedCharacter)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        char32_t ch;
    };
    // KeyCharacter turns key, modifiers and text into a character: Ctrl+C gives 3 even with empty
    // text, Ctrl+V 22 and Ctrl+X 24; Delete, arrows and Tab give 0, and Ctrl+Alt+Q keeps the typed
    // "@".
    const Case cases[] = {
        {Qt::Key_C, Qt::ControlModifier, "", 3},
        {Qt::Key_V, Qt::ControlModifier, "\x16", 22},
        {Qt::Key_X, Qt::ControlModifier, "\x18", 24},
        {Qt::Key_Return, Qt::NoModifier, "\r", 13},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", 27},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", 8},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", 0},
        {Qt::Key_Left, Qt::NoModifier, "", 0},
        {Qt::Key_Tab, Qt::NoModifier, "\t", 0},
        {Qt::Key_A, Qt::NoModifier, "a", U'a'},
        {Qt::Key_Q, Qt::AltModifier | Qt::ControlModifier, "@", U'@'},
        // Undo, redo and select all edit; they type nothing.
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", 0},
        {Qt::Key_Y, Qt::ControlModifier, "\x19", 0},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", 0},
        {Qt::Key_A, Qt::ControlModifier, "\x01", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCharacter(c.key, c.mods, QString::fromLatin1(c.text)), c.ch) << c.key;
}

TEST_F(MainFormTest, WheelScrollsTheGridOverItAndTheRecordAreaElsewhere)
{
    Open();
    // A small window: the record area must scroll.
    form->setMinimumSize(0, 0);
    form->resize(640, 400);
    QTest::qWait(50);
    auto& grid = form->Screen().FahrtenGrid;
    grid.SetRowCount(200);
    // Rows from 1 on are filled with texts.
    for (int r = 1; r < 200; ++r)
        grid.SetRow(r, {"W", std::to_string(r - 1), "1,0", "0", "01.01.25"});
    auto* view = W<QTableView>("FahrtenGrid");
    QScrollBar* record = form->ScrollBox()->verticalScrollBar();
    QScrollBar* rows = view->verticalScrollBar();
    ASSERT_GT(record->maximum(), 100);
    record->setValue(0);
    rows->setValue(0);

    auto wheel = [&](QWidget* target, int delta) {
        const QPointF pos(10, 10);
        // An angle delta of 120 is one notch; a negative delta scrolls down.
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };
    // Over the grid: the grid, as many rows a notch as the desktop says; the record stays.
    const int notch = QApplication::wheelScrollLines() * rows->singleStep();
    wheel(view->viewport(), -120);
    EXPECT_EQ(rows->value(), notch);
    wheel(view->viewport(), -120);
    EXPECT_EQ(rows->value(), 2 * notch);
    // A wheel over the grid's header also scrolls the grid, here one notch back up.
    wheel(view->horizontalHeader(), 120);
    EXPECT_EQ(rows->value(), notch);
    EXPECT_EQ(record->value(), 0);
    // Anywhere else: the record area, 32 pixels a message, and no control sees it.
    wheel(W<QComboBox>("WerkstattIS2Combo"), -120);
    EXPECT_EQ(record->value(), 32);
    wheel(W<QLineEdit>("WagenEdit"), -120);
    EXPECT_EQ(record->value(), 64);
    wheel(W<QComboBox>("WerkstattIS2Combo"), 120);
    EXPECT_EQ(record->value(), 32);
    EXPECT_EQ(rows->value(), notch);
    EXPECT_EQ(W<QComboBox>("WerkstattIS2Combo")->currentText(), "-");
}

TEST_F(MainFormTest, GridFollowsTheNewestRowWhileTheLogbookGrows)
{
    Open();
    auto* view = W<QTableView>("FahrtenGrid");
    auto* status = W<QLabel>("FahrtenStatus");
    // The window shows new rows and the status line at the eye's pace, not per line.
    auto shown = [&](int rows, const QString& text) {
        // Polls up to 100 times 50 ms for the shown rows and status text to catch up.
        for (int t = 0; t < 100 && (view->model()->rowCount() != rows || status->text() != text); ++t)
            QTest::qWait(50);
        return view->model()->rowCount() == rows && status->text() == text;
    };
    for (int i = 0; i < 400; ++i) {
        AppendLogbookLine(form->Core().Record, "\"W\";" + std::to_string(i) + ";1,0;0;01.01.25");
        form->Screen().FahrtenStatus.SetText(LogbookProgressLine(i + 1, 399));
        if (i == 10) {
            // After 11 lines fewer rows are shown, so the grid is not redrawn per appended line.
            EXPECT_LT(view->model()->rowCount(), 11) << "not a repaint per line";
            EXPECT_NE(status->text(), QString::fromStdString(LogbookProgressLine(11, 399)));
        }
        if (i % 50 == 49) {
            ASSERT_TRUE(shown(i + 1, QString::fromStdString(LogbookProgressLine(i + 1, 399)))) << i;
            const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
            // After each batch the newest row is inside the viewport, so the grid follows the end.
            EXPECT_TRUE(view->viewport()->rect().contains(last)) << "row " << i << " at " << last.y();
        }
    }
    EXPECT_GT(view->verticalScrollBar()->value(), 0);

    // The warning of a full logbook is long; the record stays as wide as the window.
    form->Screen().FahrtenStatus.SetText(LogbookStatusLineAfterRead(2190));
    ASSERT_TRUE(shown(400, QString::fromStdString(LogbookStatusLineAfterRead(2190))));
    QTest::qWait(20);
    QWidget* content = form->ScrollBox()->widget();
    // The content's width, and its minimum width, fit the viewport, so no horizontal scrolling
    // appears.
    EXPECT_LE(content->width(), form->ScrollBox()->viewport()->width());
    EXPECT_LE(content->minimumSizeHint().width(), form->ScrollBox()->viewport()->width());
    EXPECT_TRUE(W<QLabel>("FahrtenStatus")->text().contains("Achtung"));
}

TEST_F(MainFormTest, StatusButtonFollowsTheAdapterWithinAPollingInterval)
{
    // Nothing is plugged at COM 6, so the port starts closed.
    WritePreset({"COMPORT=6"});
    Open();
    auto& status = form->Screen().StatusBtn;
    EXPECT_EQ(status.Text(), "COM 6");
    EXPECT_EQ(status.ImageIndex(), TScreenModel::PicPortClosed);
    EXPECT_TRUE(form->PortTimerObject()->isActive());
    // The port is polled every 3000 ms; the waits below allow two intervals.
    EXPECT_EQ(form->PortTimerObject()->interval(), 3000);
    // The tooltip says what to do; "Lesen" says it too, until the adapter is there.
    EXPECT_TRUE(W<QToolButton>("StatusBtn")
                    ->toolTip()
                    .startsWith(QString::fromUtf8("Anschluss COM 6 ist nicht offen: kein Lesegerät gefunden. "
                                                  "Das Lesegerät einstecken oder im Setup")))
        << W<QToolButton>("StatusBtn")->toolTip().toStdString();
    form->DatenLesenClick();
    // A read without the adapter puts the no-adapter text on the free panel.
    EXPECT_EQ(form->Screen().SpacePanel.Text(), NoAdapterStatusText);

    ASSERT_TRUE(port.Plug(6));
    QElapsedTimer t;
    t.start();
    // Within two polling intervals the button shows the open port and the serial connection
    // exists.
    QTRY_COMPARE_WITH_TIMEOUT(status.ImageIndex(), int(TScreenModel::PicPortOpen), 6000);
    EXPECT_TRUE(form->Core().Counter.Serial1.Connected());
    // The no-adapter text is cleared once the adapter is found.
    EXPECT_EQ(form->Screen().SpacePanel.Text(), "") << "the error went with its cause";
    EXPECT_EQ(W<QToolButton>("StatusBtn")->toolTip(),
              QString::fromUtf8("Anschluss COM 6 ist offen. Klick: Setup"));
    port.Unplug(6);
    // Unplugging is noticed the same way, and the connection is gone.
    QTRY_COMPARE_WITH_TIMEOUT(status.ImageIndex(), int(TScreenModel::PicPortClosed), 6000);
    EXPECT_FALSE(form->Core().Counter.Serial1.Connected());
}

TEST_F(MainFormTest, ErrorReachingTheEventLoopIsShownAndTheProgramGoesOn)
{
    Open();
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(20);
    // The exception is thrown from a slot run by the event loop; its message is expected in a
    // message box, with the window still running afterwards.
    QTimer::singleShot(0, form.get(), [] { throw std::runtime_error("COM6: write: Input/output error"); });
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
    EXPECT_EQ(shown, "COM6: write: Input/output error");
    // Still alive: the timers keep running and the window answers.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->PortTimerObject()->isActive());
}

TEST_F(MainFormTest, AboutBoxShowsVersionAndMaker)
{
    Open();
    QString version;
    QString maker;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<TAboutBox*>(QApplication::activeModalWidget())) {
            version = box->VersionText();
            maker = box->findChild<QLabel*>("MakerLabel")->text();
            EXPECT_TRUE(box->findChild<QLabel*>("LicenceLabel")->text().contains("LGPLv3"));
            box->accept();
        }
    });
    closer.start(20);
    // A click on the free panel opens the about box, which the timer reads and accepts.
    QTest::mouseClick(form->WidgetOf("SpacePanel"), Qt::LeftButton);
    EXPECT_EQ(version, QString("Version ") + ODOLINE_VERSION_TEXT);
    EXPECT_EQ(maker, "Odoline-Entwicklung");
}

namespace {

// How many pixels of an image are (nearly) the window's navy font colour.
int NavyPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Navy means red and green below 60, blue above 90 and blue at least 60 above red.
            if (c.red() < 60 && c.green() < 60 && c.blue() > 90 && c.blue() - c.red() > 60)
                ++n;
        }
    return n;
}

int Brightness(const QImage& image)
{
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // Mean gray value from 0 to 255; std::max keeps an empty image from dividing by zero.
    return static_cast<int>(sum / std::max(1, image.width() * image.height()));
}

}  // namespace

TEST_F(MainFormTest, ReadOnlyModeLooksDisabledMasterModeNavy)
{
    WritePreset({"MASTER=0"});
    Open();
    form->Screen().WagenEdit.SetText("338047952183");
    form->Screen().BesitzerEdit.SetText("Halterbahn AG");
    for (const bool master : {false, true}) {
        SCOPED_TRACE(master ? "master mode" : "read-only mode");
        WritePreset({master ? "MASTER=1" : "MASTER=0"});
        form->ApplyPreset();
        for (const char* name : {"WagenEdit", "BesitzerEdit", "RadsatzEdit1"}) {
            auto* field = W<QLineEdit>(name);
            EXPECT_EQ(field->isEnabled(), master) << name;
            const QPalette p = field->palette();
            // A disabled field draws with its Disabled colour group, which holds
            // ColourDisabledText instead of navy.
            EXPECT_EQ(p.currentColorGroup(), master ? QPalette::Active : QPalette::Disabled) << name;
            EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), ToQColor(ColourNavy)) << name;
            EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), ToQColor(ColourDisabledText)) << name;
        }
        // As drawn: navy text only while the field can be edited.
        const int navy = NavyPixels(W<QLineEdit>("WagenEdit")->grab().toImage());
        if (master)
            EXPECT_GT(navy, 20);
        else
            EXPECT_EQ(navy, 0);
        // The readings' captions and the write button follow the mode too.
        EXPECT_EQ(W<QToolButton>("SchreibenBtn")->palette().currentColorGroup(),
                  master ? QPalette::Active : QPalette::Disabled);
    }
}

TEST_F(MainFormTest, PressedWheelsetButtonShowsFromTheStartAndStandsOut)
{
    Open();
    auto& s = form->Screen();
    EXPECT_TRUE(W<QToolButton>("Rads1Btn")->isChecked());
    for (int n = 2; n <= 6; ++n)
        EXPECT_FALSE(W<QToolButton>(("Rads" + std::to_string(n) + "Btn").c_str())->isChecked()) << n;
    auto brightness = [&](int n) {
        return Brightness(W<QToolButton>(("Rads" + std::to_string(n) + "Btn").c_str())->grab().toImage());
    };
    // The pressed button is dark, the others light: seen at a glance.
    EXPECT_GT(brightness(2) - brightness(1), 100) << brightness(2) << " / " << brightness(1);
    s.Rads4Btn.SetDown(true);  // as a read does
    EXPECT_TRUE(W<QToolButton>("Rads4Btn")->isChecked());
    EXPECT_FALSE(W<QToolButton>("Rads1Btn")->isChecked());
    EXPECT_GT(brightness(1) - brightness(4), 100) << brightness(1) << " / " << brightness(4);
}

TEST_F(MainFormTest, QtsOwnTextsAreGerman)
{
    WritePreset({"MASTER=1"});
    Open();
    // The context menu of a record field.
    std::unique_ptr<QMenu> menu(W<QLineEdit>("WagenEdit")->createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text().remove('&').section('\t', 0, 0);
    for (const char* german :
         {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(german)))
            << german << " in " << texts.join(", ").toStdString();
    // Standard buttons and the calendar.
    QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'), "Abbrechen");
    EXPECT_EQ(box.button(QDialogButtonBox::Save)->text().remove('&'), "Speichern");
    auto* picker = W<QDateTimeEdit>("LetzteILDTP");
    // Month 3 of the calendar's locale is checked for the German name.
    EXPECT_EQ(picker->calendarWidget()->locale().monthName(3), QString::fromUtf8("März"));
}

TEST_F(MainFormTest, ContextMenuItemsInOrder)
{
    Open();
    QStringList texts;
    for (QAction* a : form->ContextMenu()->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Hilfe", "-", QString::fromUtf8("Wartungsdaten drucken …"),
                                  QString::fromUtf8("Fahrtenbuch drucken …"), QString::fromUtf8("Verlauf …"),
                                  "-", "Setup (Kennwort erforderlich)"}));
}

namespace {

// Answers every message box and closes the history window, noting what they showed.
struct THistoryWatcher {
    THistoryWatcher()
    {
        // Every 20 ms any modal message box is noted with its title and accepted, and any modal
        // history window is noted by its row count and rejected, so exec returns to the test.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->windowTitle() + ": " + box->text();
                box->accept();
            } else if (auto* history = qobject_cast<THistoryForm*>(modal)) {
                windowRows << history->WagonRows();
                history->reject();
            }
        });
        timer.start(20);
    }
    QTimer timer;
    QStringList boxes;
    QList<int> windowRows;
};

}  // namespace

// The first show opens the history and reads the export folder into it, saying what it could
// not read; "Verlauf …" opens the window on it.
TEST_F(MainFormTest, HistoryIsOpenedAtTheFirstShowAndShownFromTheContextMenu)
{
    // An export folder is made so the first show has a file to read.
    folders.ExportDir = dir + "/Export/";
    std::filesystem::create_directories(folders.ExportDir);
    const std::string bad = folders.ExportDir + "Wartung lesen 111122223333_20261214-093005.csv";
    std::ofstream(bad) << "kein Inhalt\r\n";
    THistoryWatcher watcher;
    Open();
    // QTest's own QTRY macros do not fail a GoogleTest case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.boxes.isEmpty(); }, 5000));
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_TRUE(watcher.boxes[0].startsWith("Verlauf: ")) << watcher.boxes[0].toStdString();
    EXPECT_TRUE(watcher.boxes[0].contains(QString::fromStdString(bad))) << watcher.boxes[0].toStdString();
    ASSERT_TRUE(form->Core().Context.History.IsOpen());
    // The history database file is created in the test's folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/Verlauf.sqlite"));

    THistoryEntry entry;
    entry.At = "2026-12-14 09:30:00";
    entry.Wagon = "338047952183";
    ASSERT_TRUE(form->Core().Context.History.Record(entry));
    QAction* verlauf = form->ContextMenu()->findChild<QAction*>("Verlauf1");
    ASSERT_NE(verlauf, nullptr);
    // Not during an operation with the counter.
    form->Core().Counter.OperationRunning = true;
    emit form->ContextMenu()->aboutToShow();
    EXPECT_FALSE(verlauf->isEnabled());
    form->Verlauf1Click();
    EXPECT_TRUE(watcher.windowRows.isEmpty());
    form->Core().Counter.OperationRunning = false;
    emit form->ContextMenu()->aboutToShow();
    ASSERT_TRUE(verlauf->isEnabled());
    verlauf->trigger();
    // One row: the entry just recorded; the unreadable export added nothing.
    EXPECT_EQ(watcher.windowRows, QList<int>({1}));
    EXPECT_EQ(watcher.boxes.size(), 1) << "the export folder is read at the first start only";
}

// A history that cannot be opened is said once at the start (the operations do not say it
// again) and again, with no window, when the user asks for it.
TEST_F(MainFormTest, HistoryThatCannotBeOpenedIsSaidAndOpensNoWindow)
{
    // A folder in place of the database file makes the history fail to open.
    std::filesystem::create_directories(dir + "/Verlauf.sqlite");
    THistoryWatcher watcher;
    Open();
    // QTest's own QTRY macros do not fail a GoogleTest case.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.boxes.isEmpty(); }, 5000));
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_TRUE(watcher.boxes[0].contains("Der Verlauf konnte nicht")) << watcher.boxes[0].toStdString();
    EXPECT_TRUE(watcher.boxes[0].contains("Verlauf.sqlite")) << watcher.boxes[0].toStdString();
    // The failure is noted as shown, so the operations do not report it again.
    EXPECT_TRUE(form->Core().Context.HistoryFailureShown);

    // Asking for the history reports the failure again and opens no window.
    form->Verlauf1Click();
    ASSERT_EQ(watcher.boxes.size(), 2);
    EXPECT_TRUE(watcher.boxes[1].contains("Der Verlauf konnte nicht")) << watcher.boxes[1].toStdString();
    EXPECT_TRUE(watcher.windowRows.isEmpty());
}

// Settings that are there but cannot be read are not passed over: one box names the file,
// the reason and what the window runs with instead.
TEST_F(MainFormTest, UnreadablePresetIsReportedAtStart)
{
    // mkfifo puts a named pipe at the preset's path: it exists, but is not a regular file.
    ASSERT_EQ(mkfifo((folders.UserDataDir + PresetFileName).c_str(), 0600), 0);
    QStringList shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    closer.start(20);
    Open();
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), 5000);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QString::fromStdString(folders.UserDataDir + PresetFileName)))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("keine gewöhnliche Datei")) << shown[0].toStdString();
    // The box says what the window runs with instead: read-only mode on COM3, and MasterMode is
    // off.
    EXPECT_TRUE(shown[0].contains("nur Lesen, Anschluss COM3")) << shown[0].toStdString();
    EXPECT_FALSE(form->Core().Context.MasterMode);
}

// F1 shows the guide in a window of the program, without a file manager or a browser; the
// guide names what the program shows. A copy the user keeps in the help folder comes first.
TEST_F(MainFormTest, HilfeShowsTheGuideInAWindowOfTheProgram)
{
    ShowForm();
    QTest::keyClick(form.get(), Qt::Key_F1);
    auto* help = form->findChild<THelpForm*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    // An empty source means the built-in guide is shown.
    EXPECT_TRUE(help->Source().empty()) << "the guide of the program";
    EXPECT_FALSE(std::filesystem::exists(folders.HelpDir)) << "the help folder is not made";
    const std::string text = help->Browser()->toPlainText().toStdString();
    for (const char* topic :
         {"Zähler lesen", "Nach „Fehler“", "Wenn eine Fehlermeldung erscheint", "Radsätze",
          "Bildschirmtastatur", "Setup-Kennwort", "Wo die Dateien liegen", "Drucken"})
        EXPECT_NE(text.find(topic), std::string::npos) << topic;
    // The program's own words: its menu, keys, buttons, settings and error boxes.
    std::vector<std::string> words = {"F5",
                                      "Alt+L",
                                      "Strg+S",
                                      "Alt+N",
                                      "F1",
                                      "Abbrechen",
                                      "Dongle/COM Port suchen",
                                      "MASTERKENNWORT=",
                                      "BILDTASTEN=JA",
                                      "Abbruch"};
    // Only the first line of each message, up to its '\r', must appear in the guide.
    for (const std::string message : {NoAdapterMessage, DiameterMessage})
        words.push_back(message.substr(0, message.find('\r')));
    for (QAction* a : form->ContextMenu()->actions())
        if (!a->isSeparator())
            words.push_back(a->text().toStdString());
    for (const std::string& word : words)
        EXPECT_NE(text.find(word), std::string::npos) << word;
    const QString folderLine = help->findChild<QLabel*>(QStringLiteral("HelpFolders"))->text();
    // The folder line names the export, user data and help folders.
    for (const std::string* dir : {&folders.ExportDir, &folders.UserDataDir, &folders.HelpDir})
        EXPECT_TRUE(folderLine.contains(QString::fromStdString(*dir))) << folderLine.toStdString();

    // A guide the user keeps in the help folder.
    std::filesystem::create_directories(folders.HelpDir);
    const std::string copy = folders.HelpDir + HelpGuideFileName;
    std::ofstream(copy) << "<p>eigene Notizen</p>";
    // A second request loads the user's copy into the same help window.
    form->Hilfe1Click();
    EXPECT_EQ(help->Browser()->toPlainText(), QStringLiteral("eigene Notizen"));
    EXPECT_EQ(help->Source(), copy);
    EXPECT_EQ(form->findChildren<THelpForm*>().size(), 1) << "one help window";
}
