// The preset file "OdolinePreset.prs": the program's settings as "KEY=value" lines.
//
// On disk the whole text (every line followed by CR LF) is scrambled character by
// character and written as code page 1252 bytes without a byte-order mark. In memory it is
// held as plain lines; every reader looks its key up in the current lines when it needs the
// value, so an edit in the setup editor is in force at once.
#pragma once

#include "Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace odoline {

inline constexpr const char* PresetFileName = "OdolinePreset.prs";

// Every 16-bit character code c becomes c XOR 0x10. Its own inverse.
std::u16string ScrambleText(std::u16string_view text);
// The same on UTF-8 text (converted to 16-bit codes and back).
std::string ScrambleText(std::string_view utf8);

// The twelve lines that a new preset starts with.
const std::vector<std::string>& DefaultPresetLines();

// The text of a preset file's bytes (byte-order mark honoured, else code page 1252),
// unscrambled when scrambled.
std::string PresetTextFromBytes(std::string_view bytes, bool scrambled);

// The preset lines and the key lookup.
class TPresetText {
public:
    std::vector<std::string> Lines;

    // Value of the first line whose text before its first "=" equals key, letter case
    // ignored; everything after that "=", unchanged. Empty when no line matches.
    std::string Value(std::string_view key) const;
    // Replaces the first line of key by "KEY=value", or appends it when there is none.
    void SetValue(std::string_view key, std::string_view value);

    // The whole text, every line followed by CR LF.
    std::string Text() const;
    void SetText(std::string_view text);
    void Clear() { Lines.clear(); }
    void LoadDefaults() { Lines = DefaultPresetLines(); }

    // --- The keys as the program reads them ---
    // COMPORT as an integer (leading blanks, sign, hexadecimal after $, x or 0x); 1 when
    // empty or not a number (a trailing blank included). No range check: 0 stays 0.
    int ComPort() const;
    // The port the program uses: ComPort(), or while there is no text at all (no preset file
    // yet) the default text's port, so that the tool bar names the port the setup offers.
    int PortInUse() const;
    // MASTER equals "1" exactly.
    bool MasterMode() const;
    // BILDTASTEN equals "JA" exactly (upper case).
    bool ShowBildTasten() const;
    // VOLL_LESEN equals "1" exactly: every read reads the whole logbook, also of a counter
    // whose entries the history already holds.
    bool VollLesen() const;
    std::string MasterKennwort() const { return Value("MASTERKENNWORT"); }
    std::string Zugangscode() const { return Value("ZUGANGSCODE"); }
};

// The bytes of the preset file: the whole text (every line followed by CR LF), scrambled
// when asked, in code page 1252 (EncodeTextFile: UTF-8 with a byte-order mark in the one
// case where those bytes would begin like a mark, so the file loads back unchanged).
std::string PresetFileBytes(const TPresetText& preset, bool scrambled);

// The preset as the setup editor holds it: the text plus the file it came from.
class TPresetStore {
public:
    TPresetText PresetText;
    std::string FileName;  // file of the last Reload
    // Not ok when that file exists but could not be read (refused: not a file, too large):
    // the German message names the file and the reason.
    TResult LoadResult;
    bool Scrambling = false;  // whether that file is scrambled

    // Remembers both arguments. A missing file gives false and leaves PresetText as it was;
    // so does a file that cannot be read (ReadWholeFile: regular files up to 1 MiB), which
    // also sets LoadResult. Otherwise PresetText becomes the file's text (byte-order mark
    // honoured, else code page 1252), unscrambled when iScrambling, and the result is true.
    bool Reload(const std::string& iFileName, bool iScrambling);

    // Writes PresetFileBytes to FileName, replacing the file (WriteWholeFile: a new file is
    // the user's alone, an existing one keeps its permissions and group). PresetText itself
    // always stays plain, also after a failed save. Not ok: the message names the file and
    // the system's reason.
    TResult Save() const;
};

}  // namespace odoline
