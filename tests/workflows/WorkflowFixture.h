// A main window core without a window, on a fake clock, connected to the counter
// simulator: the workflows run exactly as in the program.
#pragma once

#include "MainFormCore.h"
#include "support/CounterSim.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace odoline::test {

class WorkflowFixture : public ::testing::Test {
protected:
    // Monday 14 December 2026, 09:30:05: two days after the sample wagon's last logbook day.
    static LocalDateTime ReadMoment()
    {
        return LocalDateTime(std::chrono::local_days(std::chrono::year{2026} / 12 / 14)) +
               std::chrono::hours(9) + std::chrono::minutes(30) + std::chrono::seconds(5);
    }

    void Start(const std::filesystem::path& wagon, CounterSimOptions options = {})
    {
        sim = std::make_unique<CounterSim>(wagon, std::move(options));
        Connect();
    }
    void Start(const nlohmann::json& state, CounterSimOptions options = {})
    {
        sim = std::make_unique<CounterSim>(state, std::move(options));
        Connect();
    }

    void Connect()
    {
        folders.UserDataDir = root.SubFolder("data");
        folders.ExportDir = root.SubFolder("export");
        env.now = ReadMoment();
        store.PresetText.Lines = {"COMPORT=" + std::to_string(sim->Port()), "MASTER=1"};
        core = std::make_unique<TMainFormCore>(env, store, folders, sim->Config());
        core->Context.Separators = {".", ","};
        core->ApplyPreset();  // no preset file: the lines above stay in force
        core->FormActivate();
        ASSERT_TRUE(core->Counter.Serial1.Connected()) << core->Counter.Serial1.LastOpenError();
    }

    // Stops the simulator (it saves its state file) and starts a new one from that file, with
    // a new core connected to it: what a counter keeps when nobody talks to it.
    void RestartFromStateFile()
    {
        ASSERT_EQ(sim->Stop(), 0);
        const auto saved = root / "state-after-stop.json";
        std::filesystem::copy_file(sim->StateFile(), saved,
                                   std::filesystem::copy_options::overwrite_existing);
        core.reset();
        sim = std::make_unique<CounterSim>(saved);
        core = std::make_unique<TMainFormCore>(env, store, folders, sim->Config());
        core->Context.Separators = {".", ","};
        core->ApplyPreset();
        core->FormActivate();
        ASSERT_TRUE(core->Counter.Serial1.Connected()) << core->Counter.Serial1.LastOpenError();
    }

    // Counts the request frames sent from now on, and those sent while any of the read,
    // write and zeroing buttons was enabled (a second operation could have started then).
    void WatchCommandLock()
    {
        TLinkHooks hooks;
        hooks.processMessages = [this] { env.ProcessMessages(); };
        hooks.sleep = [this](std::chrono::milliseconds ms) { env.Sleep(ms); };
        hooks.frameObserver = [this](bool sent, const Bytes& bytes) {
            if (!sent)
                return;
            sentFrames.push_back(bytes);
            const auto& s = core->Record.Screen;
            if (s.LesenBtn.Enabled() || s.SchreibenBtn.Enabled() || s.NullBtn.Enabled())
                ++framesWhileUnlocked;
            if (s.GroupBox1.Enabled())
                ++framesWhileRecordEditable;
        };
        core->Counter.Link.SetHooks(std::move(hooks));
    }

    void TearDown() override
    {
        core.reset();
        sim.reset();
    }

    // The export files, by name.
    std::vector<std::string> ExportFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folders.ExportDir))
            if (e.is_regular_file())
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string ExportFile(const std::string& name) const { return ReadBytes(folders.ExportDir + name); }
    static std::string ReadBytes(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<CounterSim> sim;
    TFakeEnvironment env;
    TPresetStore store;
    TDataFolders folders;
    TTempDir root{"odoline-flow"};
    std::unique_ptr<TMainFormCore> core;
    std::vector<Bytes> sentFrames;  // with WatchCommandLock
    int framesWhileUnlocked = 0;
    int framesWhileRecordEditable = 0;  // the first record group could take typing
};

// A test name from a case's description: words joined in CamelCase, any other character
// that a test name cannot hold becomes "_" ("firmware 1.7" gives "Firmware1_7").
inline std::string CaseName(std::string_view text)
{
    std::string name;
    bool upper = true;
    for (const char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (c == ' ') {
            upper = true;
        } else if (!alnum) {
            name += '_';
        } else {
            name += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            upper = false;
        }
    }
    return name;
}

// Names the instances of a parameterised test after the name field of their case.
struct NameOfCase {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return CaseName(info.param.name);
    }
};

}  // namespace odoline::test
