// The preset file "OdolinePreset.prs" in a settings folder, written as the program writes it.
#pragma once

#include "settings/Preset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace odoline::test {

// userDataDir ends with a separator. Fails the test when the file cannot be written.
inline void WritePreset(const std::string& userDataDir, std::vector<std::string> lines)
{
    TPresetStore s;
    s.FileName = userDataDir + PresetFileName;
    s.Scrambling = true;
    s.PresetText.Lines = std::move(lines);
    ASSERT_TRUE(s.Save().ok) << s.FileName;
}

}  // namespace odoline::test
