// The on-screen keyboard's rules that need no window: key sets, key layout, captions, the
// editing of the entry line by the keys, and where the keyboard opens.
//
// The entry line works on UTF-16 text with UTF-16 positions, as the window's line edit does.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// A set of character codes 0..255: the keys whose caption is in it are enabled.
using TKeySet = std::bitset<256>;

// The set of the given characters plus, when asked, the digits and the letters.
TKeySet MakeKeySet(std::string_view signs, bool digits, bool capitals, bool smallLetters);

// Blank, "-", ".", "/", digits, letters (keeper, wheelset numbers).
inline const TKeySet KeySetText = MakeKeySet(" -./", true, true, true);
// Blank, "-", ".", digits, letters (wagon number, workshop codes).
inline const TKeySet KeySetNumber = MakeKeySet(" -.", true, true, true);
// "-" and digits (kilometre offsets).
inline const TKeySet KeySetKilometres = MakeKeySet("-", true, false, false);
// Digits only (wheel diameter).
inline const TKeySet KeySetDigits = MakeKeySet("", true, false, false);

// A character key is enabled when its caption's first character has a code of at most 255 and
// is in the set. A key without caption (Shift, Enter, delete) is never disabled.
bool KeyEnabled(std::u16string_view caption, const TKeySet& keys);

// The caption a character key shows: "a".."z" in capitals while Shift is down, in lower case
// while it is up; every other character unchanged.
char16_t KeyCaption(char16_t key, bool shiftDown);

// One key of the layout (pixels in the window's client area). Caption 0: a key with a picture.
struct TKeyPlace {
    char16_t Caption;
    int X, Y, Width, Height;
};
enum class TSpecialKey { Delete, Shift, Enter };
struct TSpecialKeyPlace {
    TSpecialKey Key;
    int X, Y, Width, Height;
};
// The 40 character keys, row by row from the left.
const std::vector<TKeyPlace>& CharacterKeys();
// The delete key, Shift and Enter.
const std::vector<TSpecialKeyPlace>& SpecialKeys();
inline constexpr int EntryLineWidth = 368;

// The entry line: text, selection start (the caret when nothing is selected) and length.
struct TEntryLine {
    std::u16string Text;
    int SelStart = 0;
    int SelLength = 0;
    bool operator==(const TEntryLine&) const = default;
};

// A character key: the character replaces the selection or goes in at the caret, unless the
// line would then be longer than maxLength (0: no limit). The caret ends behind it.
TEntryLine TasteClick(const TEntryLine& line, char16_t key, int maxLength);

// The delete key: removes the one character before the caret (the selection start) and puts
// the caret there; a selection is dropped, not deleted. At position 0 nothing happens.
TEntryLine EntfClick(const TEntryLine& line);

// Left edge of the keyboard: xLeft, unless the keyboard would then stick out beyond the main
// window's right edge; then it ends 8 pixels inside that edge. No other correction.
int TastenfeldLeft(int xLeft, int keyboardWidth, int mainLeft, int mainWidth);

}  // namespace odoline
