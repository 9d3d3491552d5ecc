#include "settings/DataFolders.h"

#include "Environment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace odoline;

namespace {

// The tests write folders with "/"; the program's folder texts use the platform's separator.
std::string P(std::string path)
{
    // Each '/' is replaced in place, so one expected path serves every platform: it comes back
    // unchanged where PathDelim is '/' and converted where it is not.
    for (char& c : path)
        if (c == '/')
            c = PathDelim;
    return path;
}

// A small world: environment, files and the folders created, in order.
struct FakeSystem {
    // A name absent from this map reads as unset (nullopt), while an entry with an empty value is
    // a set variable; LinuxStandInsForTheVariables relies on that difference.
    std::map<std::string, std::string> env;
    // Both fileExists and readFile consult this map, so a path stored here exists and reads
    // successfully with these exact bytes.
    std::map<std::string, std::string> files;
    // readFile looks here before files, so a path in both maps still fails with the stored result.
    std::map<std::string, TResult> refused;  // there, but the reading routine refuses them
    // The fake's forceDirectories always reports success, so the code under test never sees a
    // failed creation.
    std::vector<std::string> created;

    // The lambdas capture this, so the FakeSystem must outlive the returned inputs and every call
    // that uses them; changes to the maps made after Inputs are still seen.
    TStartupInputs Inputs(std::string exe, std::vector<std::string> args = {})
    {
        TStartupInputs in;
        in.exePath = std::move(exe);
        in.args = std::move(args);
        in.getEnv = [this](const std::string& n) -> std::optional<std::string> {
            auto it = env.find(n);
            if (it == env.end())
                return std::nullopt;
            return it->second;
        };
        // Refused paths count as present, so the code under test goes on to the read and meets its
        // failure rather than treating the file as absent.
        in.fileExists = [this](const std::string& p) { return files.count(p) > 0 || refused.count(p) > 0; };
        in.readFile = [this](const std::string& p, std::string& bytes) {
            if (auto r = refused.find(p); r != refused.end())
                return r->second;
            auto it = files.find(p);
            // A path in neither map fails with ENOENT, the same error a real read of a missing
            // file gives.
            if (it == files.end())
                return TResult::FromOsError(ENOENT);
            bytes = it->second;
            return TResult::Success();
        };
        in.forceDirectories = [this](const std::string& p) {
            created.push_back(p);
            return true;
        };
        return in;
    }
};

// With APPDATA, USERPROFILE and HOME all set, the non-portable path works without an ini.
FakeSystem Standard()
{
    FakeSystem s;
    s.env["APPDATA"] = P("/home/anna/AppData");
    s.env["USERPROFILE"] = P("/home/anna");
    s.env["HOME"] = P("/home/anna");
    return s;
}

}  // namespace

TEST(DataFolders, StandardFoldersAreCreatedInOrder)
{
    FakeSystem s = Standard();
    // For the executable "/opt/Odoline/odoline", AppDir keeps everything up to and including the
    // last separator, and AppFolderName is the last folder of that directory.
    const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
    EXPECT_EQ(f.AppDir, P("/opt/Odoline/"));
    EXPECT_EQ(f.AppFolderName, "Odoline");
    // The settings folder is APPDATA, a separator, the program folder's name and a closing
    // separator; Export, its Archiv subfolder and Help sit under USERPROFILE's Documents folder.
    EXPECT_EQ(f.UserDataDir, P("/home/anna/AppData/Odoline/"));
    EXPECT_EQ(f.ExportDir, P("/home/anna/Documents/Odoline/Export/"));
    EXPECT_EQ(f.ArchiveDir, P("/home/anna/Documents/Odoline/Export/Archiv/"));
    EXPECT_EQ(f.HelpDir, P("/home/anna/Documents/Odoline/Help/"));
    // The expected vector is built from f's own fields, so this checks the exact strings and the
    // order UserDataDir, ExportDir, ArchiveDir; HelpDir is never created.
    EXPECT_EQ(s.created, (std::vector<std::string>{f.UserDataDir, f.ExportDir, f.ArchiveDir}));
}

TEST(DataFolders, PortableWordOnlyAsExactFirstArgument)
{
    struct Case {
        std::vector<std::string> args;
        bool portable;
    };
    // Only an exact "PQZN" in the first position switches portable mode: lower or mixed case, a
    // trailing blank, the second position and no arguments at all do not.
    const Case cases[] = {
        {{"PQZN"}, true},       {{"PQZN", "x"}, true}, {{"pqzn"}, false}, {{"Pqzn"}, false},
        {{"x", "PQZN"}, false}, {{"PQZN "}, false},    {{}, false},
    };
    for (const auto& c : cases) {
        FakeSystem s = Standard();
        const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline"), c.args));
        const std::string what = c.args.empty() ? "<none>" : c.args[0];
        EXPECT_EQ(f.PortableMode, c.portable) << what;
        if (c.portable) {
            // In portable mode all four data folders are the program's own folder, and nothing is
            // created because that folder already exists.
            for (const auto* dir : {&f.UserDataDir, &f.ExportDir, &f.ArchiveDir, &f.HelpDir})
                EXPECT_EQ(*dir, P("/opt/Odoline/")) << what;
            EXPECT_TRUE(s.created.empty()) << what;
        } else {
            EXPECT_EQ(f.UserDataDir, P("/home/anna/AppData/Odoline/")) << what;
            // Without portable mode, the three standard folders are created just as in
            // StandardFoldersAreCreatedInOrder.
            EXPECT_EQ(s.created.size(), 3u) << what;
        }
    }
}

TEST(DataFolders, PortableWordReadsNoVariable)
{
    // With an empty environment, MissingVariableIsFatalAndCreatesNothing shows that the
    // non-portable path throws; here the portable word must avoid that throw altogether.
    FakeSystem s;  // no environment at all
    EXPECT_NO_THROW(SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline"), {"PQZN"})));
}

TEST(DataFolders, InstallationIniUserAppData)
{
    const std::string ini = P("/opt/Odoline/Installation.ini");
    struct Case {
        const char* name;
        std::string bytes;
        std::string value;  // UserAppData as it stands in the file
    };
    // The string holds the mark FF FE followed by the UTF-16 little-endian units of
    // "UserAppData=/dät" plus CR LF: 18 units, 36 bytes. The big-endian one below has 16 units and
    // no line end, so the value runs to the end of the file.
    const std::string u16le = std::string("\xFF\xFE", 2) +
                              std::string("U\0s\0e\0r\0A\0p\0p\0D\0a\0t\0a\0=\0/\0d\0\xE4\0t\0\r\0\n\0", 36);
    const std::string u16be =
        std::string("\xFE\xFF", 2) + std::string("\0U\0s\0e\0r\0A\0p\0p\0D\0a\0t\0a\0=\0/\0d\0\xE4\0t", 32);
    // The key matches in any letter case, must be followed directly by '=', and is taken from the
    // first matching line. Its value runs untrimmed to the line end, later '=' signs included. A
    // byte-order mark selects UTF-8 or UTF-16; without one, the bytes are read as code page 1252,
    // so 0xE4 becomes ä.
    const Case cases[] = {
        {"plain", "[Pfade]\r\nUserAppData=/srv/Daten\r\n", "/srv/Daten"},
        {"lower-case key", "userappdata=/srv/Daten\r\n", "/srv/Daten"},
        {"first line counts", "UserAppData=/a\r\nUserAppData=/b\r\n", "/a"},
        {"value kept untrimmed", "UserAppData= /srv/x=y \n", " /srv/x=y "},
        {"blank before =", "UserAppData =/srv/Daten\r\n", ""},
        {"no key", "[Pfade]\r\nAnderes=1\r\n", ""},
        {"empty file", "", ""},
        {"utf-8 bom", "\xEF\xBB\xBFUserAppData=/dät\r\n", "/dät"},
        {"utf-16 le bom", u16le, "/dät"},
        {"utf-16 be bom", u16be, "/dät"},
        {"code page 1252", "UserAppData=/d\xE4t\r\n", "/dät"},
    };
    for (const auto& c : cases) {
        // APPDATA is left unset on purpose: the ini value replaces the APPDATA-based folder
        // entirely, without the folder name appended. USERPROFILE is still needed for the export
        // folder.
        FakeSystem s;  // APPDATA must not be needed when the ini exists
        s.env["USERPROFILE"] = P("/home/anna");
        s.files[ini] = c.bytes;
        const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
        // The value as it stands, then the separator.
        EXPECT_EQ(f.UserDataDir, c.value + PathDelim) << c.name;
        EXPECT_EQ(f.ExportDir, P("/home/anna/Documents/Odoline/Export/")) << c.name;
        // The result message stays empty even for a missing key or an empty file; only a file that
        // cannot be read fills it.
        EXPECT_EQ(f.InstallationIniResult.message, "") << c.name;
    }

    // A file that is there but refused counts as one without the key, and says why.
    FakeSystem s;
    s.env["USERPROFILE"] = P("/home/anna");
    // A refusal gives an empty UserAppData value, exactly like a file without the key, so
    // UserDataDir shrinks to a lone separator.
    s.refused[ini] = TResult::Failure("Die Datei ist größer als 1 MiB und wird nicht gelesen.");
    const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
    EXPECT_EQ(f.UserDataDir, std::string(1, PathDelim));
    // The message names the file in quotes, then a lone CR, then the read routine's own reason.
    EXPECT_EQ(f.InstallationIniResult.message,
              "Die Datei \"" + ini +
                  "\" kann nicht gelesen werden.\rDie Datei ist größer als 1 MiB und wird "
                  "nicht gelesen.");
}

TEST(DataFolders, ProgramInRootFolder)
{
    FakeSystem s = Standard();
    // With the program directly in the root folder, AppFolderName is empty, and the joins then
    // produce doubled separators such as "AppData//"; the test pins that result.
    const auto f = SetupDataFolders(s.Inputs(P("/odoline")));
    EXPECT_EQ(f.AppDir, P("/"));
    EXPECT_EQ(f.AppFolderName, "");
    EXPECT_EQ(f.UserDataDir, P("/home/anna/AppData//"));
    EXPECT_EQ(f.HelpDir, P("/home/anna/Documents//Help/"));
}

#ifndef _WIN32
// On Linux the settings folder comes from APPDATA if set (even empty), else from a non-empty
// XDG_CONFIG_HOME, else from HOME plus ".config". The Documents base is USERPROFILE if set, else
// HOME. An empty APPDATA thus gives "/Odoline/" (empty text, separator, name, separator).
TEST(DataFolders, LinuxStandInsForTheVariables)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        std::string userDataDir;
        std::string exportDir;
    };
    const Case cases[] = {
        {"windows names win",
         {{"APPDATA", P("/a")}, {"USERPROFILE", P("/p")}, {"HOME", P("/h")}, {"XDG_CONFIG_HOME", P("/x")}},
         P("/a/Odoline/"),
         P("/p/Documents/Odoline/Export/")},
        {"xdg config",
         {{"HOME", P("/h")}, {"XDG_CONFIG_HOME", P("/x")}},
         P("/x/Odoline/"),
         P("/h/Documents/Odoline/Export/")},
        {"home only", {{"HOME", P("/h")}}, P("/h/.config/Odoline/"), P("/h/Documents/Odoline/Export/")},
        {"empty xdg ignored",
         {{"HOME", P("/h")}, {"XDG_CONFIG_HOME", ""}},
         P("/h/.config/Odoline/"),
         P("/h/Documents/Odoline/Export/")},
        {"set but empty APPDATA",
         {{"APPDATA", ""}, {"HOME", P("/h")}},
         P("/Odoline/"),
         P("/h/Documents/Odoline/Export/")},
    };
    for (const auto& c : cases) {
        FakeSystem s;
        s.env = c.env;
        const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
        EXPECT_EQ(f.UserDataDir, c.userDataDir) << c.name;
        EXPECT_EQ(f.ExportDir, c.exportDir) << c.name;
    }
}

// Without USERPROFILE the export and help folders follow the desktop's documents folder
// (XDG_DOCUMENTS_DIR in user-dirs.dirs), "Documents" when it names none.
TEST(DataFolders, LinuxDocumentsFolderOfTheDesktop)
{
    struct Case {
        const char* name;
        std::string userDirs;  // the file's text; empty: no file
        std::string helpDir;
        bool xdgConfigHome = false;
    };
    // A line counts even with leading blanks, CR LF or backslash-escaped quotes, and its value is
    // accepted as "$HOME/" followed by more text or as an absolute path. The bare home folder, a
    // relative path, an unclosed quote or another variable fall back to "Documents".
    const Case cases[] = {
        {"german desktop",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         P("/h/Dokumente/Odoline/Help/")},
        {"in XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", P("/h/Dokumente/Odoline/Help/"),
         true},
        {"absolute, escapes, blanks", "  XDG_DOCUMENTS_DIR=\"/daten/Meine \\\"Akten\\\"/\"\r\n",
         P("/daten/Meine \"Akten\"/Odoline/Help/")},
        {"no file", "", P("/h/Documents/Odoline/Help/")},
        {"no such line", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", P("/h/Documents/Odoline/Help/")},
        {"the home folder itself", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", P("/h/Documents/Odoline/Help/")},
        {"relative", "XDG_DOCUMENTS_DIR=\"Dokumente\"\n", P("/h/Documents/Odoline/Help/")},
        {"unclosed quote", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\n", P("/h/Documents/Odoline/Help/")},
        {"other variable", "XDG_DOCUMENTS_DIR=\"$HOMEPATH/x\"\n", P("/h/Documents/Odoline/Help/")},
    };
    for (const auto& c : cases) {
        FakeSystem s;
        s.env = {{"HOME", P("/h")}};
        if (c.xdgConfigHome)
            s.env["XDG_CONFIG_HOME"] = P("/x");
        if (!c.userDirs.empty())
            s.files[c.xdgConfigHome ? P("/x/user-dirs.dirs") : P("/h/.config/user-dirs.dirs")] = c.userDirs;
        const auto f = SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
        EXPECT_EQ(f.HelpDir, c.helpDir) << c.name;
        // The export folder is the help folder with "Help/" (5 characters) replaced by "Export/";
        // for example "/h/Dokumente/Odoline/Help/" gives "/h/Dokumente/Odoline/Export/".
        EXPECT_EQ(f.ExportDir, f.HelpDir.substr(0, f.HelpDir.size() - 5) + "Export/") << c.name;
    }

    // USERPROFILE set: as on Windows, whatever the desktop says.
    FakeSystem s;
    s.env = {{"HOME", P("/h")}, {"USERPROFILE", P("/p")}};
    s.files[P("/h/.config/user-dirs.dirs")] = "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // The user-dirs file says Dokumente, but USERPROFILE wins and the usual Documents path is
    // used.
    EXPECT_EQ(SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline"))).HelpDir, P("/p/Documents/Odoline/Help/"));
}

#endif

TEST(DataFolders, MissingVariableIsFatalAndCreatesNothing)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        bool withIni;
        const char* missing;
    };
    const Case cases[] = {
        {"nothing set", {}, false, "APPDATA"},
        {"no profile", {{"APPDATA", P("/a")}}, false, "USERPROFILE"},
        {"ini but no profile", {}, true, "USERPROFILE"},
        {"empty home is no home", {{"HOME", ""}}, false, "APPDATA"},
    };
    for (const auto& c : cases) {
        FakeSystem s;
        s.env = c.env;
        if (c.withIni)
            s.files[P("/opt/Odoline/Installation.ini")] = "UserAppData=/d\r\n";
        try {
            SetupDataFolders(s.Inputs(P("/opt/Odoline/odoline")));
            // Reaching this line means SetupDataFolders returned instead of throwing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EEnvironmentMissing& e) {
            EXPECT_EQ(e.Variable(), c.missing) << c.name;
            // The exception text must contain "Umgebungsvariable " followed by the variable's
            // name, not just carry the name in Variable().
            EXPECT_NE(std::string(e.what()).find("Umgebungsvariable " + std::string(c.missing)),
                      std::string::npos)
                << e.what();
        }
        // The throw happens before any forceDirectories call, even in the case where the ini was
        // already read.
        EXPECT_TRUE(s.created.empty()) << c.name;
    }
}
