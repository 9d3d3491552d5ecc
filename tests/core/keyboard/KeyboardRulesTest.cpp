// The on-screen keyboard's key sets, layout, captions, entry-line editing and position rule.
#include "keyboard/KeyboardRules.h"

#include <gtest/gtest.h>

using namespace odoline;

namespace {

// The captions of the enabled character keys, Shift down.
std::u16string EnabledKeys(const TKeySet& set)
{
    // The loop follows the order of `CharacterKeys()`, which is why the expected strings below
    // list the keys row by row.
    std::u16string out;
    for (const TKeyPlace& k : CharacterKeys()) {
        // A caption is a single character, so it goes in a two-element array ending in 0 to form a
        // string for `KeyEnabled`.
        const char16_t caption[] = {KeyCaption(k.Caption, true), 0};
        if (KeyEnabled(caption, set))
            out += caption[0];
    }
    return out;
}

}  // namespace

TEST(KeyboardRules, KeySetsEnableTheirKeys)
{
    // Each key set enables a fixed group of captions. Only `KeySetText` adds "/", and
    // `KeySetNumber` and `KeySetText` both enable the blank key.
    EXPECT_EQ(EnabledKeys(KeySetDigits), u"1234567890");
    EXPECT_EQ(EnabledKeys(KeySetKilometres), u"1234567890-");
    EXPECT_EQ(EnabledKeys(KeySetNumber), u"1234567890QWERTZUIOPASDFGHJKLYXCVBNM.- ");
    EXPECT_EQ(EnabledKeys(KeySetText), u"1234567890QWERTZUIOP/ASDFGHJKLYXCVBNM.- ");
    // Lower-case captions after Shift is released.
    EXPECT_TRUE(KeyEnabled(u"q", KeySetText));
    // Lower-case captions follow the same set as their capitals: "q" is on in `KeySetText` and off
    // in `KeySetKilometres`.
    EXPECT_FALSE(KeyEnabled(u"q", KeySetKilometres));
    // Keys without caption are never disabled; a caption beyond code 255 never enabled.
    EXPECT_TRUE(KeyEnabled(u"", KeySetDigits));
    // `TKeySet().set()` switches every bit on, yet "€" (U+20AC) is still refused because the set
    // has no bit beyond 255. In the next line, the single bit 0xE4 is enough to enable "ä".
    EXPECT_FALSE(KeyEnabled(u"\u20AC", TKeySet().set()));
    EXPECT_TRUE(KeyEnabled(u"\u00E4", TKeySet().set(0xE4)));
}

TEST(KeyboardRules, LayoutHas40CharacterKeysThatDoNotOverlap)
{
    struct Box {
        int x, y, w, h;
    };
    std::vector<Box> boxes;
    std::u16string captions;
    // The 40 character keys and the special keys are all collected as boxes, so that no two of
    // them may overlap.
    for (const auto& k : CharacterKeys()) {
        boxes.push_back({k.X, k.Y, k.Width, k.Height});
        captions += k.Caption;
    }
    for (const auto& k : SpecialKeys())
        boxes.push_back({k.X, k.Y, k.Width, k.Height});
    EXPECT_EQ(CharacterKeys().size(), 40u);  // 26 letters, 10 digits, ".", "/", "-", blank
    std::u16string sorted = captions;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, `std::unique` returns `end()` only when no caption occurs twice.
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a caption twice";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        // Every key lies within `EntryLineWidth` horizontally and at or below y = 31.
        EXPECT_LE(a.x + a.w, EntryLineWidth) << i;
        EXPECT_GE(a.y, 31) << i;  // below the entry line
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            // Two boxes are apart when one ends at or before the other starts on either axis, so
            // keys whose edges touch count as apart.
            const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << "keys " << i << " and " << j << " overlap";
        }
    }
}

TEST(KeyboardRules, ShiftChangesOnlyLetters)
{
    const struct {
        char16_t key;
        bool shift;
        char16_t caption;
    } cases[] = {
        {u'q', true, u'Q'}, {u'Q', true, u'Q'},  {u'Q', false, u'q'}, {u'q', false, u'q'},
        {u'5', true, u'5'}, {u'-', false, u'-'}, {u' ', true, u' '},  {u'/', false, u'/'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCaption(c.key, c.shift), c.caption) << static_cast<int>(c.key) << " " << c.shift;
}

TEST(KeyboardRules, TasteClickRespectsMaxLength)
{
    const struct {
        const char* name;
        TEntryLine before;
        char16_t key;
        int max;
        TEntryLine after;
    } cases[] = {
        {"at the caret", {u"AC", 1, 0}, u'B', 4, {u"ABC", 2, 0}},
        {"at the end", {u"AB", 2, 0}, u'c', 0, {u"ABc", 3, 0}},
        {"replaces the selection", {u"ABCD", 1, 2}, u'x', 4, {u"AxD", 2, 0}},
        {"full line: nothing", {u"1234", 4, 0}, u'5', 4, {u"1234", 4, 0}},
        {"full line with selection", {u"1234", 0, 4}, u'5', 4, {u"5", 1, 0}},
        {"0 means no limit",
         {std::u16string(100, u'x'), 100, 0},
         u'y',
         0,
         {std::u16string(100, u'x') + u'y', 101, 0}},
        {"caret beyond the text", {u"AB", 7, 3}, u'C', 0, {u"ABC", 3, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TasteClick(c.before, c.key, c.max), c.after) << c.name;

    // Six keys into a line of at most 4 characters.
    TEntryLine line;
    // Keys past the limit are ignored one by one. Only the first four digits stay.
    for (char16_t k : std::u16string(u"123456"))
        line = TasteClick(line, k, 4);
    EXPECT_EQ(line.Text, u"1234");
}

TEST(KeyboardRules, EntfClickRemovesTheCharacterBeforeTheCaret)
{
    const struct {
        const char* name;
        TEntryLine before;
        TEntryLine after;
    } cases[] = {
        {"caret at the end", {u"AB", 2, 0}, {u"A", 1, 0}},
        {"caret at the start", {u"AB", 0, 0}, {u"AB", 0, 0}},
        {"selection at the start", {u"AB", 0, 2}, {u"AB", 0, 2}},
        {"selection dropped, not deleted", {u"ABCD", 1, 2}, {u"BCD", 0, 0}},
        {"in the middle", {u"ABC", 2, 0}, {u"AC", 1, 0}},
        {"a character of two units", {u"A\U0001F600", 3, 0}, {u"A", 1, 0}},
        {"empty line", {u"", 0, 0}, {u"", 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EntfClick(c.before), c.after) << c.name;
}

// `TastenfeldLeft` keeps the left edge as given while the keyboard ends at or before the main
// window's right edge. Otherwise it places the keyboard so that it ends 8 pixels inside that edge.
// Examples: 621 + 380 = 1001 > 1000 gives 1000 − 380 − 8 = 612. A right edge of 200 + 1000 = 1200
// gives 1200 − 380 − 8 = 812. A main window of 300 gives 300 − 380 − 8 = −88.
TEST(KeyboardRules, KeyboardEndsInsideTheMainWindowsRightEdge)
{
    const struct {
        int x, width, mainLeft, mainWidth, left;
    } cases[] = {
        {100, 380, 0, 1000, 100},                              // fits
        {620, 380, 0, 1000, 620},                              // ends exactly at the edge
        {621, 380, 0, 1000, 612},                              // one pixel out: 8 inside the edge
        {900, 380, 200, 1000, 812}, {-50, 380, 0, 1000, -50},  // no correction at the left
        {50, 380, 0, 300, -88},                                // narrower main window: moved left anyway
    };
    for (const auto& c : cases)
        EXPECT_EQ(TastenfeldLeft(c.x, c.width, c.mainLeft, c.mainWidth), c.left) << c.x << " " << c.mainWidth;
}
