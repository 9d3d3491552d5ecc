/*
 * Keeps the list of earlier keyboard inputs, one list per maximum length, newest first, in a text
 * file in the user's data folder. Open loads the list, Update puts an input at the front and saves
 * the whole list. Report collects failures into one message that TakeMessage hands out and
 * empties. Secret inputs are neither loaded nor stored.
 */
#include "keyboard/History.h"

#include "Environment.h"
#include "text/Codepage1252.h"
#include "text/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace odoline {

// The folder is joined as it stands, so it needs its trailing separator: "/x/" and 20 give
// "/x/20.txt". A length of zero or less gives no file.
std::string HistoryFileName(const std::string& userDataDir, int maxLength)
{
    if (maxLength <= 0)
        return {};
    return userDataDir + std::to_string(maxLength) + ".txt";
}

std::vector<std::string> ParseHistory(std::string_view bytes) { return SplitLines(DecodeTextFile(bytes)); }

std::string SerializeHistory(const std::vector<std::string>& entries)
{
    return EncodeTextFile(JoinLines(entries));
}

namespace {

char16_t FoldCase(char16_t c)
{
    // Lowers A–Z and the Latin-1 capitals À–Þ, leaving out × (0xD7); ß and every other character
    // stay as they are.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    switch (c) {
    case 0x0152:
        return 0x0153;  // Œ
    case 0x0160:
        return 0x0161;  // Š
    case 0x017D:
        return 0x017E;  // Ž
    case 0x0178:
        return 0x00FF;  // Ÿ
    default:
        return c;
    }
}

}  // namespace

bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(Utf8ToUtf16(a), Utf8ToUtf16(b), {}, FoldCase, FoldCase);
}

// The first entry equal in any case is dropped, and the new text takes the front in its own
// spelling. The list has no length limit, and only an empty text is refused.
bool UpdateHistory(std::vector<std::string>& entries, const std::string& text)
{
    if (text.empty())
        return false;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (SameTextIgnoreCase(*it, text)) {
            entries.erase(it);
            break;
        }
    }
    entries.insert(entries.begin(), text);
    return true;
}

TResult LoadHistory(const std::string& fileName, std::vector<std::string>& entries)
{
    entries.clear();
    std::string bytes;
    TResult r = ReadWholeFile(fileName, bytes);
    // A file that does not exist yet is an empty list, not a failure.
    if (!r && r.osError == ENOENT)
        return TResult::Success();
    if (!r) {
        if (r.osError != 0)
            r.message = SystemErrorText(r.osError);  // the warning names the system's reason
        return r;
    }
    entries = ParseHistory(bytes);
    return TResult::Success();
}

TResult SaveHistory(const std::string& fileName, const std::vector<std::string>& entries)
{
    // Not a secret: a new file is created as any other, so a settings folder shared by a
    // group (umask 002) stays usable for all of them.
    TResult r = WriteWholeFile(fileName, SerializeHistory(entries), TNewFileAccess::Default);
    if (!r && r.osError != 0)
        r.message = SystemErrorText(r.osError);  // the warning names the system's reason
    return r;
}

void TKeyboardHistory::Open(const std::string& userDataDir, int maxLength, bool secret)
{
    secret_ = secret;
    entries_.clear();
    // Secret or without a file name, the list stays in memory only; for a secret one, Update keeps
    // nothing at all.
    file_ = secret ? std::string() : HistoryFileName(userDataDir, maxLength);
    if (file_.empty())
        return;
    std::error_code ec;
    std::filesystem::create_directories(userDataDir, ec);  // a failure shows when the file is written
    Report(LoadHistory(file_, entries_), readReported_, "gelesen",
           "Die Eingabe funktioniert trotzdem, nur ohne die früheren Eingaben.");
}

std::string TKeyboardHistory::Update(const std::string& text)
{
    if (text.empty() || secret_)
        return text;
    UpdateHistory(entries_, text);
    if (file_.empty())
        return text;
    Report(SaveHistory(file_, entries_), writeReported_, "gespeichert",
           "Die Eingabe wird trotzdem übernommen.");
    return text;
}

// Each file is warned about once per kind until an ok result removes it from reported; later
// warnings are added after a blank line ("\r\r").
void TKeyboardHistory::Report(const TResult& r, std::set<std::string>& reported, const char* done,
                              const char* anyway)
{
    if (r.ok) {
        reported.erase(file_);
        return;
    }
    if (!reported.insert(file_).second)
        return;
    message_ += message_.empty() ? "" : "\r\r";
    message_ +=
        "Die Eingabeliste \"" + file_ + "\" kann nicht " + done + " werden (" + r.message + ").\r" + anyway;
}

std::string TKeyboardHistory::TakeMessage() { return std::exchange(message_, std::string()); }

}  // namespace odoline
