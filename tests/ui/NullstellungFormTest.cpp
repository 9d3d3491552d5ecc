// The zeroing dialog as a window: layout, keys, the masked code, the keyboard hook; and the
// main window's write and zeroing buttons reaching their workflows.
#include "NullstellungForm.h"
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

TEST(NullstellungForm, LayoutAsDesigned)
{
    TNullstellungForm dlg;
    EXPECT_EQ(dlg.windowTitle(), "Nullstellung");
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(dlg.size(), QSize(457, 182));
    EXPECT_EQ(dlg.font().family(), "Tahoma");
    EXPECT_EQ(dlg.font().pixelSize(), 16);

    EXPECT_EQ(dlg.Label1->geometry(), QRect(0, 0, 457, 49));
    EXPECT_EQ(dlg.Label1->text(), QString::fromUtf8("Hinweis: Durch eine Nullstellung wird der Zählerstand "
                                                    "gelöscht! (Kilometerstand, Laufzeit und Fahrtenbuch)."));
    EXPECT_EQ(dlg.Label1->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(dlg.Label1->wordWrap());
    EXPECT_EQ(dlg.Label1->palette().color(QPalette::WindowText), QColor(Qt::red));

    struct Field {
        QLineEdit* edit;
        QLabel* label;
        int left, maxLength;
        const char* caption;
    };
    for (const Field& f : {Field{dlg.BerechtigungLEdit, dlg.BerechtigungLabel, 8, 4, "Zugangscode"},
                           Field{dlg.BearbeiterLEdit, dlg.BearbeiterLabel, 152, 8, "Bearbeiter"}}) {
        EXPECT_EQ(f.edit->pos(), QPoint(f.left, 88)) << f.caption;
        EXPECT_EQ(f.edit->width(), 121);
        EXPECT_EQ(f.edit->maxLength(), f.maxLength);
        EXPECT_EQ(f.label->text(), f.caption);
        EXPECT_EQ(f.label->x(), f.left);
        EXPECT_LE(f.label->geometry().bottom(), 88) << "the label stands above its field";
    }
    EXPECT_EQ(dlg.OkBtn->text(), "Ok");
    EXPECT_EQ(dlg.OkBtn->geometry(), QRect(387, 145, 62, 25));
    EXPECT_EQ(dlg.AbbruchBtn->text(), "Abbruch");
    EXPECT_EQ(dlg.AbbruchBtn->geometry(), QRect(8, 145, 121, 25));

    // Tab order: Abbruch, code, name, Ok.
    auto nextTabStop = [](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextTabStop(dlg.AbbruchBtn), dlg.BerechtigungLEdit);
    EXPECT_EQ(nextTabStop(dlg.BerechtigungLEdit), dlg.BearbeiterLEdit);
    EXPECT_EQ(nextTabStop(dlg.BearbeiterLEdit), dlg.OkBtn);
    EXPECT_EQ(nextTabStop(dlg.OkBtn), dlg.AbbruchBtn);

    // The code shows as stars; typing stops at the limits.
    QTest::keyClicks(dlg.BerechtigungLEdit, "Ab12x");
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "Ab12");
    EXPECT_EQ(dlg.BerechtigungLEdit->displayText(), "****");
    QTest::keyClicks(dlg.BearbeiterLEdit, "Mustermann");
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "Musterma");
    EXPECT_EQ(dlg.BearbeiterLEdit->displayText(), "Musterma");

    if (const char* shots = std::getenv("ODOLINE_SCREENSHOT_DIR")) {
        dlg.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.grab().save(QString::fromStdString(std::string(shots) + "/nullstellung.png"));
    }
}

TEST(NullstellungForm, KeysAndButtons)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    TNullstellungForm dlg(&owner);
    dlg.Zugangscode = "Ab12";
    dlg.BerechtigungLEdit->setText("Ab12");
    dlg.BearbeiterLEdit->setText("Meier");

    struct Case {
        const char* name;
        std::function<void()> act;
        const char* code;
        TModalResult result;
    };
    const Case cases[] = {
        {"Enter on Abbruch runs the Ok check", [&] { QTest::keyClick(dlg.AbbruchBtn, Qt::Key_Return); },
         "Ab12", TModalResult::Ok},
        {"Enter with a wrong code", [&] { QTest::keyClick(dlg.BearbeiterLEdit, Qt::Key_Enter); }, "ab12",
         TModalResult::Abort},
        {"Escape", [&] { QTest::keyClick(dlg.BerechtigungLEdit, Qt::Key_Escape); }, "Ab12",
         TModalResult::Abort},
        {"Abbruch", [&] { QTest::mouseClick(dlg.AbbruchBtn, Qt::LeftButton); }, "Ab12", TModalResult::Cancel},
        {"Ok", [&] { QTest::mouseClick(dlg.OkBtn, Qt::LeftButton); }, "Ab12", TModalResult::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.BerechtigungLEdit->setText(c.code);
        dlg.setResult(0);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        EXPECT_EQ(dlg.focusWidget(), dlg.AbbruchBtn) << "Abbruch has the focus when the dialog opens";
        c.act();
        EXPECT_EQ(dlg.result(), static_cast<int>(c.result));
        EXPECT_FALSE(dlg.isVisible());
    }

    // Modally: the answer carries both texts, and they stay for the next zeroing.
    for (int round = 0; round < 2; ++round) {
        QTimer::singleShot(0, [&] { QTest::keyClick(dlg.AbbruchBtn, Qt::Key_Return); });
        const TNullstellungAnswer a = dlg.Execute("Ab12");
        EXPECT_EQ(a.result, TModalResult::Ok);
        EXPECT_EQ(a.code, "Ab12");
        EXPECT_EQ(a.name, "Meier");
    }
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
    dlg.OpenKeyboard = [&](const TNullstellungKeyboardRequest& r) {
        requests.push_back(r);
        return typed;
    };

    typed = "Zz99";
    QTest::mouseClick(dlg.BerechtigungLEdit, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].title, "Zugangscode - Nullstellung");
    EXPECT_TRUE(requests[0].masked);
    EXPECT_EQ(requests[0].topLeft, QPoint(dlg.x(), dlg.y() + 88 + 48));
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "Zz99");

    typed = "";  // cancelled
    QTest::mouseClick(dlg.BerechtigungLEdit, Qt::LeftButton);
    EXPECT_EQ(dlg.BerechtigungLEdit->text(), "") << "a cancelled keyboard empties the field";

    typed = "Meier";
    QTest::mouseClick(dlg.BearbeiterLEdit, Qt::LeftButton);
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests[2].title, "Bearbeiter - Nullstellung");
    EXPECT_FALSE(requests[2].masked);
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "Meier");

    // Longer than the field: refused with a message, never cut.
    typed = "Mustermann";
    TModalCloser closer;
    QTest::mouseClick(dlg.BearbeiterLEdit, Qt::LeftButton);
    EXPECT_EQ(closer.text, QString::fromUtf8("Der Name des Bearbeiters darf höchstens 8 Zeichen lang sein.\n"
                                             "Die Eingabe wurde nicht übernommen."));
    EXPECT_EQ(dlg.BearbeiterLEdit->text(), "");
}

TEST(NullstellungForm, MainWindowButtonsRunTheWorkflows)
{
    TTempDir root("odoline-guizero");
    TPlatformConfig noPorts;
    noPorts.PortDir = root.Folder();  // no adapter anywhere
    TDataFolders folders;
    folders.UserDataDir = root.SubFolder("data");
    folders.ExportDir = (root / "export").string() + "/";
    TPresetStore store;
    store.PresetText.Lines = {"COMPORT=7", "MASTER=1", "ZUGANGSCODE=Ab12"};

    struct RecordingDialog : INullstellungDialog {
        std::vector<std::string> codes;
        TNullstellungAnswer Execute(const std::string& zugangscode) override
        {
            codes.push_back(zugangscode);
            return {};
        }
    } dialog;
    {
        TMainForm form(store, folders, noPorts);
        form.SetNullstellungDialog(&dialog);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(form.Core().Activated(), 5000);
        form.ApplyPreset();
        ASSERT_FALSE(form.Core().Counter.Serial1.Connected());

        auto* schreiben = qobject_cast<QToolButton*>(form.WidgetOf("SchreibenBtn"));
        ASSERT_NE(schreiben, nullptr);
        ASSERT_TRUE(schreiben->isEnabled());
        TModalCloser closer;
        QTest::mouseClick(schreiben, Qt::LeftButton);
        EXPECT_EQ(closer.text, QString::fromUtf8(NoAdapterMessage));

        auto* nullBtn = form.WidgetOf("NullBtn");
        ASSERT_NE(nullBtn, nullptr);
        QTest::mouseClick(nullBtn, Qt::LeftButton);
        EXPECT_EQ(dialog.codes, std::vector<std::string>{"Ab12"});
    }
}
