// The Debian package as a user gets it: built by cpack from this build, unpacked into a
// temporary root, its programs run from there, and checked by lintian. The package is built
// once for all tests of this program.
#include "OdolineVersion.h"
#include "settings/Preset.h"
#include "support/CounterSim.h"
#include "support/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

using namespace odoline::test;
namespace fs = std::filesystem;

namespace {

// Result of one shell command. exitCode stays -1 when popen fails or the command ends without a
// normal exit, for example when a signal kills it, so any test expecting 0 fails in both cases.
struct TRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error
};

// Wraps the text in single quotes for sh and turns each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so paths with spaces or quotes reach the
// command as one word.
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Stderr is folded into stdout, and the output is read to end of file before pclose waits for the
// command. The exit status is taken only when WIFEXITED holds; otherwise it stays -1.
TRun Shell(const std::string& command)
{
    TRun run;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Reads the bytes unchanged in binary mode. A file that cannot be opened gives an empty string, so
// comparisons against expected contents fail rather than throw.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Strips only trailing newlines and spaces, so dpkg-deb output "utils\n" equals "utils". Leading
// blanks, tabs and '\r' stay.
std::string Trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Width and height from a PNG's IHDR chunk; {0, 0} when the file is no PNG.
std::pair<unsigned, unsigned> PngSize(const fs::path& path)
{
    // Needs the 8-byte PNG signature and then IHDR as the first chunk type at offset 12, after its
    // 4-byte length. Width and height are the words at 16 and 20, so 24 bytes is the least that
    // holds both.
    const std::string b = ReadFile(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    // Assembles four bytes most significant first, so 00 00 01 00 gives 256. The cast to unsigned
    // char keeps bytes above 0x7F from sign-extending.
    auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// One line of "dpkg-deb -c": "-rwxr-xr-x root/root 1234 2024-01-01 12:00 ./usr/bin/x -> y".
struct TEntry {
    // target stays empty for every entry that is not a symbolic link.
    std::string mode, owner, target;
};

// Maps each listed path to its mode, owner and link target. A line with fewer than six words is
// skipped.
std::map<std::string, TEntry> ParseContents(const std::string& listing)
{
    std::map<std::string, TEntry> entries;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        TEntry e;
        std::string size, date, time, path, arrow;
        // Size, date and time are read only to get past them to the path.
        if (!(f >> e.mode >> e.owner >> size >> date >> time >> path))
            continue;
        // A seventh word "->" marks a link, and the word after it is the target, for example
        // "../lib/odoline/Odoline/odoline".
        if (f >> arrow && arrow == "->")
            f >> e.target;
        // Folder entries end in '/'. "./usr/share/" becomes "./usr/share" so folders are looked up
        // like files, and the top entry "./" ends up under the empty key.
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        entries[path.substr(1)] = e;  // "./usr/bin/x" -> "/usr/bin/x"
    }
    return entries;
}

// Pixel sizes of the hicolor PNG icons. They are used both to list the expected files and to check
// each PNG's IHDR size, so a new size must be installed at those dimensions.
const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The static members are shared by every test of the suite. SetUpTestSuite fills them once, before
// the first test runs.
class DebPackage : public ::testing::Test {
protected:
    // Built once: the .deb, its unpacked files and its control files.
    static inline std::unique_ptr<TTempDir> work;
    static inline fs::path deb, root, control;
    // Holds the first setup failure. SetUp asserts it is empty, so each test stops with the same
    // reason instead of running without a package.
    static inline std::string setupError;

    // Checks the tools, builds into out with cpack, picks the .deb, then unpacks the file tree
    // into root and the control files into control. Each failure returns at once, leaving the
    // later paths empty.
    static void SetUpTestSuite()
    {
        work = std::make_unique<TTempDir>("odoline-deb");
        // command -v exits non-zero when the tool is not on PATH.
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian", "file"})
            if (Shell(std::string("command -v ") + tool).exitCode != 0) {
                setupError = std::string(tool) + " is missing: scripts/deps installs it";
                return;
            }
        // The programs as built, packed by the same configuration as scripts/package.
        const TRun cpack = Shell(Quote(ODOLINE_CPACK_COMMAND) + " --config " + Quote(ODOLINE_CPACK_CONFIG) +
                                 " -B " + Quote((work->Path() / "out").string()));
        // When several .deb files are present, the last one met in directory order is used.
        for (const auto& e : fs::directory_iterator(work->Path() / "out"))
            if (e.path().extension() == ".deb")
                deb = e.path();
        if (cpack.exitCode != 0 || deb.empty()) {
            setupError = "cpack failed:\n" + cpack.output;
            return;
        }
        root = work->Path() / "root";
        control = work->Path() / "control";
        // Because of &&, the control files are extracted only after the file tree unpacked, and
        // the exit code reports the first step that failed.
        const TRun x = Shell("dpkg-deb -x " + Quote(deb.string()) + " " + Quote(root.string()) +
                             " && dpkg-deb -e " + Quote(deb.string()) + " " + Quote(control.string()));
        if (x.exitCode != 0)
            setupError = "dpkg-deb failed:\n" + x.output;
    }

    static void TearDownTestSuite() { work.reset(); }

    // A failed ASSERT in SetUp keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(setupError.empty()) << setupError; }

    // Reads one control field through dpkg-deb -f. A field that is absent gives empty output,
    // trimmed to "".
    static std::string Field(const std::string& name)
    {
        return Trimmed(Shell("dpkg-deb -f " + Quote(deb.string()) + " " + name).output);
    }
};

TEST_F(DebPackage, NameVersionAndDependencies)
{
    // The architecture comes from the build machine, so on amd64 the file must be
    // odoline_<version>_amd64.deb.
    const std::string arch = Trimmed(Shell("dpkg --print-architecture").output);
    EXPECT_EQ(deb.filename().string(), std::string("odoline_") + ODOLINE_VERSION_TEXT + "_" + arch + ".deb");
    const std::pair<const char*, std::string> fields[] = {
        {"Package", "odoline"}, {"Version", ODOLINE_VERSION_TEXT}, {"Architecture", arch},
        {"Section", "utils"},   {"Priority", "optional"},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(Field(name), value) << name;
    // Only the '<' of the "name <address>" form is checked.
    EXPECT_NE(Field("Maintainer").find('<'), std::string::npos) << "name <address>";

    // Names only; on newer releases some libraries carry a suffix (libqt6core6t64).
    std::set<std::string> depends;
    std::istringstream list(Field("Depends"));
    std::string item;
    // "libc6 (>= 2.34)" becomes "libc6": leading spaces are dropped, then the item is cut at its
    // first space or '('.
    while (std::getline(list, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        depends.insert(item.substr(0, item.find_first_of(" (")));
    }
    const char* needed[] = {
        "libc6",           "libstdc++6",
        "libqt6core6",     "libqt6gui6",
        "libqt6widgets6",  "libqt6printsupport6",
        "libqt6network6",  "libsqlite3-0",           // from the programs (shlibdeps)
        "qt6-qpa-plugins", "qt6-translations-l10n",  // named by the package
    };
    // Prefix match, so libqt6core6t64 satisfies libqt6core6.
    for (const char* name : needed)
        EXPECT_TRUE(std::any_of(depends.begin(), depends.end(),
                                [&](const std::string& d) { return d.rfind(name, 0) == 0; }))
            << name << " not in Depends: " << Field("Depends");
}

TEST_F(DebPackage, HoldsExactlyTheInstalledFiles)
{
    const auto entries = ParseContents(Shell("dpkg-deb -c " + Quote(deb.string())).output);
    // The udev rules folder comes from the build configuration, so the expected path follows it.
    const std::string udev = ODOLINE_UDEV_RULES_DIR;
    struct TExpected {
        std::string path, mode, target;
    };
    std::vector<TExpected> expected = {
        {"/usr/lib/odoline/Odoline/odoline", "-rwxr-xr-x", ""},
        {"/usr/lib/odoline/Odoline/odoline-cli", "-rwxr-xr-x", ""},
        {"/usr/bin/odoline", "lrwxrwxrwx", "../lib/odoline/Odoline/odoline"},
        {"/usr/bin/odoline-cli", "lrwxrwxrwx", "../lib/odoline/Odoline/odoline-cli"},
        {"/usr/bin/odoline-counter-sim", "-rwxr-xr-x", ""},
        {"/usr/share/odoline-counter-sim/wagons/sample.json", "-rw-r--r--", ""},
        {"/usr/share/odoline-counter-sim/wagons/full-logbook.json", "-rw-r--r--", ""},
        {udev + "/99-odoline-dongle.rules", "-rw-r--r--", ""},
        {"/usr/share/applications/odoline.desktop", "-rw-r--r--", ""},
        {"/usr/share/icons/hicolor/scalable/apps/odoline.svg", "-rw-r--r--", ""},
        {std::string("/usr/share/metainfo/") + ODOLINE_APPSTREAM_ID + ".metainfo.xml", "-rw-r--r--", ""},
        {"/usr/share/man/man1/odoline.1.gz", "-rw-r--r--", ""},
        {"/usr/share/man/man1/odoline-cli.1.gz", "-rw-r--r--", ""},
        {"/usr/share/man/man1/odoline-counter-sim.1.gz", "-rw-r--r--", ""},
        {"/usr/share/doc/odoline/copyright", "-rw-r--r--", ""},
        {"/usr/share/doc/odoline/changelog.gz", "-rw-r--r--", ""},
        {"/usr/share/doc/odoline/README.Debian", "-rw-r--r--", ""},
    };
    // One PNG per size; 48 gives /usr/share/icons/hicolor/48x48/apps/odoline.png.
    for (int size : IconSizes) {
        const std::string s = std::to_string(size);
        expected.push_back(
            {"/usr/share/icons/hicolor/" + s + "x" + s + "/apps/odoline.png", "-rw-r--r--", ""});
    }

    // Every entry must be owned by root/root and every folder must be 0755. Files and links go
    // into files.
    std::set<std::string> files;  // everything but folders
    for (const auto& [path, e] : entries) {
        EXPECT_EQ(e.owner, "root/root") << path;
        if (e.mode[0] == 'd')
            EXPECT_EQ(e.mode, "drwxr-xr-x") << path;
        else
            files.insert(path);
    }
    std::set<std::string> wanted;
    // Mode and link target are compared only for expected paths that exist. The link targets are
    // relative, so they still resolve inside the unpacked root.
    for (const auto& x : expected) {
        wanted.insert(x.path);
        const auto it = entries.find(x.path);
        if (it == entries.end())
            continue;  // reported by the comparison of the sets below
        EXPECT_EQ(it->second.mode, x.mode) << x.path;
        EXPECT_EQ(it->second.target, x.target) << x.path;
    }
    // Set equality reports both missing and unexpected files.
    EXPECT_EQ(files, wanted);

    // Installed as they are in the source tree.
    const std::pair<std::string, std::string> copies[] = {
        {udev + "/99-odoline-dongle.rules", "packaging/linux/99-odoline-dongle.rules"},
        {"/usr/share/odoline-counter-sim/wagons/sample.json", "tools/counter-sim/wagons/sample.json"},
        {"/usr/share/odoline-counter-sim/wagons/full-logbook.json",
         "tools/counter-sim/wagons/full-logbook.json"},
        {"/usr/share/applications/odoline.desktop", "packaging/linux/odoline.desktop"},
    };
    // The installed files must match the source tree byte for byte.
    for (const auto& [installed, source] : copies)
        EXPECT_EQ(ReadFile(root.string() + installed), ReadFile(fs::path(ODOLINE_SOURCE_DIR) / source))
            << installed;
}

TEST_F(DebPackage, MenuEntryNamesAnInstalledProgramAndIcon)
{
    const fs::path desktop = root / "usr/share/applications/odoline.desktop";
    const std::string entry = ReadFile(desktop);
    // The first four lines include their newline, so for example "Exec=odoline --x" would not
    // match. The Comment line is matched as written, without a newline.
    const std::string lines[] = {"Exec=odoline\n", "Icon=odoline\n", "Name=Odoline\n",
                                 "Categories=Utility;\n", "Comment=Laufleistungszähler (LLZ) an Güterwagen"};
    for (const auto& line : lines)
        EXPECT_NE(entry.find(line), std::string::npos) << line;
    // Exec gives a bare name found through PATH, so the link in /usr/bin must exist.
    EXPECT_TRUE(fs::exists(root / "usr/bin/odoline")) << "Exec names a program in /usr/bin";

    for (int size : IconSizes) {
        const auto s = std::to_string(size);
        // PngSize gives {0, 0} for a missing or non-PNG file, failing both comparisons.
        const auto [w, h] = PngSize(root / ("usr/share/icons/hicolor/" + s + "x" + s + "/apps/odoline.png"));
        EXPECT_EQ(w, static_cast<unsigned>(size)) << s;
        EXPECT_EQ(h, static_cast<unsigned>(size)) << s;
    }

    const TRun validate = Shell("desktop-file-validate " + Quote(desktop.string()));
    EXPECT_EQ(validate.exitCode, 0) << validate.output;
    const fs::path metainfo =
        root / "usr/share/metainfo" / (std::string(ODOLINE_APPSTREAM_ID) + ".metainfo.xml");
    // --no-net keeps the check offline, and --pedantic also reports the smallest issues.
    const TRun appstream = Shell("appstreamcli validate --no-net --pedantic " + Quote(metainfo.string()));
    EXPECT_EQ(appstream.exitCode, 0) << appstream.output;
    // The metainfo must list a release entry for exactly this version.
    EXPECT_NE(ReadFile(metainfo).find(std::string("<release version=\"") + ODOLINE_VERSION_TEXT + "\""),
              std::string::npos);
}

TEST_F(DebPackage, InstalledCliReadsIntoFoldersNamedOdoline)
{
    // A port number that is no default: the read reaches the simulator only when the settings
    // are found in ~/.config/Odoline/.
    const int port = 7;
    const TTempDir home("odoline-deb-home");
    const fs::path settings = home / ".config/Odoline";
    fs::create_directories(settings);
    // COMPORT=7 is written only under ~/.config/Odoline/, so reaching the simulator proves the CLI
    // looked there.
    WritePreset(settings.string() + "/", {"[Setup]", "COMPORT=" + std::to_string(port), "MASTER=0"});
    // A German desktop: the export files go into its documents folder.
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // The simulator is fed the wagon file installed by the package itself.
    CounterSim sim(root / "usr/share/odoline-counter-sim/wagons/sample.json",
                   CounterSimOptions{port, false, {}, {}, {}});

    // env -u clears the variables that could redirect folders or the language, so only HOME and
    // user-dirs.dirs decide. ODOLINE_PORT_DIR points the CLI at the simulator's ports, and the CLI
    // runs through the /usr/bin link.
    const TRun read =
        Shell("env -u APPDATA -u USERPROFILE -u XDG_CONFIG_HOME -u LANG -u LC_ALL HOME=" +
              Quote(home.Path().string()) + " ODOLINE_PORT_DIR=" + Quote(sim.PortDir().string()) + " " +
              Quote((root / "usr/bin/odoline-cli").string()) + " read");
    EXPECT_EQ(read.exitCode, 0) << read.output;

    std::vector<std::string> exports;
    const fs::path exportDir = home / "Dokumente/Odoline/Export";
    if (fs::is_directory(exportDir))
        for (const auto& e : fs::directory_iterator(exportDir))
            if (e.is_regular_file())
                exports.push_back(e.path().filename().string());
    std::sort(exports.begin(), exports.end());
    // After sorting, "Fahrten " comes before "Wartung ", so the order of the two names is fixed.
    ASSERT_EQ(exports.size(), 2u) << read.output;
    EXPECT_EQ(exports[0].rfind("Fahrten ", 0), 0u) << exports[0];
    EXPECT_EQ(exports[1].rfind("Wartung ", 0), 0u) << exports[1];
    for (const auto& f : exports)
        EXPECT_EQ(fs::path(f).extension(), ".csv") << f;
    // The read also creates the archive folder and saves the settings file beside the preset.
    EXPECT_TRUE(fs::is_directory(exportDir / "Archiv"));
    EXPECT_TRUE(fs::exists(settings / odoline::PresetFileName));
    // Nothing named after the folder of the link.
    for (const char* stray : {".config/bin", "Documents/bin"})
        EXPECT_FALSE(fs::exists(home / stray)) << stray;
}

TEST_F(DebPackage, ProgramsRunAndAgreeOnTheVersion)
{
    const TRun cli = Shell(Quote((root / "usr/bin/odoline-cli").string()) + " --version");
    EXPECT_EQ(cli.exitCode, 0);
    // The --version reply must equal "odoline-cli " plus the package's Version field.
    EXPECT_EQ(Trimmed(cli.output), "odoline-cli " + Field("Version"));
    const TRun sim = Shell(Quote((root / "usr/bin/odoline-counter-sim").string()) + " --help");
    EXPECT_EQ(sim.exitCode, 0) << sim.output;
    const TRun changelog = Shell("zcat " + Quote((root / "usr/share/doc/odoline/changelog.gz").string()));
    // The first changelog line must start with the "odoline (<version>) " header.
    EXPECT_EQ(changelog.output.rfind("odoline (" + Field("Version") + ") ", 0), 0u) << changelog.output;
}

// The manual pages are the installed programs' own --help, word for word and in German.
TEST_F(DebPackage, ManualPagesAreTheProgramsHelp)
{
    // Without man the pages cannot be rendered, so the test is skipped rather than failed.
    if (Shell("command -v man").exitCode != 0)
        GTEST_SKIP() << "man (package man-db) is not installed";
    for (const char* program : {"odoline", "odoline-cli", "odoline-counter-sim"}) {
        SCOPED_TRACE(program);
        const TRun help = Shell(Quote((root / "usr/bin" / program).string()) + " --help");
        ASSERT_EQ(help.exitCode, 0) << help.output;
        const std::string page = (root / "usr/share/man/man1" / (std::string(program) + ".1.gz")).string();
        // MANWIDTH=200 keeps help lines unbroken so they can be found word for word, and
        // LANG=C.UTF-8 keeps the umlauts.
        const TRun man = Shell("MANWIDTH=200 LANG=C.UTF-8 man -l " + Quote(page) + " 2>&1");
        ASSERT_EQ(man.exitCode, 0) << man.output;
        // BESCHREIBUNG is the German heading of the description section.
        EXPECT_NE(man.output.find("BESCHREIBUNG"), std::string::npos) << man.output;
        std::istringstream lines(help.output);
        for (std::string line; std::getline(lines, line);) {
            // Each non-blank help line, trimmed, must appear somewhere in the page. Their order is
            // not checked.
            if (!Trimmed(line).empty()) {
                EXPECT_NE(man.output.find(Trimmed(line)), std::string::npos) << line;
            }
        }
    }
    // What the hand-written page once lacked.
    const TRun cli = Shell("zcat " + Quote((root / "usr/share/man/man1/odoline-cli.1.gz").string()));
    EXPECT_NE(cli.output.find("history"), std::string::npos);
    EXPECT_NE(cli.output.find("6 Z\u00e4hler gelesen, aber eine Exportdatei"), std::string::npos);
}

TEST_F(DebPackage, PostinstTellsAboutDialoutAndChangesNoGroup)
{
    // Stand-ins for every program that could change a user, a group or a device: each call is
    // written down.
    const TTempDir sandbox("odoline-deb-postinst");
    const fs::path bin = sandbox / "bin", calls = sandbox / "calls";
    fs::create_directories(bin);
    for (const char* tool : {"adduser", "addgroup", "usermod", "gpasswd", "groupadd", "useradd", "chgrp",
                             "chown", "setfacl", "udevadm"}) {
        std::ofstream(bin / tool) << "#!/bin/sh\necho \"" << tool << " $*\" >> " << Quote(calls.string())
                                  << "\n";
        // owner_all gives this user read, write and execute, enough to run the scripts.
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    struct TCase {
        const char* name;
        std::string args;
        bool note;
    };
    // An empty old version after configure is a first install. Only then must the note be printed.
    const TCase cases[] = {
        {"first install", "configure ''", true},
        {"upgrade", "configure 2.2.1", false},
        {"abort-upgrade", "abort-upgrade 2.2.1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRun run = Shell("PATH=" + Quote(bin.string()) + ":/usr/bin:/bin sh " +
                               Quote((control / "postinst").string()) + " " + c.args);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        // The note is recognised by "dialout" in double quotes.
        EXPECT_EQ(run.output.find("\"dialout\"") != std::string::npos, c.note) << run.output;
        EXPECT_FALSE(fs::exists(calls)) << ReadFile(calls);
    }
}

TEST_F(DebPackage, LintianFindsNoErrors)
{
    // --fail-on error makes error tags set the exit code, and --tag-display-limit 0 lists every
    // occurrence.
    const TRun lintian = Shell("lintian --fail-on error --tag-display-limit 0 " + Quote(deb.string()));
    // Printed every time, so warnings show in the test log even when the test passes.
    std::cout << "lintian " << deb.filename().string() << ":\n" << lintian.output << std::flush;
    EXPECT_EQ(lintian.exitCode, 0) << lintian.output;
    // Error tags are also checked in the text: one after any newline here, and one at the very
    // start of the output on the next line.
    EXPECT_EQ(lintian.output.find("\nE: "), std::string::npos);
    EXPECT_NE(lintian.output.rfind("E: ", 0), 0u);
}

}  // namespace
