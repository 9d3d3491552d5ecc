// The zeroing dialog as a window: layout, keys, the masked code, the keyboard hook; and the
// main window's write and zeroing buttons reaching their workflows.
#include "NullstellungForm.h"
#include "AnsweringEnvironment.h"
#include "MainForm.h"
#include "ModalCloser.h"
#include "WriteWorkflow.h"
#include "support/CounterSim.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

using namespace odoline;
using namespace odoline::test;

namespace {

// Closes the next modal message box once it is shown; its text goes to *text.

}  // namespace

// Checks the dialog's fixed geometry, font, texts, tab order and typing limits without showing it;
// only the screenshot branch at the end shows the dialog.
TEST(NullstellungForm, LayoutAsDesigned)
{
    TNullstellungForm dlg;
    EXPECT_EQ(dlg.windowTitle(), "Nullstellung");
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::Tool));
    // Sizes and positions are compared in exact pixels, so any change to the form's layout must
    // update these rectangles and points together.
    EXPECT_EQ(dlg.size(), QSize(457, 226));
    EXPECT_EQ(dlg.font().family(), "Tahoma");
    EXPECT_EQ(dlg.font().pixelSize(), 16);

    EXPECT_EQ(dlg.Label1->geometry(), QRect(0, 0, 457, 49));
    EXPECT_EQ(dlg.Label1->text(), QString::fromUtf8("Hinweis: Durch eine Nullstellung wird der Zählerstand "
                                                    "gelöscht! (Kilometerstand, Laufzeit und Fahrtenbuch)."));
    EXPECT_EQ(dlg.Label1->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(dlg.Label1->wordWrap());
    EXPECT_EQ(dlg.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(dlg.CounterLabel->geometry(), QRect(8, 49, 441, 44)) << "the counter's line below the warning";

    // Field pairs an edit with its caption label so both entry rows go through the same
    // assertions: left is the shared x of edit and label, and maxLength is the typing limit.
    struct Field {
        QLineEdit* edit;
        QLabel* label;
        int left, maxLength;
        const char* caption;
    };
    for (const Field& f : {Field{dlg.BerechtigungLEdit, dlg.BerechtigungLabel, 8, 4, "Zugangscode"},
                           Field{dlg.BearbeiterLEdit, dlg.BearbeiterLabel, 152, 8, "Bearbeiter"}}) {
        // Both edits sit on row 132, the code at x 8 and the name at x 152; with width 121 the
        // code field ends at x 128, before the name field starts.
        EXPECT_EQ(f.edit->pos(), QPoint(f.left, 132)) << f.caption;
        EXPECT_EQ(f.edit->width(), 121);
        EXPECT_EQ(f.edit->maxLength(), f.maxLength);
        EXPECT_EQ(f.label->text(), f.caption);
        EXPECT_EQ(f.label->x(), f.left);
        // QRect::bottom() is inclusive, so this check lets the label's last pixel row meet the
        // edit's top row at 132.
        EXPECT_LE(f.label->geometry().bottom(), 132) << "the label stands above its field";
        EXPECT_GE(f.label->y(), dlg.CounterLabel->geometry().bottom()) << "and below the counter's line";
    }
    EXPECT_EQ(dlg.OkBtn->text(), "Ok");
    EXPECT_EQ(dlg.OkBtn->geometry(), QRect(387, 189, 62, 25));
    EXPECT_EQ(dlg.AbbruchBtn->text(), "Abbruch");
    EXPECT_EQ(dlg.AbbruchBtn->geometry(), QRect(8, 189, 121, 25));
    EXPECT_TRUE(dlg.AbbruchBtn->isDefault()) << "Abbruch is the default button";
    EXPECT_FALSE(dlg.OkBtn->isDefault());

    // Tab order: Abbruch, code, name, Ok.
    auto nextTabStop = [](QWidget* w) {
        // Walks the focus chain and skips widgets without Qt::TabFocus, such as the labels, so the
        // result is the widget Tab would reach next; the loop stops at the first widget that
        // accepts tab focus.
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(dlg.AbbruchBtn), dlg.BerechtigungLEdit);
    EXPECT_EQ(nextTabStop(dlg.BerechtigungLEdit), dlg.BearbeiterLEdit);
    EXPECT_EQ(nextTabStop(dlg.BearbeiterLEdit), dlg.OkBtn);
    // The last check closes the cycle: Tab from Ok wraps round to Abbruch.
    EXPECT_EQ(nextTabStop(dlg.OkBtn), dlg.AbbruchBtn);

    // The code shows as stars; typing stops at the limits.
    QTest::keyClicks(dlg.BerechtigungLEdit, "Ab12x");
    // With maxLength 4 the fifth key 'x' is dropped, so "Ab12x" leaves "Ab12", and the field shows
    // one star per character.
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "Ab12");
    EXPECT_EQ(dlg.BerechtigungLEdit->displayText(), "****");
    QTest::keyClicks(dlg.BearbeiterLEdit, "Mustermann");
    // "Mustermann" has 10 letters; maxLength 8 keeps "Musterma", and the name is displayed as
    // typed.
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "Musterma");
    EXPECT_EQ(dlg.BearbeiterLEdit->displayText(), "Musterma");

    // The dialog is shown only when this environment variable is set: it gets a sample counter
    // line and its image is saved into that folder as nullstellung.png.
    if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR")) {
        dlg.CounterLabel->setText(QString::fromUtf8("Wagen 31 80 4795 218-3 · Seriennummer 2010-0001"));
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.grab().save(QString::fromStdString(std::string(shots) + "/nullstellung.png"));
    }
}

// Runs each way of closing the dialog on one reused dialog, then opens it modally twice through
// Execute.
TEST(NullstellungForm, KeysAndButtons)
{
    // The dialog gets a shown parent so that the final centring check compares real frame
    // geometries.
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TNullstellungForm dlg(&owner);
    // Zugangscode is the expected code for the Ok check; the case table changes only the typed
    // code.
    dlg.Zugangscode = "Ab12";
    dlg.BerechtigungLEdit->setText("Ab12");
    dlg.BearbeiterLEdit->setText("Meier");

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* code;
        TModalResult result;
    };
    // Each case types code, runs act and expects result: the typed "ab12" against the expected
    // "Ab12" yields Abort rather than Ok, Escape also gives Abort, and Abbruch gives Cancel.
    const Case cases[] = {
        {"Enter on Abbruch cancels", [&] { QTest::keyClick(dlg.AbbruchBtn, Qt::Key_Return); }, "Ab12",
         TModalResult::Cancel},
        {"Enter in a field presses the default button, Abbruch",
         [&] {
             dlg.BearbeiterLEdit->setFocus();
             // Key_Enter in a line edit goes to the default button, Abbruch here, so the result is
             // Cancel even though Ok was never focused.
             QTest::keyClick(dlg.BearbeiterLEdit, Qt::Key_Enter);
         },
         "Ab12", TModalResult::Cancel},
        {"Enter on Ok runs the Ok check",
         [&] {
             dlg.OkBtn->setFocus();
             QTest::keyClick(dlg.OkBtn, Qt::Key_Return);
         },
         "Ab12", TModalResult::Ok},
        {"Enter on Ok with a wrong code",
         [&] {
             dlg.OkBtn->setFocus();
             QTest::keyClick(dlg.OkBtn, Qt::Key_Return);
         },
         "ab12", TModalResult::Abort},
        {"Escape", [&] { QTest::keyClick(dlg.BerechtigungLEdit, Qt::Key_Escape); }, "Ab12",
         TModalResult::Abort},
        {"Abbruch", [&] { QTest::mouseClick(dlg.AbbruchBtn, Qt::LeftButton); }, "Ab12", TModalResult::Cancel},
        {"Ok", [&] { QTest::mouseClick(dlg.OkBtn, Qt::LeftButton); }, "Ab12", TModalResult::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.BerechtigungLEdit->setText(c.code);
        dlg.BearbeiterLEdit->setText("Meier");
        // Resetting the result to 0 keeps an earlier case's result from passing this case's check;
        // each action must set the result afresh.
        dlg.setResult(0);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        // Checked at every reopening, so the focus must return to Abbruch each time the dialog is
        // shown, not stay where the previous case left it.
        EXPECT_EQ(dlg.focusWidget(), dlg.AbbruchBtn) << "Abbruch has the focus when the dialog opens";
        c.act();
        EXPECT_EQ(dlg.result(), static_cast<int>(c.result));
        EXPECT_FALSE(dlg.isVisible());
    }

    // Modally: the dialog opens empty every time, names the counter, and the answer carries
    // both texts typed; nothing of them stays for the next zeroing.
    int named = 0;
    // Counting the calls shows whether Execute asks for the counter line at every opening.
    dlg.CounterText = [&] {
        ++named;
        return QStringLiteral("Wagen 12345 \u00B7 Seriennummer 2010-0001");
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The fields are filled before Execute so that the values read inside the timer prove
        // Execute empties them on opening.
        dlg.BerechtigungLEdit->setText("Ab12");  // as left by anything before
        dlg.BearbeiterLEdit->setText("Meier");
        QString codeAtOpen = "-", nameAtOpen = "-", counterAtOpen;
        // Execute blocks until the dialog closes, so this zero-delay timer runs while the dialog
        // is open: it reads the fields at opening, types the answer and presses Ok. It must be
        // armed before Execute, because nothing after that call runs until the dialog has closed.
        QTimer::singleShot(0, [&] {
            codeAtOpen = dlg.BerechtigungLEdit->text();
            nameAtOpen = dlg.BearbeiterLEdit->text();
            counterAtOpen = dlg.CounterLabel->text();
            QTest::keyClicks(dlg.BerechtigungLEdit, "Ab12");
            QTest::keyClicks(dlg.BearbeiterLEdit, "Meier");
            dlg.OkBtn->setFocus();
            QTest::keyClick(dlg.OkBtn, Qt::Key_Return);
        });
        // The expected code is passed in directly; the answer returns the result together with the
        // code and the name as typed.
        const TNullstellungAnswer a = dlg.Execute("Ab12");
        EXPECT_EQ(codeAtOpen, "") << "the code of the last zeroing is gone";
        EXPECT_EQ(nameAtOpen, "");
        EXPECT_EQ(counterAtOpen, QStringLiteral("Wagen 12345 \u00B7 Seriennummer 2010-0001"));
        EXPECT_EQ(a.result, TModalResult::Ok);
        EXPECT_EQ(a.code, "Ab12");
        EXPECT_EQ(a.name, "Meier");
        // After Execute returns, the code field is already empty, so the typed code does not stay
        // in the hidden dialog.
        EXPECT_EQ(dlg.BerechtigungLEdit->text(), "") << "no code waits in the closed dialog";
    }
    EXPECT_EQ(named, 2) << "the counter is named anew at every opening";
    // Difference of the two frame centres; a Manhattan length of up to 2 leaves room for rounding
    // when the sizes differ by an odd number of pixels.
    const QPoint centre = dlg.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(centre.manhattanLength(), 2) << "centred on its owner";
}

TEST(NullstellungForm, ClickIntoAFieldOpensTheKeyboard)
{
    TNullstellungForm dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    std::vector<TNullstellungKeyboardRequest> requests;
    QString typed;
    // The lambda records each keyboard request and returns typed, which the dialog then writes
    // into the clicked field.
    dlg.OpenKeyboard = [&](const TNullstellungKeyboardRequest& r) {
        requests.push_back(r);
        return typed;
    };

    typed = "Zz99";
    QTest::mouseClick(dlg.BerechtigungLEdit, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].title, "Zugangscode - Nullstellung");
    EXPECT_TRUE(requests[0].masked);
    // Even for a click in the code field, the expected position uses the name field's y: the
    // dialog's left edge, 48 pixels below that field's offset inside the dialog.
    EXPECT_EQ(requests[0].topLeft, QPoint(dlg.x(), dlg.y() + dlg.BearbeiterLEdit->y() + 48));
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "Zz99");

    // An empty return counts as cancelled, and the field is then emptied instead of keeping
    // "Zz99".
    typed = "";  // cancelled
    QTest::mouseClick(dlg.BerechtigungLEdit, Qt::LeftButton);
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "") << "a cancelled keyboard empties the field";

    typed = "Meier";
    QTest::mouseClick(dlg.BearbeiterLEdit, Qt::LeftButton);
    // The cancelled click still made a request, so the name click is the third one, index 2.
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[2].title, "Bearbeiter - Nullstellung");
    EXPECT_FALSE(requests[2].masked);
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "Meier");

    // Longer than the field: refused with a message, never cut.
    typed = "Mustermann";
    // Armed before the click because the message box's exec() would otherwise block mouseClick;
    // the closer records the box's text and closes it. The field stays empty rather than holding
    // the cut "Musterma".
    TModalCloser closer;
    QTest::mouseClick(dlg.BearbeiterLEdit, Qt::LeftButton);
    EXPECT_EQ(closer.text, QString::fromUtf8("Der Name des Bearbeiters darf höchstens 8 Zeichen lang sein.\n"
                                             "Die Eingabe wurde nicht übernommen."));
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "");
}

// Runs the main window's two buttons without any counter: writing ends in the no-adapter message,
// and zeroing hands the preset's code to the injected dialog.
TEST(NullstellungForm, MainWindowButtonsRunTheWorkflows)
{
    TTempDir root("odoline-guizero");
    TPlatformConfig noPorts;
    // PortDir points at an empty temporary folder, so no adapter is found and Serial1 stays
    // disconnected.
    noPorts.PortDir = root.Folder();  // no adapter anywhere
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = (root / "export").string() + "/";
    TPresetStore store;
    // ZUGANGSCODE=Ab12 is the code that the zeroing button must pass to the dialog.
    store.PresetText.Lines = {"COMPORT=7", "MASTER=1", "ZUGANGSCODE=Ab12"};

    // RecordingDialog returns a default answer, so the test observes only the code passed in.
    struct RecordingDialog : INullstellungDialog {
        std::vector<std::string> codes;
        TNullstellungAnswer Execute(const std::string& zugangscode) override
        {
            codes.push_back(zugangscode);
            return {};
        }
    } dialog;
    {
        // The form holds a pointer to dialog, so the inner scope ends the form's life while dialog
        // still exists.
        TMainForm form(store, folders, noPorts);
        form.SetNullstellungDialog(&dialog);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        // Keeps processing events for up to 5000 ms until the core reports that it is activated.
        QTRY_VERIFY_WITH_TIMEOUT(form.Core().Activated(), 5000);
        form.ApplyPreset();
        ASSERT_FALSE(form.Core().Counter.Serial1.Connected());

        auto* schreiben = qobject_cast<QToolButton*>(form.WidgetOf("SchreibenBtn"));
        ASSERT_NE(schreiben, nullptr);
        ASSERT_TRUE(schreiben->isEnabled());
        // Armed before the click, since the no-adapter message box would block the click until it
        // is closed.
        TModalCloser closer;
        QTest::mouseClick(schreiben, Qt::LeftButton);
        EXPECT_EQ(closer.text, MessageText(NoAdapterMessage));

        auto* nullBtn = form.WidgetOf("NullBtn");
        ASSERT_NE(nullBtn, nullptr);
        QTest::mouseClick(nullBtn, Qt::LeftButton);
        // Exactly one call is expected, carrying the preset's code.
        EXPECT_EQ(dialog.codes, std::vector<std::string>{"Ab12"});
    }
}

// The dialog as the program opens it from the main window, against a counter: after a read
// it names that counter; Enter on "Abbruch" sends nothing; reopened after a zeroing it is empty,
// and one Enter then zeroes nothing.
TEST(NullstellungForm, EnterOnAbbruchSendsNothingAndAReopenedDialogIsEmpty)
{
    // The simulator serves the "sample" wagon file; sim.Config() points the form at it, and the
    // preset's COMPORT names the simulator's port.
    CounterSim sim(WagonFile("sample"));
    TTempDir root("odoline-guizero-sim");
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = root.SubFolder("export");
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=" + std::to_string(sim.Port()), "MASTER=1", "ZUGANGSCODE=1436"};
    TMainForm form(store, folders, sim.Config(), std::make_unique<TAnsweringEnvironment>());
    TNullstellungForm dlg(&form);
    // The counter line is built from the form's core at each opening, so the dialog names whatever
    // counter was last read.
    dlg.CounterText = [&form] { return QString::fromStdString(ZeroingCounterText(form.Core())); };
    form.SetNullstellungDialog(&dlg);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(form.Core().Activated(), 5000);
    ASSERT_TRUE(form.Core().Counter.Serial1.Connected());
    // The read fills the wagon and serial number on the core's record screen; the expected counter
    // line is assembled from both.
    form.DatenLesenClick();
    const std::string wagon = form.Core().Record.Screen.WagenEdit.Text();
    const std::string serial = form.Core().Record.Screen.SerienNrText.Text();
    ASSERT_FALSE(serial.empty());

    // Filled in, then Enter with the focus on "Abbruch".
    QString named;
    // Waits until the dialog is visible, stores its counter line, types code and name, and presses
    // Return on the given button. It runs from a zero-delay timer because NullBtnClick blocks
    // while the dialog is open.
    auto fillAndPress = [&](QWidget* focus) {
        QTRY_VERIFY(dlg.isVisible());
        named = dlg.CounterLabel->text();
        QTest::keyClicks(dlg.BerechtigungLEdit, "1436");
        QTest::keyClicks(dlg.BearbeiterLEdit, "Meier");
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
    };
    QTimer::singleShot(0, [&] { fillAndPress(dlg.AbbruchBtn); });
    form.NullBtnClick();
    EXPECT_EQ(named, QString::fromStdString("Wagen " + wagon + " · Seriennummer " + serial));
    sim.Sync();
    EXPECT_EQ(sim.RequestCount("0015"), 0) << "no zeroing command";
    EXPECT_EQ(sim.RequestCount("000C"), 0) << "no handshake: nothing written";

    // Confirmed with Ok: zeroed once.
    QTimer::singleShot(0, [&] { fillAndPress(dlg.OkBtn); });
    form.NullBtnClick();
    sim.Sync();
    ASSERT_EQ(sim.RequestCount("0015"), 1);
    EXPECT_LT(sim.ReadState().value("logbook", nlohmann::json::array()).size(), 365U) << "zeroed";

    // Reopened: empty, and the Enter that follows at once zeroes nothing.
    QString codeAtOpen = "-", nameAtOpen = "-";
    // The third opening stores the fields and presses Return on whatever widget has the focus, so
    // the test follows the dialog's own choice of focus on opening.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(dlg.isVisible());
        codeAtOpen = dlg.BerechtigungLEdit->text();
        nameAtOpen = dlg.BearbeiterLEdit->text();
        QTest::keyClick(dlg.focusWidget(), Qt::Key_Return);
    });
    form.NullBtnClick();
    EXPECT_EQ(codeAtOpen, "");
    EXPECT_EQ(nameAtOpen, "");
    sim.Sync();
    EXPECT_EQ(sim.RequestCount("0015"), 1) << "the second Enter did not zero the counter again";
}
