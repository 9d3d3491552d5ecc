// Fuzz target: the two text files the program reads as settings, the scrambled preset file
// and "Installation.ini" (any bytes, any byte-order mark).
#include "settings/DataFolders.h"
#include "settings/Preset.h"
#include "settings/SetupRules.h"
#include "text/Codepage1252.h"
#include "text/TextLines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace odoline;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The preset file as Reload reads it: decoded, unscrambled, split, then every key read.
    TPresetText preset;
    preset.SetText(PresetTextFromBytes(bytes, true));
    preset.ComPort();
    preset.MasterMode();
    preset.ShowBildTasten();
    preset.MasterKennwort();
    preset.Zugangscode();
    preset.SetValue("COMPORT", "5");

    // Saved and loaded again: the same lines where the code page holds the scrambled text;
    // what it could not hold is settled after one round, so a second one changes nothing.
    TPresetText once;
    once.SetText(PresetTextFromBytes(PresetFileBytes(preset, true), true));
    TPresetText twice;
    twice.SetText(PresetTextFromBytes(PresetFileBytes(once, true), true));
    if (twice.Lines != once.Lines)
        std::abort();
    const std::string scrambled = ScrambleText(preset.Text());
    if (Cp1252ToUtf8(Utf8ToCp1252(scrambled)) == scrambled && once.Lines != preset.Lines)
        std::abort();

    // The same bytes as Installation.ini beside the program.
    const auto lines = SplitLines(DecodeTextFile(bytes));
    ServiceWordFromIni(lines);
    TStartupInputs in;
    in.exePath = "/opt/Odoline/odoline";
    in.getEnv = [](const std::string&) { return std::optional<std::string>("/home/user"); };
    in.fileExists = [](const std::string&) { return true; };
    in.readFile = [&](const std::string&, std::string& out) {
        out = bytes;
        return TResult::Success();
    };
    in.forceDirectories = [](const std::string&) { return true; };
    ComputeDataFolders(in);
    return 0;
}
