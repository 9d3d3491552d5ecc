#include "settings/Preset.h"

#include "Environment.h"
#include "text/Codepage1252.h"
#include "text/TextLines.h"
#include "text/TextNumbers.h"

#include <cerrno>

namespace odoline {

std::u16string ScrambleText(std::u16string_view text)
{
    std::u16string out(text);
    for (auto& c : out)
        c = static_cast<char16_t>(c ^ 0x10);
    return out;
}

std::string ScrambleText(std::string_view utf8) { return Utf16ToUtf8(ScrambleText(Utf8ToUtf16(utf8))); }

const std::vector<std::string>& DefaultPresetLines()
{
    static const std::vector<std::string> lines = {
        "!! Bitte das Infrarot-USB-Gerät am PC installieren, bevor Sie das Programm benutzen !!",
        " ",
        "[Setup]",
        ";;Nummer des COM-Ports der mit dem IR-Stick verbunden ist.",
        "COMPORT=3",
        ";;Master=1 ermöglicht das Bearbeiten der Datenbankfelder.",
        ";;Master=0 nur lesen erlaubt das Setup ist gesperrt.",
        "MASTER=0",
        "MASTERKENNWORT=QTMR7",
        "BILDTASTEN=JA",
        ";;Sicherheitsabfrage für die Nullstellung bzw. Fahrtenbuch löschen.",
        "ZUGANGSCODE=1436",
    };
    return lines;
}

std::string TPresetText::Value(std::string_view key) const { return KeyValue(Lines, key); }

void TPresetText::SetValue(std::string_view key, std::string_view value) { SetKeyLine(Lines, key, value); }

std::string TPresetText::Text() const { return JoinLines(Lines); }

void TPresetText::SetText(std::string_view text) { Lines = SplitLines(text); }

int TPresetText::ComPort() const { return StrToIntDef(Value("COMPORT"), 1); }

int TPresetText::PortInUse() const
{
    return Lines.empty() ? TPresetText{DefaultPresetLines()}.ComPort() : ComPort();
}

bool TPresetText::MasterMode() const { return Value("MASTER") == "1"; }

bool TPresetText::ShowBildTasten() const { return Value("BILDTASTEN") == "JA"; }

bool TPresetText::VollLesen() const { return Value("VOLL_LESEN") == "1"; }

std::string PresetTextFromBytes(std::string_view bytes, bool scrambled)
{
    std::string text = DecodeTextFile(bytes);
    return scrambled ? ScrambleText(text) : text;
}

std::string PresetFileBytes(const TPresetText& preset, bool scrambled)
{
    const std::string text = preset.Text();
    return EncodeTextFile(scrambled ? ScrambleText(text) : text);
}

bool TPresetStore::Reload(const std::string& iFileName, bool iScrambling)
{
    FileName = iFileName;
    Scrambling = iScrambling;
    LoadResult = TResult::Success();
    std::string bytes;
    const TResult r = ReadWholeFile(iFileName, bytes);
    if (!r) {
        // A file that is there but cannot be read is no missing file: whoever would put
        // the default text in its place must not overwrite it, and the user hears why the
        // program runs without its settings. A folder of that name is no file at all.
        if (r.osError != ENOENT && r.osError != EISDIR)
            LoadResult = TResult::Failure(
                "Die Datei \"" + iFileName + "\" kann nicht gelesen werden.\r" + r.message, r.osError);
        return false;
    }
    PresetText.SetText(PresetTextFromBytes(bytes, Scrambling));
    return true;
}

TResult TPresetStore::Save() const
{
    // A new preset holds passwords: the user's alone; an existing one keeps its permissions.
    TResult r = WriteWholeFile(FileName, PresetFileBytes(PresetText, Scrambling), TNewFileAccess::UserOnly);
    if (!r)
        r.message = "Die Datei \"" + FileName + "\" kann nicht erstellt werden.\r" + r.message;
    return r;
}

}  // namespace odoline
