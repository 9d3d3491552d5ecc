// odoline-cli: the program's workflows without a window.
//
//   odoline-cli read  [--port N] [PQZN]
//   odoline-cli write [--port N] [--from FILE] [--set KEY=VALUE]... [PQZN]
//   odoline-cli zero  --code CODE|- --name NAME [--port N] [PQZN]
//   odoline-cli --version
//
// Folders and preset as the program computes them; each command runs the window's own
// workflow on the same screen model and writes the same export files. There are no
// questions on the way: what the command line says is the confirmation.
#include "EditRules.h"
#include "MainFormCore.h"
#include "OdolineVersion.h"
#include "PlatformConfig.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "ZeroingWorkflow.h"
#include "protocol/RecordFields.h"
#include "record/Dates.h"
#include "settings/DataFolders.h"
#include "settings/Preset.h"
#include "text/Codepage1252.h"
#include "text/TextNumbers.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace odoline;

namespace {

enum ExitCode {
    ExitOk = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitNoPort = 3,
    ExitEnvironment = 4,
    ExitRefused = 5
};

void Usage(std::ostream& out)
{
    out << "Aufruf: odoline-cli read  [--port N] [PQZN]\n"
           "        odoline-cli write [--port N] [--from DATEI] [--set SCHLÜSSEL=WERT]... [PQZN]\n"
           "        odoline-cli zero  --code CODE|- --name NAME [--port N] [PQZN]\n"
           "        odoline-cli --version\n"
           "\n"
           "  read        liest den Zähler am eingestellten Port aus und schreibt die Exportdateien\n"
           "  write       schreibt Wartungsdaten in den Zähler, jeden Wert mit Rücklesen:\n"
           "              liest zuerst den Zähler wie \"read\", übernimmt die angegebenen Werte,\n"
           "              schreibt dann den ganzen Datensatz wie \"Schreiben\" im Fenster und liest neu.\n"
           "              Nicht angegebene Werte bleiben, wie der Zähler sie hat.\n"
           "  --from DATEI  Zeilen \"Schlüssel;Wert\" wie in der Exportdatei \"Wartung ...csv\"\n"
           "              (eine solche Datei kann direkt dienen; Messwerte wie Kilometerstand,\n"
           "              Laufzeit oder Bearbeiter darin werden übergangen)\n"
           "  --set SCHLÜSSEL=WERT  ein Wert, nach der Datei angewandt; mehrfach möglich\n"
           "              Schlüssel: Halter, Wagennummer, LetzteIL, LetzteIS1, LetzteIS2 (TT.MM.JJ\n"
           "              oder - für kein Datum), WerkstattNrIL, WerkstattNrIS1, WerkstattNrIS2,\n"
           "              Radsatznummer1..6, DifferenzRadsatz1/km..6/km, RadsatznummerLLZ (1..6),\n"
           "              RadDMR (700..1000 oder 9999)\n"
           "  zero        Nullstellung: Name speichern, Zähler nullen, neue Werte lesen\n"
           "  --code CODE Zugangscode (ZUGANGSCODE der Voreinstellung); \"-\" liest ihn aus der\n"
           "              ersten Zeile der Standardeingabe, damit er nicht in der Prozessliste steht\n"
           "  --name NAME Bearbeiter, höchstens "
        << ZusatzdatenLen("Bearbeiter")
        << " Zeichen\n"
           "  --port N    Port COM<N> statt des Ports aus der Voreinstellung\n"
           "  PQZN        alle Datenordner im Programmordner\n"
           "\n"
           "write und zero nur im Master-Modus (MASTER=1). Es gibt keine Rückfragen: die\n"
           "Befehlszeile ist die Bestätigung.\n"
           "Exit-Code 0 nur, wenn alles gelungen ist; 1 Fehler am Zähler, 2 Aufruf, 3 kein\n"
           "Lesegerät, 4 Umgebung, 5 abgelehnt (Eingabe, Zugangscode, kein Master-Modus).\n";
}

// After a write a value is either confirmed (green), failed (red) or, when it was given but
// not reached, still neutral.
enum class TMarks { Read, Write };

std::string Mark(const TControl& c, TMarks marks)
{
    if (c.Color() == ColourFailed)
        return "   (Fehler)";
    if (marks == TMarks::Write && c.Color() == ColourNeutral)
        return "   (nicht geschrieben)";
    return "";
}

std::string PickerText(const TDatePicker& p)
{
    if (p.DisplayFormat().find('d') == std::string::npos)
        return p.DisplayFormat();
    const auto day = std::chrono::floor<std::chrono::days>(p.DateTime());
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buf;
}

void Line(const std::string& label, const std::string& value, const TControl& c, TMarks marks = TMarks::Read)
{
    std::string head = label + ":";
    head.append(22 - std::min<std::size_t>(22, Utf8Length(head)), ' ');  // width in characters
    std::printf("  %s %s%s\n", head.c_str(), value.c_str(), Mark(c, marks).c_str());
}

void PrintRecord(const TMainFormCore& core, TMarks marks = TMarks::Read)
{
    const TScreenModel& s = core.Screen;
    std::printf("%s\n\nWartungsdaten\n", s.Caption.Text().c_str());
    Line("Halter", s.BesitzerEdit.Text(), s.BesitzerEdit, marks);
    Line("Wagennummer", s.WagenEdit.Text(), s.WagenEdit, marks);
    const std::pair<const char*, const TDatePicker*> dates[] = {{"Letzte IL", &s.LetzteILDTP},
                                                                {"Letzte IS1", &s.LetzteIS1DTP},
                                                                {"Letzte IS2 / Neubau", &s.LetzteIS2DTP}};
    const TComboBox* workshops[] = {&s.WerkstattILCombo, &s.WerkstattIS1Combo, &s.WerkstattIS2Combo};
    const char* workshopLabels[] = {"Werkstatt Nr. IL", "Werkstatt Nr. IS1", "Werkstatt Nr. IS2"};
    for (int i = 0; i < 3; ++i) {
        Line(dates[i].first, PickerText(*dates[i].second), *dates[i].second, marks);
        Line(workshopLabels[i], workshops[i]->Text(), *workshops[i], marks);
    }
    std::printf("\nRadsatzdaten    %-18s %-16s %s\n", "Radsatznummer", "Revisionsstand", "Kilometerstand");
    for (int n = 1; n <= 6; ++n) {
        TScreenModel& m = const_cast<TScreenModel&>(s);
        std::string mark = Mark(m.RadsatzEdit(n), marks);
        if (mark.empty())
            mark = Mark(m.RadsRevEdit(n), marks);
        std::printf("  %s Radsatz %d  %-18s %-16s %s%s\n", m.RadsBtn(n).Down() ? "*" : " ", n,
                    m.RadsatzEdit(n).Text().c_str(), (m.RadsRevEdit(n).Text() + " km").c_str(),
                    m.RadsKMText(n).Text().c_str(), mark.c_str());
    }
    std::printf("  (* Radsatz mit LLZ)\n\nKontrollwerte\n");
    Line("Kilometerstand", s.KMText.Text() + " km", s.KMText);
    Line("Letzte Fahrt", s.KMDateText.Text(), s.KMDateText);
    Line("Laufzeit", s.LaufzeitText.Text() + " h:m", s.LaufzeitText);
    Line("Batteriedatum", s.BatterieText.Text(), s.BatterieText);
    Line("Batteriestatus", std::to_string(s.BatteryStatusGauge.Position()) + " %", s.BatteryStatusGauge);
    Line("Seriennummer", s.SerienNrText.Text(), s.SerienNrText);
    Line("Tempo max.", s.MaxSpeedText.Text() + " km/h", s.MaxSpeedText);
    Line("Temperatur max.", s.MaxTempText.Text() + " °C", s.MaxTempText);
    Line("Rad Ø", s.RadEdit.Text() + " mm", s.RadEdit, marks);
    Line("Nullstellung", s.NullDatumText.Text() + " " + s.NullZeitText.Text(), s.NullDatumText);
    Line("Bearbeiter", s.BearbeiterText.Text(), s.BearbeiterText);
    std::printf("\nFahrtenbuch\n  %s\n  %zu Tage angezeigt\n", s.FahrtenStatus.Text().c_str(),
                core.Fahrtenbuch.empty() ? std::size_t{0}
                                         : static_cast<std::size_t>(s.FahrtenGrid.RowCount() - 1));
}

void PrintResult(const TMainFormCore& core)
{
    if (!core.Screen.SpacePanel.Text().empty())
        std::printf("\n%s\n", core.Screen.SpacePanel.Text().c_str());
    std::printf("\n");
    for (const auto& f : core.SavedExportFiles)
        std::printf("Exportiert: %s\n", f.c_str());
    std::printf("Ergebnis: %s\n", core.Screen.ActionBtn.Text().c_str());
}

// The main window's core without a window: folders, preset and port as at start-up.
struct TSession {
    TPresetStore preset;
    THeadlessEnvironment env;
    std::unique_ptr<TMainFormCore> core;
};

// Options every command takes: --port N and PQZN. The others of the command are left in
// args. Returns an exit code when the session could not be set up.
std::optional<int> OpenSession(TSession& session, std::vector<std::string>& args, const char* argv0,
                               const TPlatformConfig& config)
{
    std::optional<int> port;
    std::vector<std::string> own, startup;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port") {
            port = i + 1 < args.size() ? TryStrToInt(args[++i]) : std::nullopt;
            if (!port) {
                std::cerr << "odoline-cli: --port braucht eine Zahl\n";
                return ExitUsage;
            }
        } else if (args[i].rfind("--", 0) == 0 && i + 1 < args.size()) {
            own.push_back(args[i]);
            own.push_back(args[++i]);
        } else if (args[i].rfind("--", 0) == 0) {
            std::cerr << "odoline-cli: " << args[i] << " braucht einen Wert\n";
            return ExitUsage;
        } else {
            startup.push_back(args[i]);
        }
    }
    args = std::move(own);

    std::vector<char*> fakeArgv{const_cast<char*>(argv0)};
    for (auto& a : startup)
        fakeArgv.push_back(a.data());
    TDataFolders folders;
    try {
        folders =
            SetupDataFolders(TStartupInputs::FromSystem(static_cast<int>(fakeArgv.size()), fakeArgv.data()));
    } catch (const EEnvironmentMissing& e) {
        std::cerr << "odoline-cli: " << e.what() << '\n';
        return ExitEnvironment;
    }

    session.core = std::make_unique<TMainFormCore>(session.env, session.preset, folders, config);
    TMainFormCore& core = *session.core;
    core.ApplyPreset();
    if (port)
        session.preset.PresetText.SetValue("COMPORT", std::to_string(*port));
    core.FormActivate();
    if (!core.Serial1.Connected()) {
        std::cerr << "Fehler: Kein Lesegerät angeschlossen! (" << core.Serial1.Port() << ": "
                  << core.Serial1.LastOpenError() << ")\n";
        return ExitNoPort;
    }
    return std::nullopt;
}

bool WantsHelp(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == "--help" || a == "-h"; });
}

int Read(std::vector<std::string> args, const char* argv0, const TPlatformConfig& config)
{
    TSession session;
    if (const auto failed = OpenSession(session, args, argv0, config))
        return *failed;
    if (!args.empty()) {
        std::cerr << "odoline-cli: unbekannte Option " << args.front() << "\n";
        return ExitUsage;
    }
    TMainFormCore& core = *session.core;
    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);
    PrintRecord(core);
    PrintResult(core);
    return ok ? ExitOk : ExitFailed;
}

// --- write: values for the record on screen ---

// A record value given on the command line or in a file, by its export file key.
struct TRecordValue {
    std::string key, value, origin;  // origin: where it came from, for messages
};

// Keys of the maintenance export file that are readings of the counter, not part of the
// record the write stores: skipped, so that an export file can serve as input.
bool IsReadingKey(std::string_view key)
{
    static const char* const keys[] = {
        "SerienNrLLZ",        "Kilometerstand",       "LetzteFahrt", "Laufzeit",
        "TempoMax",           "TemperaturMax",        "Batterie",    "Batteriedatum",
        "Nullstellung Datum", "Nullstellung Uhrzeit", "Bearbeiter"};
    return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The text of a values file: UTF-8 (with or without byte-order mark) or, as the program's
// own export files are, code page 1252.
std::string FileText(const std::string& bytes)
{
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return bytes.substr(3);
    if (Utf16ToUtf8(Utf8ToUtf16(bytes)) == bytes)
        return bytes;
    return Cp1252ToUtf8(bytes);
}

bool ReadValuesFile(const std::string& path, std::vector<TRecordValue>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "Fehler: Die Datei \"" << path << "\" kann nicht gelesen werden.\n";
        return false;
    }
    std::ostringstream raw;
    raw << in.rdbuf();
    std::istringstream lines(FileText(raw.str()));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto sep = line.find(';');
        const std::string origin = path + ", Zeile " + std::to_string(number);
        if (sep == std::string::npos) {
            std::cerr << "Fehler: " << origin << ": \"Schlüssel;Wert\" erwartet.\n";
            return false;
        }
        out.push_back({line.substr(0, sep), line.substr(sep + 1), origin});
    }
    return true;
}

// Puts one value on screen as typing it would: the control's new text on the neutral
// background of an edited field. Returns a message when the value cannot be taken.
std::optional<std::string> Enter(TMainFormCore& core, const TRecordValue& v)
{
    TScreenModel& s = core.Screen;
    auto text = [&](TControl& control, std::size_t fieldLength) -> std::optional<std::string> {
        if (Utf8Length(v.value) > fieldLength)
            return v.key + ": höchstens " + std::to_string(fieldLength) + " Zeichen";
        control.SetText(v.value);
        EditChange(core, control);
        return std::nullopt;
    };
    auto numbered = [&](const char* prefix, const char* suffix) -> int {
        const std::string p = prefix, sfx = suffix;
        if (v.key.size() != p.size() + 1 + sfx.size() || v.key.rfind(p, 0) != 0 || !v.key.ends_with(sfx))
            return 0;
        const char n = v.key[p.size()];
        return n >= '1' && n <= '6' ? n - '0' : 0;
    };

    // Record values: at most the length of their field in the counter.
    if (v.key == "Halter")
        return text(s.BesitzerEdit, ZusatzdatenLen("Halter"));
    if (v.key == "Wagennummer")
        return text(s.WagenEdit, ZusatzdatenLen("Wagennummer"));
    if (v.key == "WerkstattNrIL")
        return text(s.WerkstattILCombo, ZusatzdatenLen("IL-Werkstatt"));
    if (v.key == "WerkstattNrIS1")
        return text(s.WerkstattIS1Combo, ZusatzdatenLen("IS1-Werkstatt"));
    if (v.key == "WerkstattNrIS2")
        return text(s.WerkstattIS2Combo, ZusatzdatenLen("IS2-Werkstatt"));
    if (v.key == "RadDMR") {
        if (!WheelDiameterAccepted(v.value))
            return "RadDMR: 700..1000 mm oder 9999";
        // Not a record field: the window's typing limit.
        return text(s.RadEdit, static_cast<std::size_t>(s.RadEdit.MaxLength()));
    }
    // The numbered keys are the field names themselves.
    if (const int n = numbered("Radsatznummer", ""))
        return text(s.RadsatzEdit(n), FindZusatzdaten(v.key)->Len);
    if (const int n = numbered("DifferenzRadsatz", "/km"))
        return text(s.RadsRevEdit(n), FindZusatzdaten(v.key)->Len);
    if (v.key == "RadsatznummerLLZ") {
        if (v.value.size() != 1 || v.value[0] < '1' || v.value[0] > '6')
            return "RadsatznummerLLZ: eine Zahl von 1 bis 6";
        s.RadsBtn(v.value[0] - '0').SetDown(true);
        return std::nullopt;
    }
    const std::pair<const char*, TDatePicker*> dates[] = {
        {"LetzteIL", &s.LetzteILDTP}, {"LetzteIS1", &s.LetzteIS1DTP}, {"LetzteIS2", &s.LetzteIS2DTP}};
    for (const auto& [key, picker] : dates) {
        if (v.key != key)
            continue;
        std::optional<int> day = v.value == "-" ? std::optional<int>(EmptyDate) : std::nullopt;
        if (!day && v.value.size() == 8)
            day = MaintenanceDateFromText(v.value, DayNumberOf(core.Env.Now()));
        if (!day)
            return v.key + ": ein Datum TT.MM.JJ (" + std::to_string(int(PickerFirstDay.year())) + " bis " +
                   std::to_string(int(PickerLastDay.year())) + ") oder - für kein Datum";
        picker->SetDateTime(LocalDateTimeOf(*day));
        LetzteDTPChange(core, *picker);
        return std::nullopt;
    }
    if (IsReadingKey(v.key))
        return std::nullopt;
    return "unbekannter Schlüssel \"" + v.key + "\"";
}

// Checks every value against a scratch record, so that nothing is sent when one is wrong.
bool CheckValues(const std::vector<TRecordValue>& values)
{
    THeadlessEnvironment env;
    TPresetStore preset;
    TMainFormCore scratch(env, preset, TDataFolders{}, TPlatformConfig{});
    bool ok = true;
    for (const auto& v : values) {
        if (const auto problem = Enter(scratch, v)) {
            std::cerr << "Fehler: " << v.origin << ": " << *problem << "\n";
            ok = false;
        }
    }
    return ok;
}

int Write(std::vector<std::string> args, const char* argv0, const TPlatformConfig& config)
{
    TSession session;
    if (const auto failed = OpenSession(session, args, argv0, config))
        return *failed;
    TMainFormCore& core = *session.core;

    std::vector<TRecordValue> fromFile, fromOptions;
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--from") {
            if (!ReadValuesFile(args[i + 1], fromFile))
                return ExitUsage;
        } else if (args[i] == "--set") {
            const auto eq = args[i + 1].find('=');
            if (eq == std::string::npos) {
                std::cerr << "odoline-cli: --set braucht SCHLÜSSEL=WERT\n";
                return ExitUsage;
            }
            fromOptions.push_back({args[i + 1].substr(0, eq), args[i + 1].substr(eq + 1), "--set"});
        } else {
            std::cerr << "odoline-cli: unbekannte Option " << args[i] << "\n";
            return ExitUsage;
        }
    }
    std::vector<TRecordValue> values = std::move(fromFile);
    values.insert(values.end(), fromOptions.begin(), fromOptions.end());
    if (values.empty()) {
        std::cerr << "odoline-cli: write braucht --from DATEI oder --set SCHLÜSSEL=WERT\n";
        return ExitUsage;
    }
    if (!CheckValues(values))
        return ExitRefused;
    if (!core.MasterMode) {
        std::cerr << "Fehler: Schreiben ist nur im Master-Modus erlaubt (MASTER=1 in der Voreinstellung).\n";
        return ExitRefused;
    }

    // As in the window: read first, so that the values not given stay as the counter has them.
    ShowOperationStatus(core, "lesen", true, false);
    const bool readOk = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, readOk);
    if (!readOk) {
        PrintRecord(core);
        PrintResult(core);
        std::cerr << "Fehler: Der Zähler konnte nicht vollständig gelesen werden; es wurde nichts "
                     "geschrieben.\n";
        return ExitFailed;
    }
    for (const auto& v : values)
        Enter(core, v);
    core.IsGeandert = true;

    bool ok = false;
    try {
        ok = DatenSchreibenExecute(core);
    } catch (const EComPortError& e) {
        PrintRecord(core, TMarks::Write);
        PrintResult(core);
        std::cerr << "Fehler: " << e.what() << '\n';
        return ExitFailed;
    }
    PrintRecord(core, TMarks::Write);
    PrintResult(core);
    return ok ? ExitOk : ExitFailed;
}

// --- zero ---

// The zeroing dialog filled in from the command line.
class TCommandLineDialog : public INullstellungDialog {
public:
    TCommandLineDialog(std::string code, std::string name) : code_(std::move(code)), name_(std::move(name)) {}
    TNullstellungAnswer Execute(const std::string& zugangscode) override
    {
        return {NullstellungOkResult(code_, zugangscode, name_), code_, name_};
    }

private:
    std::string code_, name_;
};

int Zero(std::vector<std::string> args, const char* argv0, const TPlatformConfig& config)
{
    TSession session;
    std::optional<std::string> code, name;
    // The options are checked before the port is touched.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--code")
            code = args[i + 1];
        else if (args[i] == "--name")
            name = args[i + 1];
    }
    if (!code || !name) {
        std::cerr << "odoline-cli: zero braucht --code und --name\n";
        return ExitUsage;
    }
    if (*code == "-") {
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        code = line;
    }
    if (const auto failed = OpenSession(session, args, argv0, config))
        return *failed;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (args[i] != "--code" && args[i] != "--name") {
            std::cerr << "odoline-cli: unbekannte Option " << args[i] << "\n";
            return ExitUsage;
        }
    }
    TMainFormCore& core = *session.core;
    if (!core.MasterMode) {
        std::cerr
            << "Fehler: Die Nullstellung ist nur im Master-Modus erlaubt (MASTER=1 in der Voreinstellung).\n";
        return ExitRefused;
    }

    TCommandLineDialog dialog(*code, *name);
    TZeroingResult result = TZeroingResult::Failed;
    std::string portError;
    try {
        result = NullBtnClick(core, dialog);
    } catch (const EComPortError& e) {
        portError = e.what();
    }
    if (result == TZeroingResult::NotRun) {
        // As in the dialog: no word on which of the two was wrong.
        std::cerr << "Fehler: Zugangscode oder Bearbeiter nicht gültig; keine Nullstellung.\n";
        return ExitRefused;
    }
    if (result == TZeroingResult::Refused)
        return ExitRefused;

    const TScreenModel& s = core.Screen;
    std::printf("Nullstellung\n");
    Line("Bearbeiter", s.BearbeiterText.Text(), s.BearbeiterText);
    Line("Kilometerstand", s.KMText.Text() + " km", s.KMText);
    Line("Letzte Fahrt", s.KMDateText.Text(), s.KMDateText);
    Line("Laufzeit", s.LaufzeitText.Text(), s.LaufzeitText);
    Line("Tempo max.", s.MaxSpeedText.Text() + " km/h", s.MaxSpeedText);
    Line("Temperatur max.", s.MaxTempText.Text() + " °C", s.MaxTempText);
    Line("Nullstellung", s.NullDatumText.Text(), s.NullDatumText);
    PrintResult(core);
    if (!portError.empty()) {
        std::cerr << "Fehler: " << portError << '\n';
        return ExitFailed;
    }
    return result == TZeroingResult::Ok ? ExitOk : ExitFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    TunePrecisionTimers();
    const TPlatformConfig config = TPlatformConfig::FromEnvironment();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        Usage(std::cerr);
        return ExitUsage;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    const bool known = command == "read" || command == "write" || command == "zero";
    if (command == "--help" || command == "-h" || (known && WantsHelp(args))) {
        Usage(std::cout);
        return ExitOk;
    }
    if (command == "--version") {
        std::cout << "odoline-cli " << ODOLINE_VERSION_TEXT << '\n';
        return ExitOk;
    }
    try {
        if (command == "read")
            return Read(args, argv[0], config);
        if (command == "write")
            return Write(args, argv[0], config);
        if (command == "zero")
            return Zero(args, argv[0], config);
    } catch (const std::exception& e) {
        // A port error that reached the top (adapter pulled out): reported, never silent.
        std::cerr << "Fehler: " << e.what() << '\n';
        return ExitFailed;
    }
    std::cerr << "odoline-cli: unbekannter Befehl \"" << command << "\"\n";
    Usage(std::cerr);
    return ExitUsage;
}
