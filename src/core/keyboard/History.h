// The on-screen keyboard's input history: one file per maximum length in the user's data
// folder ("15.txt" for the wagon number), one entry per line, newest first, code page 1252,
// CR LF after every line. A maximum length of 0 keeps no history, and neither does a secret
// entry (a password or an access code).
//
// A history file that cannot be read or written never stops the text entry: the keyboard goes
// on with what it has and shows one message.
#pragma once

#include "Result.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace odoline {

// userDataDir (ending with a separator) + maxLength + ".txt"; empty for maxLength 0 or less.
std::string HistoryFileName(const std::string& userDataDir, int maxLength);

// File bytes to entries: lines end at CR LF, LF or a lone CR; a line end at the very end adds
// no entry; every byte is read as code page 1252, so no input is rejected.
std::vector<std::string> ParseHistory(std::string_view bytes);
// Entries to file bytes: code page 1252 ("?" for what it cannot hold), CR LF after every line
// (EncodeTextFile: UTF-8 with a byte-order mark when the first entry begins with characters
// whose bytes look like one).
std::string SerializeHistory(const std::vector<std::string>& entries);

// Equal ignoring letter case, as the history compares entries: ASCII, Latin-1 and the other
// letters of code page 1252 (Š, Œ, Ž, Ÿ).
bool SameTextIgnoreCase(std::string_view a, std::string_view b);

// Moves text to the top: the first entry equal to it ignoring letter case is removed and text
// is inserted first. An empty text changes nothing; returns false then.
bool UpdateHistory(std::vector<std::string>& entries, const std::string& text);

// Not ok: the message is the system's own reason (SystemErrorText), or the German refusal
// of ReadWholeFile (not a regular file, too large). A missing file is an empty history, not
// an error.
TResult LoadHistory(const std::string& fileName, std::vector<std::string>& entries);
// Replaces the file as a whole (WriteWholeFile; a new file as any other, not user-only).
TResult SaveHistory(const std::string& fileName, const std::vector<std::string>& entries);

// The history of the keyboard window. Lives as long as the window; Open at every opening.
class TKeyboardHistory {
public:
    // Picks the file for maxLength, creates userDataDir when missing and loads the entries.
    // secret: the entry is a password or access code; nothing is read, kept or written.
    void Open(const std::string& userDataDir, int maxLength, bool secret);

    // UpdateHistory on the entries, then the whole list is written to the file (when there is
    // one). Returns the entry line's text afterwards: text, or empty for an empty text.
    std::string Update(const std::string& text);

    // The file in use; empty when there is no history.
    const std::string& HistoryFile() const noexcept { return file_; }
    const std::vector<std::string>& Entries() const noexcept { return entries_; }

    // A message about a history file that could not be read or written, or empty. Each failure
    // is reported once, until the same operation on that file succeeds again.
    std::string TakeMessage();

private:
    // Adds the message for a failed read or write of the file ("kann nicht <done> werden"), once
    // until the same operation succeeds again.
    void Report(const TResult& r, std::set<std::string>& reported, const char* done, const char* anyway);

    std::string file_;
    bool secret_ = false;
    std::vector<std::string> entries_;
    std::string message_;
    std::set<std::string> readReported_;
    std::set<std::string> writeReported_;
};

}  // namespace odoline
