/*
 * Implements the window-free keyboard rules: key sets as 256-bit masks, the fixed key layout built
 * once in function-local statics, and the entry-line edits that key presses cause. TasteClick and
 * EntfClick both start from Selection, which clamps the stored selection into the text, so an
 * out-of-range SelStart or SelLength never indexes past the string. Each edit returns either the
 * input unchanged or a fresh TEntryLine with the caret set and no selection.
 */
#include "keyboard/KeyboardRules.h"

#include <algorithm>

namespace odoline {

TKeySet MakeKeySet(std::string_view signs, bool digits, bool capitals, bool smallLetters)
{
    TKeySet set;
    for (char c : signs)
        set.set(static_cast<unsigned char>(c));
    // One loop over the 26 letters also covers the digits, which only take its first ten passes.
    for (int i = 0; i < 26; ++i) {
        if (digits && i < 10)
            set.set('0' + i);
        if (capitals)
            set.set('A' + i);
        if (smallLetters)
            set.set('a' + i);
    }
    return set;
}

bool KeyEnabled(std::u16string_view caption, const TKeySet& keys)
{
    if (caption.empty())
        return true;
    // A caption above 255, such as U+20AC, is disabled whatever the set holds; checking the range
    // first keeps bitset::test from throwing std::out_of_range.
    return caption[0] <= 255 && keys.test(caption[0]);
}

char16_t KeyCaption(char16_t key, bool shiftDown)
{
    if (shiftDown && key >= u'a' && key <= u'z')
        return static_cast<char16_t>(key - u'a' + u'A');
    if (!shiftDown && key >= u'A' && key <= u'Z')
        return static_cast<char16_t>(key - u'A' + u'a');
    return key;
}

const std::vector<TKeyPlace>& CharacterKeys()
{
    static const std::vector<TKeyPlace> keys = [] {
        std::vector<TKeyPlace> k;
        // Each caption character takes the next x from xs, so xs must hold at least as many values
        // as the row has captions; all keys of a row share y and are 28 by 28.
        auto row = [&k](std::u16string_view captions, int y, std::initializer_list<int> xs) {
            auto x = xs.begin();
            for (char16_t c : captions)
                k.push_back({c, *x++, y, 28, 28});
        };
        row(u"1234567890", 31, {2, 31, 60, 89, 118, 147, 176, 205, 234, 263});
        row(u"QWERTZUIOP/", 59, {21, 50, 79, 108, 137, 166, 195, 224, 253, 282, 311});
        row(u"ASDFGHJKL", 87, {31, 60, 89, 118, 147, 176, 205, 234, 263});
        row(u"YXCVBNM.-", 115, {40, 69, 98, 127, 156, 185, 214, 243, 272});
        // The space bar is the one wide key: 144 pixels, in its own row.
        k.push_back({u' ', 98, 143, 144, 28});
        return k;
    }();
    return keys;
}

const std::vector<TSpecialKeyPlace>& SpecialKeys()
{
    static const std::vector<TSpecialKeyPlace> keys = {
        {TSpecialKey::Delete, 292, 31, 76, 28},
        {TSpecialKey::Shift, 0, 87, 29, 56},
        {TSpecialKey::Enter, 301, 87, 67, 56},
    };
    return keys;
}

namespace {

// Selection start and end, clamped into the text.
std::pair<std::size_t, std::size_t> Selection(const TEntryLine& line)
{
    const auto size = static_cast<long>(line.Text.size());
    // Start is clamped to 0..size; end is start plus the length, with a negative length taken as
    // 0, clamped to start..size. Example: size 5, SelStart 3, SelLength 10 gives 3..5.
    const long start = std::clamp<long>(line.SelStart, 0, size);
    const long end = std::clamp<long>(start + std::max(line.SelLength, 0), start, size);
    return {static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

TEntryLine TasteClick(const TEntryLine& line, char16_t key, int maxLength)
{
    const auto [start, end] = Selection(line);
    // Example: "ABCD", selection 1..3, maxLength 3: remaining is 2, and 2 + 1 is not above 3, so
    // the result is "A", key, "D". With no selection, remaining is 4 and the key is refused.
    const std::size_t remaining = line.Text.size() - (end - start);
    if (maxLength > 0 && remaining + 1 > static_cast<std::size_t>(maxLength))
        return line;
    TEntryLine out;
    out.Text = line.Text.substr(0, start) + key + line.Text.substr(end);
    out.SelStart = static_cast<int>(start + 1);
    return out;
}

TEntryLine EntfClick(const TEntryLine& line)
{
    const std::size_t caret = Selection(line).first;
    if (caret == 0)
        return line;
    // A character outside the 16-bit range takes two units; it goes as a whole.
    std::size_t from = caret - 1;
    // Only a high surrogate directly before the low one counts as a pair; a lone low surrogate is
    // removed on its own.
    if (from > 0 && IsLowSurrogate(line.Text[from]) && IsHighSurrogate(line.Text[from - 1]))
        --from;
    TEntryLine out;
    out.Text = line.Text.substr(0, from) + line.Text.substr(caret);
    out.SelStart = static_cast<int>(from);
    return out;
}

int TastenfeldLeft(int xLeft, int keyboardWidth, int mainLeft, int mainWidth)
{
    // Example: xLeft 500, keyboardWidth 400, main window 0 wide 800: 900 exceeds 800, so the left
    // edge becomes 800 - 400 - 8 = 392.
    if (xLeft + keyboardWidth > mainLeft + mainWidth)
        return mainLeft + mainWidth - keyboardWidth - 8;
    return xLeft;
}

}  // namespace odoline
