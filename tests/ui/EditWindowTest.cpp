// The record's editing rules on the real window: key filters, change marking, date pickers
// and the on-screen keyboard on field entry.
#include "MainForm.h"
#include "ReadWorkflow.h"
#include "TastaturForm.h"
#include "WindowFixture.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace odoline;

namespace {

class EditWindowTest : public odoline::test::WindowFixture {
protected:
    void TearDown() override
    {
        kb.reset();
        WindowFixture::TearDown();
    }
    // handOver: the window is given the keyboard, as start-up does.
    void Open(bool bildTasten, bool handOver = true)
    {
        WritePreset({"MASTER=1", bildTasten ? "BILDTASTEN=JA" : "BILDTASTEN=NEIN"});
        ShowForm();
        kb = std::make_unique<TTastaturForm>(folders.UserDataDir, form.get());
        if (handOver)
            form->SetKeyboard(kb.get());
        ASSERT_EQ(form->Core().Context.ShowBildTasten, bildTasten);
        form->Core().Record.IsGeandert = false;
    }
    // Runs user once the keyboard is open (from inside its modal loop); returns whether it
    // opened within the time.
    bool WhenKeyboardOpens(const std::function<void()>& user)
    {
        bool opened = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!kb->isVisible())
                return;
            poll.stop();
            opened = true;
            user();
            if (kb->isVisible())
                kb->reject();
        });
        poll.start();
        const bool ok = QTest::qWaitFor([&] { return opened; }, 5000);
        poll.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !kb->isVisible(); }, 5000));
        return ok;
    }
    // Lets the window handle what a click left queued; no keyboard may open meanwhile.
    void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_FALSE(kb->isVisible());
    }
    std::unique_ptr<TTastaturForm> kb;
};

}  // namespace

TEST_F(EditWindowTest, TypedCharactersPassTheFieldFilters)
{
    Open(false);
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {"RadsatzEdit2", "a", "A"},
        {"RadsatzEdit5", "ab/1-", "AB/1-"},
        {"WagenEdit", "a", "a"},
        {"WagenEdit", "3/8 .-", "38 .-"},
        {"BesitzerEdit", "DB/AG", "DB/AG"},
        {"BesitzerEdit", "a_b+c", "abc"},
        {"RadsRevEdit1", " -12 0", "-120"},
        {"RadEdit", " -9a1", "91"},
    };
    for (const Case& c : cases) {
        auto* e = W<QLineEdit>(c.field);
        e->clear();
        form->Screen().Find(c.field)->SetText("");
        e->setFocus();
        QTest::keyClicks(e, c.typed);
        EXPECT_EQ(e->text().toStdString(), c.shown) << c.field << " <- " << c.typed;
        EXPECT_EQ(form->Screen().Find(c.field)->Text(), c.shown) << c.field;
    }

    // Ctrl+V and Ctrl+C pass the window's filter, then every field filter drops them.
    QGuiApplication::clipboard()->setText("W12");
    for (const TControl* c : form->Screen().Controls()) {
        if (!IsRecordEdit(form->Screen(), *c))
            continue;
        auto* e = W<QLineEdit>(c->Name().c_str());
        e->setText("");
        e->setFocus();
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(e->text(), "") << c->Name();
    }
    // A lower-case letter typed through an input method becomes a capital too.
    auto* rad = W<QLineEdit>("RadsatzEdit1");
    rad->setText("");
    rad->setFocus();
    QInputMethodEvent im;
    im.setCommitString("x_y");
    QCoreApplication::sendEvent(rad, &im);
    EXPECT_EQ(rad->text(), "XY");
}

TEST_F(EditWindowTest, AWagonNumberWhoseCheckDigitDoesNotFitGetsAHintNotARefusal)
{
    Open(false);
    auto* edit = W<QLineEdit>("WagenEdit");
    auto* hint = form->findChild<QLabel*>("WagenPruefzifferHinweis");
    ASSERT_NE(hint, nullptr);
    const struct {
        const char* typed;
        const char* hint;  // empty: none shown
    } cases[] = {
        {"338047952183", ""},
        {"338047952184", "Prüfziffer passt nicht (erwartet: 3)"},
        {"3380 4795 218-4", "Prüfziffer passt nicht (erwartet: 3)"},  // the field takes 15 characters
        {"33804795218", ""},                                          // not yet 12 digits
        {"W 12", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        edit->clear();
        edit->setFocus();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.typed)) << "the field takes it";
        EXPECT_EQ(hint->isVisible(), *c.hint != '\0');
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.hint));
    }
    // A number the program puts into the field (a read) is checked as well.
    form->Screen().WagenEdit.SetText("338047952193");
    QCoreApplication::processEvents();
    EXPECT_TRUE(hint->isVisible());
}

TEST_F(EditWindowTest, PastedAndDroppedTextPassesTheTypingRule)
{
    Open(false);
    auto& s = form->Screen();
    struct Case {
        const char* field;
        const char* before;
        const char* arriving;
        const char* shown;
    };
    const Case cases[] = {
        {"WagenEdit", "", "äö/ß", ""},  // nothing of it can be typed there: refused
        {"WagenEdit", "338", "äö/ß", "338"},
        {"WagenEdit", "", "31 80-49.5a", "31 80-49.5a"},
        {"RadsatzEdit2", "", "rs 22", "RS 22"},
        {"RadsatzEdit2", "AB", "c_d/é1", "ABCD/1"},
        {"BesitzerEdit", "", "DB\tAG/ä", "DBAG/"},
        {"RadsRevEdit1", "", " 12a-3 ", "12-3"},
        {"RadEdit", "", "9x05", "905"},
        {"WagenEdit", "1234567890", "abcdefghij", "1234567890abcde"},  // typing limit 15
        {"WerkstattILCombo", "", "Wä1\n", "W1"},                       // the window's own filter only
    };
    for (const bool drop : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.field) + " <- " + c.arriving + (drop ? " (dropped)" : " (pasted)"));
            TControl& model = *s.Find(c.field);
            model.SetText(c.before);
            auto* combo = qobject_cast<QComboBox*>(form->WidgetOf(c.field));
            QLineEdit* line = combo ? combo->lineEdit() : W<QLineEdit>(c.field);
            form->Core().Record.IsGeandert = false;
            line->setFocus();
            line->end(false);
            const QString arriving = QString::fromUtf8(c.arriving);
            if (drop) {
                QMimeData mime;
                mime.setText(arriving);
                const QPoint at(line->width() - 4, line->height() / 2);  // behind the text
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(line, &enter);
                QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(line, &dropped);
            } else {
                QGuiApplication::clipboard()->setText(arriving);
                ASSERT_EQ(QGuiApplication::clipboard()->text(), arriving) << "no clipboard on this platform";
                line->paste();  // as the context menu's "Einfügen" does
            }
            EXPECT_EQ(line->text().toStdString(), c.shown);
            EXPECT_EQ(model.Text(), c.shown);
            if (!combo) {
                EXPECT_EQ(form->Core().Record.IsGeandert, std::string(c.shown) != c.before);
            }
        }
    }

    // A text the program puts there (a read) is shown as it is.
    s.RadsatzEdit1.SetText("ab-ä");
    EXPECT_EQ(W<QLineEdit>("RadsatzEdit1")->text(), QString::fromUtf8("ab-ä"));
    auto* rad = W<QLineEdit>("RadsatzEdit1");
    rad->setFocus();
    rad->end(false);
    QTest::keyClicks(rad, "c");
    EXPECT_EQ(s.RadsatzEdit1.Text(), "ab-äC");
}

TEST_F(EditWindowTest, TypedDigitsSetAPickersDate)
{
    Open(false);
    auto& s = form->Screen();
    auto* picker = W<QDateTimeEdit>("LetzteIS1DTP");
    QLineEdit* line = picker->findChild<QLineEdit*>();
    auto day = [](int y, int m, int d) { return *TryDayNumber(y, m, d); };

    // Clicked behind the date, where the caret lands after the year.
    s.LetzteIS1DTP.SetColor(ColourOk);
    W<QGroupBox>("WartungGroupBox")->setFocus();
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 3, line->height() / 2));
    ASSERT_TRUE(picker->hasFocus());
    QTest::keyClicks(picker, "01012024");
    EXPECT_EQ(line->text(), " 01.01.2024");
    EXPECT_EQ(DayNumberOf(s.LetzteIS1DTP.DateTime()), day(2024, 1, 1));
    EXPECT_EQ(s.LetzteIS1DTP.Color(), ColourNeutral);

    // Dashes of an empty date stand there; entered by Tab; typed with dots.
    ShowDeviceValue(form->Core().Context, true, "01.01.60", s.LetzteIS1DTP);
    ASSERT_EQ(line->text(), "  --.--.--");
    W<QGroupBox>("WartungGroupBox")->setFocus();
    picker->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(picker, "15.3.2021");
    EXPECT_EQ(line->text(), " 15.03.2021");
    EXPECT_EQ(DayNumberOf(s.LetzteIS1DTP.DateTime()), day(2021, 3, 15));

    // The caret moved by key to the year: digits there change the year only.
    QTest::keyClick(picker, Qt::Key_End);
    QTest::keyClicks(picker, "2019");
    EXPECT_EQ(line->text(), " 15.03.2019");
    EXPECT_EQ(DayNumberOf(s.LetzteIS1DTP.DateTime()), day(2019, 3, 15));
}

TEST_F(EditWindowTest, KeyboardOffClickChangesNothingTypingMarksTheField)
{
    Open(false);
    auto& s = form->Screen();
    s.WagenEdit.SetColor(ColourOk);
    form->Core().Record.IsGeandert = false;
    auto* wagen = W<QLineEdit>("WagenEdit");
    QTest::mouseClick(wagen, Qt::LeftButton);
    QTest::mouseClick(W<QComboBox>("WerkstattILCombo")->lineEdit(), Qt::LeftButton);
    Settle();
    EXPECT_FALSE(form->Core().Record.IsGeandert);
    EXPECT_EQ(s.WagenEdit.Color(), ColourOk);

    wagen->setFocus();
    QTest::keyClicks(wagen, "7");
    EXPECT_TRUE(form->Core().Record.IsGeandert);
    EXPECT_EQ(s.WagenEdit.Color(), ColourNeutral);
    EXPECT_EQ(wagen->palette().color(QPalette::Base), QColor(240, 240, 240));

    // The IL workshop marks the record; the IS1 one does not.
    form->Core().Record.IsGeandert = false;
    auto* is1 = W<QComboBox>("WerkstattIS1Combo");
    is1->setFocus();
    QTest::keyClicks(is1->lineEdit(), "R1");
    EXPECT_FALSE(form->Core().Record.IsGeandert);
    auto* il = W<QComboBox>("WerkstattILCombo");
    il->setFocus();
    QTest::keyClicks(il->lineEdit(), "R1");
    EXPECT_TRUE(form->Core().Record.IsGeandert);
    EXPECT_EQ(s.WerkstattILCombo.Text(), "-R1");
}

TEST_F(EditWindowTest, PickingTheFirstDayShowsDashes)
{
    Open(false);
    auto& s = form->Screen();
    auto* picker = W<QDateTimeEdit>("LetzteILDTP");
    EXPECT_EQ(picker->minimumDate(), QDate(1960, 1, 1));
    EXPECT_EQ(picker->maximumDate(), QDate(2059, 12, 31));
    EXPECT_EQ(picker->toolTip(), "1.1.1960 -> --.--.--");

    // Picked from the calendar as a user does.
    auto pick = [&](QDate d) {
        QCalendarWidget* cal = picker->calendarWidget();
        cal->setSelectedDate(d);
        emit cal->clicked(d);
    };
    s.LetzteILDTP.SetColor(ColourOk);
    pick(QDate(1960, 1, 1));
    EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), "  --.--.----");
    EXPECT_EQ(s.LetzteILDTP.Color(), ColourNeutral);
    EXPECT_TRUE(form->Core().Record.IsGeandert);
    pick(QDate(2024, 3, 15));
    EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), " 15.03.2024");
    EXPECT_EQ(DayNumberOf(s.LetzteILDTP.DateTime()), 45366);

    // Typed digit by digit: each change reaches the model without throwing the caret back.
    picker->setFocus();
    picker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(picker, "17081999");
    EXPECT_EQ(picker->findChild<QLineEdit*>()->text(), " 17.08.1999");
    EXPECT_EQ(DayNumberOf(s.LetzteILDTP.DateTime()), *TryDayNumber(1999, 8, 17));

    // A read that puts the empty date there shows the short dashes and stays green.
    form->Core().Record.IsGeandert = false;
    ShowDeviceValue(form->Core().Context, true, "01.01.60", s.LetzteIS1DTP);
    EXPECT_EQ(W<QDateTimeEdit>("LetzteIS1DTP")->findChild<QLineEdit*>()->text(), "  --.--.--");
    EXPECT_EQ(s.LetzteIS1DTP.Color(), ColourOk);
    EXPECT_FALSE(form->Core().Record.IsGeandert);
}

TEST_F(EditWindowTest, DiameterKeyboardOnClickEscapeKeepsTheValue)
{
    Open(true);
    auto& s = form->Screen();
    ShowDeviceValue(form->Core().Context, true, "905", s.RadEdit);  // as a read shows it
    form->Core().Record.IsGeandert = false;
    auto* rad = W<QLineEdit>("RadEdit");
    QTest::mouseClick(rad, Qt::LeftButton);
    EXPECT_TRUE(WhenKeyboardOpens([&] {
        EXPECT_EQ(kb->windowTitle(), "Kontrollwerte - Raddurchmesser ( 700..1000 mm )");
        EXPECT_EQ(kb->EntryText(), "905");
        EXPECT_EQ(kb->MaxLength(), 4);
        for (QToolButton* b : kb->CharacterKeyButtons())
            EXPECT_EQ(b->isEnabled(), b->text().at(0).isDigit()) << b->text().toStdString();
        QTest::keyClick(kb->AusgabeCombo()->lineEdit(), Qt::Key_Escape);
    }));
    EXPECT_EQ(s.RadEdit.Text(), "905");
    EXPECT_EQ(s.RadEdit.Color(), ColourOk);
    EXPECT_TRUE(form->Core().Record.IsGeandert);
    EXPECT_EQ(form->focusWidget(), W<QGroupBox>("WartungGroupBox"));
    Settle();  // coming back to the window opens nothing again
}

TEST_F(EditWindowTest, KeyboardResultGoesIntoTheField)
{
    Open(true);
    auto& s = form->Screen();
    s.RadsatzEdit3.SetColor(ColourOk);
    form->Core().Record.IsGeandert = false;
    QTest::mouseClick(W<QLineEdit>("RadsatzEdit3"), Qt::LeftButton);
    EXPECT_TRUE(WhenKeyboardOpens([&] {
        EXPECT_EQ(kb->windowTitle(), "Wartungsdaten - Radsatznummer");
        EXPECT_EQ(kb->MaxLength(), 16);
        // Below the field, left as the field sits in its group, inside the main window.
        const QRect k = kb->frameGeometry();
        const QRect m = form->frameGeometry();
        EXPECT_LE(k.x() + k.width(), m.x() + m.width());
        EXPECT_GT(k.y(), W<QLineEdit>("RadsatzEdit3")->mapToGlobal(QPoint(0, 0)).y());
        for (char16_t c : u"R7/b")
            if (c)
                QTest::mouseClick(kb->CharacterKey(c), Qt::LeftButton);
        QTest::keyClick(kb->AusgabeCombo()->lineEdit(), Qt::Key_Return);
    }));
    // The keyboard's text passes the field's typing rule: capitals in a wheelset number.
    EXPECT_EQ(s.RadsatzEdit3.Text(), "R7/B");
    EXPECT_EQ(W<QLineEdit>("RadsatzEdit3")->text(), "R7/B");
    EXPECT_EQ(s.RadsatzEdit3.Color(), ColourNeutral);
    EXPECT_TRUE(form->Core().Record.IsGeandert);
    EXPECT_TRUE(std::filesystem::exists(folders.UserDataDir + "16.txt"));

    // Entering the same field again opens the keyboard again.
    form->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(form->isActiveWindow(), 5000);
    Settle();
    QTest::mouseClick(W<QLineEdit>("RadsatzEdit3"), Qt::LeftButton);
    EXPECT_TRUE(WhenKeyboardOpens([&] {
        EXPECT_EQ(kb->EntryText(), "R7/B");
        EXPECT_EQ(kb->AusgabeCombo()->itemText(0), "R7/B");
        // The physical keyboard types anything into the keyboard's entry line.
        kb->AusgabeCombo()->lineEdit()->setText(QString::fromUtf8("rs 22ä"));
        QTest::keyClick(kb->AusgabeCombo()->lineEdit(), Qt::Key_Return);
    }));
    EXPECT_EQ(s.RadsatzEdit3.Text(), "RS 22");
    EXPECT_EQ(W<QLineEdit>("RadsatzEdit3")->text(), "RS 22");
}

TEST_F(EditWindowTest, WorkshopKeyboardOnlyForAClickIntoTheText)
{
    Open(true);
    auto& s = form->Screen();
    auto* combo = W<QComboBox>("WerkstattIS1Combo");

    // The drop-down button: the list opens, the keyboard does not.
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = true;
    opt.subControls = QStyle::SC_All;
    const QRect arrow =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, combo);
    QTest::mouseClick(combo, Qt::LeftButton, {}, arrow.center());
    Settle();
    EXPECT_TRUE(form->Core().Record.IsGeandert);  // entered all the same
    combo->hidePopup();

    // Tab into it: no keyboard either.
    W<QGroupBox>("WartungGroupBox")->setFocus();
    form->Core().Record.IsGeandert = false;
    combo->setFocus(Qt::TabFocusReason);
    Settle();
    EXPECT_TRUE(form->Core().Record.IsGeandert);

    // A click into the text part.
    W<QGroupBox>("WartungGroupBox")->setFocus();
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(WhenKeyboardOpens([&] {
        EXPECT_EQ(kb->windowTitle(), "Wartungsdaten - Werkstatt Nr. IS1");
        EXPECT_EQ(kb->MaxLength(), 6);
        EXPECT_EQ(kb->EntryText(), "-");
        EXPECT_FALSE(kb->CharacterKey(u'/')->isEnabled());
        kb->AusgabeCombo()->lineEdit()->setText("W4711");
        QTest::mouseClick(kb->EnterBtn(), Qt::LeftButton);
    }));
    EXPECT_EQ(s.WerkstattIS1Combo.Text(), "W4711");
    EXPECT_EQ(combo->currentText(), "W4711");
    EXPECT_EQ(form->focusWidget(), W<QGroupBox>("WartungGroupBox"));
}

TEST_F(EditWindowTest, WithoutItsKeyboardEnteringAFieldOpensNothing)
{
    // A keyboard the window was never given, and one given but gone before the window.
    for (const bool handOver : {false, true}) {
        SCOPED_TRACE(handOver ? "given, then gone" : "never given");
        Open(true, handOver);
        if (handOver)
            kb.reset();
        auto* rad = W<QLineEdit>("RadsatzEdit2");
        QTest::mouseClick(rad, Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(form->Core().Record.IsGeandert);  // entered all the same
        if (kb) {
            EXPECT_FALSE(kb->isVisible());
        }
        EXPECT_EQ(form->focusWidget(), rad);  // nothing took the focus away
        kb.reset();
        form.reset();
    }
}
