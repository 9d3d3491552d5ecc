/*
 * Replaces control characters with "?" on UTF-16 units; surrogates lie above 0x9F and so pass
 * through unchanged as pairs.
 */
#include "text/TerminalText.h"

#include "text/Codepage1252.h"

namespace odoline {

std::string TerminalText(std::string_view text, bool keepLineFeeds)
{
    std::u16string wide = Utf8ToUtf16(text);
    for (char16_t& c : wide)
        if ((c < 0x20 && !(keepLineFeeds && c == u'\n')) || (c >= 0x7F && c <= 0x9F))
            c = u'?';
    return Utf16ToUtf8(wide);
}

}  // namespace odoline
