// A main window core without a counter, on a temporary settings folder: for what works on
// the screen, the settings and the preset file alone (WorkflowFixture adds the simulator;
// this one builds on Windows too).
#pragma once

#include "MainFormCore.h"
#include "support/FakeEnvironment.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace odoline::test {

class CoreFixture : public ::testing::Test {
protected:
    // The core on config's ports; its settings folder is the temporary one.
    void MakeCore(const TPlatformConfig& config)
    {
        folders.UserDataDir = dir.Folder();
        core = std::make_unique<TMainFormCore>(env, store, folders, config);
    }
    // Ports and devices looked up in the temporary folder: there are none.
    TPlatformConfig NoPorts() const
    {
        TPlatformConfig config;
        config.PortDir = config.SysfsRoot = dir.Folder();
        return config;
    }
    // The preset file in the settings folder, as the program writes it.
    void WritePreset(std::vector<std::string> lines)
    {
        odoline::test::WritePreset(folders.UserDataDir, std::move(lines));
    }

    // The core goes first: what a test adds may be in its use until then.
    void TearDown() override { core.reset(); }

    TTempDir dir{"odoline-core"};
    TFakeEnvironment env;
    TPresetStore store;
    TDataFolders folders;
    std::unique_ptr<TMainFormCore> core;
};

}  // namespace odoline::test
