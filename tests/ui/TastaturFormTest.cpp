// The on-screen keyboard window, driven from inside its modal loop.
#include "TastaturForm.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace odoline;
using odoline::test::TTempDir;

namespace {

// The file is read in binary so "\r\n" line ends stay as written. A missing file reads as an empty
// string.
std::string ReadFile(const std::string& name)
{
    std::ifstream f(name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& name, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, before the keyboard
    // is opened and reads the file.
    std::ofstream(name, std::ios::binary) << bytes;
}

// A shown main window of fixed geometry is the keyboard's parent. The keyboard keeps its history
// files in the temporary folder, and its messages are collected into a list instead of being
// shown.
class TastaturFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main.setGeometry(100, 50, 500, 700);
        main.show();
        kb = std::make_unique<TTastaturForm>(dir, &main);
        kb->showMessage = [this](const QString& m) { messages << m; };
    }
    void TearDown() override { kb.reset(); }

    // Opens the keyboard and runs user inside its modal loop, as the user's clicks would.
    // Returns whether the entry was confirmed.
    bool Run(int maxLength, QString& text, const TKeySet& keys, const std::function<void()>& user,
             bool masked = false, QPoint at = QPoint(120, 80))
    {
        bool ran = false;
        // The zero-delay timer fires inside the modal loop of the Get call below. ran and user are
        // captured by reference, which holds because that call blocks until the keyboard closes.
        QTimer::singleShot(0, kb.get(), [&] {
            ran = true;
            user();
            if (kb->isVisible())
                kb->reject();  // a test that forgot to close must not hang
        });
        // Both variants take position, title, maximum length, the text in and out, and the key
        // set. masked selects the one that hides input.
        const bool ok = masked ? kb->GetModalTastenfeldMasked(at.x(), at.y(), "Titel", maxLength, text, keys)
                               : kb->GetModalTastenfeld(at.x(), at.y(), "Titel", maxLength, text, keys);
        // ran being false would mean the modal loop never delivered the timer.
        EXPECT_TRUE(ran);
        return ok;
    }
    void Click(char16_t key) { QTest::mouseClick(kb->CharacterKey(key), Qt::LeftButton); }
    QLineEdit* Line() { return kb->AusgabeCombo()->lineEdit(); }
    void Press(Qt::Key key) { QTest::keyClick(Line(), key); }

    TTempDir tmp{"odoline-kbd"};
    const std::string dir = tmp.Folder();
    QWidget main;
    std::unique_ptr<TTastaturForm> kb;
    QStringList messages;
};

}  // namespace

TEST_F(TastaturFormTest, DiameterKeySetEnablesOnlyTheDigits)
{
    QString text = "905";
    const bool ok = Run(4, text, KeySetDigits, [&] {
        EXPECT_EQ(kb->windowTitle(), "Titel");
        EXPECT_EQ(Line()->text(), "905");
        EXPECT_EQ(Line()->selectedText(), "905");  // selected, ready to be typed over
        // Each key is judged by the first character of its label: only digit keys may be enabled.
        EXPECT_EQ(kb->CharacterKeyButtons().size(), 40u);
        for (QToolButton* b : kb->CharacterKeyButtons()) {
            const QChar c = b->text().at(0);
            EXPECT_EQ(b->isEnabled(), c.isDigit()) << b->text().toStdString();
        }
        for (QToolButton* b : {kb->ShiftBtn(), kb->EnterBtn(), kb->DeleteKey()})
            EXPECT_TRUE(b->isEnabled());
        Press(Qt::Key_Escape);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "905");
}

TEST_F(TastaturFormTest, MaximumLengthHoldsForKeysAndTyping)
{
    QString text;
    const bool ok = Run(4, text, KeySetDigits, [&] {
        // u"123456" has seven elements, the last a zero; the if skips it. Of the six clicks only
        // four land, giving "1234".
        for (char16_t k : u"123456")
            if (k)
                Click(k);
        EXPECT_EQ(Line()->text(), "1234");
        QTest::keyClicks(Line(), "78");
        EXPECT_EQ(Line()->text(), "1234");
        Press(Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "1234");

    // A longer text from the counter (16 characters where 15 can be typed) stays whole.
    text = "3380479521830001";
    // The 16-character text exceeds the maximum of 15 but is shown untrimmed. A key click at its
    // end adds nothing.
    Run(15, text, KeySetNumber, [&] {
        EXPECT_EQ(Line()->text(), "3380479521830001");
        Press(Qt::Key_End);
        Click(u'7');
        EXPECT_EQ(Line()->text(), "3380479521830001");
        Press(Qt::Key_Return);
    });
    EXPECT_EQ(text, "3380479521830001");
}

TEST_F(TastaturFormTest, TypingAbcOverAbcAndXyzLeavesAbcThenXyz)
{
    WriteFile(dir + "15.txt", "ABC\r\nXYZ\r\n");
    QString text;
    const bool ok = Run(15, text, KeySetNumber, [&] {
        // The history file is named after the maximum length: 15 gives "15.txt".
        EXPECT_EQ(kb->HistoryFile().toStdString(), dir + "15.txt");
        ASSERT_EQ(kb->AusgabeCombo()->count(), 2);
        EXPECT_EQ(kb->AusgabeCombo()->itemText(0), "ABC");
        EXPECT_EQ(Line()->text(), "");
        QTest::mouseClick(kb->ShiftBtn(), Qt::LeftButton);  // down since start: release it
        Click(u'a');
        Click(u'b');
        Click(u'c');
        QTest::mouseClick(kb->EnterBtn(), Qt::LeftButton);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "abc");
    // The confirmed "abc" goes on top and "ABC", which differs only in case, is gone, so the file
    // keeps two lines.
    EXPECT_EQ(ReadFile(dir + "15.txt"), "abc\r\nXYZ\r\n");
    // No message appears while the history file can be read and written.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TastaturFormTest, CancelledKeyboardStillPutsTheStartingTextOnTop)
{
    WriteFile(dir + "6.txt", "ABC\r\nXYZ\r\n");
    QString text = "xyz";
    const bool ok = Run(6, text, KeySetNumber, [&] {
        // The starting text is first in the list from the moment the keyboard opens.
        EXPECT_EQ(kb->AusgabeCombo()->itemText(0), "xyz");
        Click(u'Q');
        Press(Qt::Key_Escape);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(text, "xyz");
    EXPECT_EQ(kb->EntryText(), "Q");  // what stood in the line when it closed
    // On cancel the starting text "xyz" goes on top, not the typed "Q". "XYZ", equal to it but for
    // case, is dropped, and "ABC" follows.
    EXPECT_EQ(ReadFile(dir + "6.txt"), "xyz\r\nABC\r\n");
}

TEST_F(TastaturFormTest, NoHistoryForLengthZeroNorForSecrets)
{
    WriteFile(dir + "4.txt", "4711\r\n");
    QString text;
    // A maximum length of 0 gives no history file name and an empty list, yet the entry still
    // works.
    Run(0, text, KeySetText, [&] {
        EXPECT_EQ(kb->AusgabeCombo()->count(), 0);
        EXPECT_TRUE(kb->HistoryFile().isEmpty());
        Click(u'Z');
        Press(Qt::Key_Return);
    });
    EXPECT_EQ(text, "Z");

    // A secret: one "*" per character on screen, nothing read from or written to 4.txt.
    QString code;
    const bool ok = Run(
        4, code, KeySetText,
        [&] {
            EXPECT_EQ(kb->AusgabeCombo()->count(), 0);
            Click(u'1');
            Click(u'2');
            QTest::keyClicks(Line(), "ab");
            EXPECT_EQ(Line()->displayText(), "****");
            EXPECT_EQ(Line()->echoMode(), QLineEdit::Password);
            Press(Qt::Key_Return);
        },
        true);
    EXPECT_TRUE(ok);
    EXPECT_EQ(code, "12ab");
    // No "0.txt" was made by the length-0 run.
    EXPECT_FALSE(std::filesystem::exists(dir + "0.txt"));
    // The masked run with length 4 left "4.txt" untouched.
    EXPECT_EQ(ReadFile(dir + "4.txt"), "4711\r\n");

    // The next plain use shows its text again.
    text = "12";
    // After a masked entry, the next plain opening shows its characters again.
    Run(4, text, KeySetDigits, [&] {
        EXPECT_EQ(Line()->displayText(), "12");
        Press(Qt::Key_Escape);
    });
}

TEST_F(TastaturFormTest, DeleteKeyAtTheEndAndAtTheStart)
{
    QString text = "AB";
    Run(0, text, KeySetText, [&] {
        Line()->setCursorPosition(2);
        // With the cursor at 2 in "AB", the delete key removes "B" and leaves the cursor at 1. At
        // 0 it removes nothing.
        QTest::mouseClick(kb->DeleteKey(), Qt::LeftButton);
        EXPECT_EQ(Line()->text(), "A");
        EXPECT_EQ(Line()->cursorPosition(), 1);
        Line()->setCursorPosition(0);
        QTest::mouseClick(kb->DeleteKey(), Qt::LeftButton);
        EXPECT_EQ(Line()->text(), "A");
        // A selection is dropped, not deleted: only the character before it goes.
        Line()->setText("XYZ");
        // setSelection(1, 2) selects "YZ", the two characters from index 1. The delete key removes
        // the "X" before the selection and keeps "YZ".
        Line()->setSelection(1, 2);
        QTest::mouseClick(kb->DeleteKey(), Qt::LeftButton);
        EXPECT_EQ(Line()->text(), "YZ");
        Press(Qt::Key_Return);
    });
    EXPECT_EQ(text, "YZ");
}

TEST_F(TastaturFormTest, KeyboardStaysInsideTheMainWindowsRightEdge)
{
    const int width = kb->frameGeometry().width();
    EXPECT_EQ(width, 376);  // 368 wide inside a border of 4
    // mainRight is the right edge of the main window's frame.
    const int mainRight = main.frameGeometry().x() + main.frameGeometry().width();
    QString text;
    QPoint at;
    Run(
        0, text, KeySetText, [&] { at = kb->frameGeometry().topLeft(); }, false, QPoint(400, 333));
    // Asked for x = 400, the keyboard would pass the main window's right edge, so it is moved to 8
    // pixels inside it. If the main frame spans x 100 to 600, that gives 600 - 376 - 8 = 216; y
    // stays.
    EXPECT_EQ(at, QPoint(mainRight - width - 8, 333));
    Run(
        0, text, KeySetText, [&] { at = kb->frameGeometry().topLeft(); }, false, QPoint(150, 90));
    // At x = 150 the keyboard ends at 526, already inside the edge, so it stays where asked.
    EXPECT_EQ(at, QPoint(150, 90));
    // Nothing is corrected at the left.
    Run(
        0, text, KeySetText, [&] { at = kb->frameGeometry().topLeft(); }, false, QPoint(0, 90));
    EXPECT_EQ(at, QPoint(0, 90));
}

TEST_F(TastaturFormTest, ShiftHoldsForOneCharacterOnly)
{
    // Shift is down before the first opening.
    EXPECT_TRUE(kb->ShiftBtn()->isChecked());
    QString text;
    Run(0, text, KeySetText, [&] {
        EXPECT_EQ(kb->CharacterKey(u'q')->text(), "Q");
        Click(u'q');
        // One character releases Shift, and the letter labels turn lower case while digits keep
        // theirs.
        EXPECT_FALSE(kb->ShiftBtn()->isChecked());
        EXPECT_EQ(kb->CharacterKey(u'q')->text(), "q");
        EXPECT_EQ(kb->CharacterKey(u'7')->text(), "7");
        Click(u'w');
        QTest::mouseClick(kb->ShiftBtn(), Qt::LeftButton);
        Click(u'e');
        Press(Qt::Key_Return);
    });
    // "Q" was typed with Shift down from the start, "w" without, and "E" after pressing Shift
    // again.
    EXPECT_EQ(text, "QwE");
    // The next opening starts in lower case.
    EXPECT_EQ(kb->CharacterKey(u'a')->text(), "a");
}

TEST_F(TastaturFormTest, HistoryFileThatCannotBeUsedGivesOneMessage)
{
    // A folder where the history file should be: it can be neither read nor replaced.
    std::filesystem::create_directory(dir + "8.txt");
    QString text = "100";
    // "100" with "0" added at the end is confirmed as "1000" although the history file fails.
    const bool ok = Run(8, text, KeySetKilometres, [&] {
        Press(Qt::Key_End);
        Click(u'0');
        Press(Qt::Key_Return);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, "1000");
    // Both the read and the replacement fail, yet exactly one message results. On failure the
    // messages are printed joined by "|".
    ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(dir + "8.txt")));
    EXPECT_TRUE(messages[0].contains("trotzdem"));
    EXPECT_FALSE(messages[0].contains('\r'));
}

TEST_F(TastaturFormTest, PhysicalKeysReachTheLineUnfiltered)
{
    QString text;
    // The digits key set limits only the on-screen keys: typed "a", "/" and "ä" all reach the
    // line, and keypad Enter confirms.
    Run(0, text, KeySetDigits, [&] {
        QTest::keyClicks(Line(), "a/");
        // keyClicks takes only ASCII, so "ä" is sent as a single key event with its text.
        QTest::sendKeyEvent(QTest::Press, Line(), Qt::Key_unknown, QString::fromUtf8("ä"), Qt::NoModifier);
        Press(Qt::Key_Enter);
    });
    EXPECT_EQ(text, QString::fromUtf8("a/ä"));
}

// With ODOLINE_SCREENSHOT_DIR set, saves the keyboard as it looks (for a look under Xvfb).
TEST_F(TastaturFormTest, Screenshot)
{
    const char* out = std::getenv("ODOLINE_SCREENSHOT_DIR");
    QString text = "3380 4795";
    Run(15, text, KeySetNumber, [&] {
        // The size is checked even without a screenshot folder.
        EXPECT_EQ(kb->size(), QSize(376, 179));
        if (out)
            kb->grab().save(QString::fromLocal8Bit(out) + "/keyboard.png");
        Press(Qt::Key_Escape);
    });
    QString digits = "905";
    Run(4, digits, KeySetDigits, [&] {
        if (out)
            kb->grab().save(QString::fromLocal8Bit(out) + "/keyboard-digits.png");
        Press(Qt::Key_Escape);
    });
}
