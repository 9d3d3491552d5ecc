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
//
// What it prints is what it got: a value that this run did not obtain from the counter
// shows "-", with "(Fehler)" where obtaining it failed, never the window's start-up
// texts. The exit code is 0 only when everything asked for succeeded.
#include "EditRules.h"
#include "Environment.h"
#include "HistoryRecorder.h"
#include "MainFormCore.h"
#include "OdolineVersion.h"
#include "PlatformConfig.h"
#include "ReadWorkflow.h"
#include "WriteWorkflow.h"
#include "ZeroingWorkflow.h"
#include "history/HistoryColumns.h"
#include "protocol/RecordFields.h"
#include "record/Dates.h"
#include "record/NumberFormat.h"
#include "record/ReadRules.h"
#include "record/WagonRecord.h"
#include "settings/DataFolders.h"
#include "settings/Preset.h"
#include "text/Codepage1252.h"
#include "text/TextLines.h"
#include "text/TextNumbers.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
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
    ExitRefused = 5,
    ExitExportFailed = 6
};

void Usage(std::ostream& out)
{
    out << "Aufruf: odoline-cli read  [--port N] [PQZN]\n"
           "        odoline-cli write [--port N] [--from DATEI] [--set SCHLÜSSEL=WERT]... [PQZN]\n"
           "        odoline-cli zero  --code CODE|- --name NAME [--port N] [PQZN]\n"
           "        odoline-cli history [WAGEN] [--csv] [PQZN]\n"
           "        odoline-cli history --import [PQZN]\n"
           "        odoline-cli --version\n"
           "\n"
           "  read        liest den Zähler am eingestellten Port aus und schreibt die Exportdateien\n"
           "  write       schreibt Wartungsdaten in den Zähler, jeden Wert mit Rücklesen:\n"
           "              liest zuerst den Zähler wie \"read\", schreibt dann nur die angegebenen\n"
           "              Werte (und die Zeilen, die aus ihnen folgen) wie \"Schreiben\" im Fenster\n"
           "              und liest neu. Nicht angegebene Werte bleiben, wie der Zähler sie hat.\n"
           "  --from DATEI  Zeilen \"Schlüssel;Wert\" wie in der Exportdatei \"Wartung ...csv\"\n"
           "              (eine solche Datei kann direkt dienen; Messwerte wie Kilometerstand,\n"
           "              Laufzeit oder Bearbeiter darin werden übergangen)\n"
           "  --set SCHLÜSSEL=WERT  ein Wert, nach der Datei angewandt; mehrfach möglich\n"
           "              Schlüssel: Halter, Wagennummer, LetzteIL, LetzteIS1, LetzteIS2 (TT.MM.JJ\n"
           "              oder - für kein Datum), WerkstattNrIL, WerkstattNrIS1, WerkstattNrIS2,\n"
           "              Radsatznummer1..6, DifferenzRadsatz1/km..6/km, RadsatznummerLLZ (1..6),\n"
           "              RadDMR (700..1000 oder 9999)\n"
           "              Jeder Wert gilt nur, wenn er auch ins Feld getippt werden könnte\n"
           "              (Zeichen, Länge); sonst wird nichts gesendet.\n"
           "  zero        Nullstellung: Name speichern, Zähler nullen, neue Werte lesen\n"
           "  --code CODE Zugangscode (ZUGANGSCODE der Voreinstellung); \"-\" liest ihn aus der\n"
           "              ersten Zeile der Standardeingabe, damit er nicht in der Prozessliste steht\n"
           "  --name NAME Bearbeiter, höchstens "
        << ZusatzdatenLen("Bearbeiter")
        << " Zeichen\n"
           "  history     der Verlauf: alle bekannten Wagen mit letztem Lesen, Kilometerstand,\n"
           "              km pro Tag (Mittel der letzten 90 Tage), Tagen seit IL, IS1, IS2 und,\n"
           "              wo die Voreinstellung Intervalle hat (INTERVALL_IL, INTERVALL_IS1,\n"
           "              INTERVALL_IS2 in Monaten), den Fälligkeiten; mit WAGEN dessen Vorgänge\n"
           "  --csv       dasselbe als CSV (Semikolon, Zahlen im Format des Systems)\n"
           "  --import    liest die Exportdateien im Export- und Archivordner in den Verlauf\n"
           "  --port N    Port COM<N> statt des Ports aus der Voreinstellung\n"
           "  PQZN        alle Datenordner im Programmordner (genau so geschrieben)\n"
           "\n"
           "write und zero nur im Master-Modus (MASTER=1). Es gibt keine Rückfragen: die\n"
           "Befehlszeile ist die Bestätigung. Ein Wert, den der Lauf nicht vom Zähler erhalten\n"
           "hat, steht als \"-\" da, mit \"(Fehler)\", wo das Lesen oder Schreiben fehlschlug.\n"
           "\n"
           "Exit-Code: 0 nur, wenn alles gelungen ist (auch die Exportdateien und das\n"
           "Neulesen nach dem Schreiben); 1 Fehler am Zähler oder am Anschluss, 2 Aufruf,\n"
           "3 kein Lesegerät, 4 Umgebung (Datenordner, Voreinstellung oder Installation.ini\n"
           "nicht lesbar), 5 abgelehnt (Eingabe, Zugangscode, kein Master-Modus),\n"
           "6 Zähler gelesen, aber eine Exportdatei konnte nicht gespeichert werden.\n"
           "history: 0 gelungen, 1 Wagen nicht im Verlauf, 4 Verlauf nicht lesbar,\n"
           "6 eingelesen, aber Dateien nicht lesbar (sie werden aufgeführt).\n";
}

// A message of the program for the terminal: its CR line breaks as LF.
std::string ConsoleText(std::string text)
{
    std::replace(text.begin(), text.end(), '\r', '\n');
    return text;
}

// The same on one line: the CR line breaks as blanks.
std::string OneLine(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\r')
            c = ' ';
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    }
    return out;
}

// Why the port did not open, in German; the system's own text where there is no better one.
std::string OpenFailureText(const TComPort& port)
{
    switch (port.LastOpenFailure()) {
    case TOpenFailure::NotFound:
        return port.DevicePath() + " ist nicht vorhanden";
    case TOpenFailure::Permission:
        return "keine Berechtigung, " + port.DevicePath() +
               " zu öffnen (Benutzer in die Gruppe des Geräts aufnehmen, meist dialout)";
    case TOpenFailure::InUse:
        return port.DevicePath() + " wird von einem anderen Programm benutzt";
    default:
        return port.LastOpenError();
    }
}

// --- The command line ---

struct TOptions {
    std::optional<int> port;
    bool portable = false;                                    // PQZN
    std::vector<std::pair<std::string, std::string>> values;  // write: ("--from", file), ("--set", k=v)
    std::optional<std::string> code, name;                    // zero
};

// Reads the arguments after the command. Every argument must be one the command takes:
// a misspelt option or a "pqzn" that would quietly change nothing is a usage error.
std::optional<TOptions> ParseOptions(const std::string& command, const std::vector<std::string>& args)
{
    TOptions o;
    auto takes = [&](const std::string& option) {
        if (option == "--port")
            return true;
        if (command == "write")
            return option == "--from" || option == "--set";
        if (command == "zero")
            return option == "--code" || option == "--name";
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "PQZN") {
            o.portable = true;
            continue;
        }
        if (a.rfind("-", 0) != 0) {
            std::cerr << "odoline-cli: unbekanntes Argument \"" << a << "\"";
            if (SameTextAscii(a, "PQZN"))
                std::cerr << " (das Wort für den Programmordner heißt genau PQZN)";
            std::cerr << "\n";
            return std::nullopt;
        }
        if (!takes(a)) {
            std::cerr << "odoline-cli: " << command << " kennt die Option \"" << a << "\" nicht\n";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            std::cerr << "odoline-cli: " << a << " braucht einen Wert\n";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (a == "--port") {
            o.port = TryStrToInt(value);
            if (!o.port || value.find_first_not_of("0123456789") != std::string::npos) {
                std::cerr << "odoline-cli: --port braucht eine Zahl\n";
                return std::nullopt;
            }
        } else if (a == "--code") {
            o.code = value;
        } else if (a == "--name") {
            o.name = value;
        } else {
            o.values.emplace_back(a, value);
        }
    }
    return o;
}

// --- Printing what was got ---

// What a control shows, as the workflows have marked it: a value is printed only when this
// run got it from the counter (read, or written and confirmed); otherwise "-", with the
// reason when there is one.
std::string Shown(const TControl& c, const std::string& value)
{
    switch (c.ValueState()) {
    case TValueState::Read:
    case TValueState::Written:
        return value;
    case TValueState::Failed:
    case TValueState::WriteFailed:
        return "-   (Fehler)";
    case TValueState::Edited:
        return "-   (nicht geschrieben)";  // given, and the write stopped before it
    case TValueState::Initial:
    case TValueState::NotReached:
        break;
    }
    return "-";
}

bool Got(const TControl& c)
{
    return c.ValueState() == TValueState::Read || c.ValueState() == TValueState::Written;
}

std::string PickerText(const TDatePicker& p)
{
    if (p.DisplayFormat().find('d') == std::string::npos) {
        // The empty date's dashes, without the picker's leading blanks.
        const std::string& f = p.DisplayFormat();
        return f.substr(std::min(f.find_first_not_of(' '), f.size()));
    }
    const auto day = std::chrono::floor<std::chrono::days>(p.DateTime());
    const std::chrono::year_month_day ymd{day};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()));
    return buf;
}

void Line(const std::string& label, const std::string& shown)
{
    std::string head = label + ":";
    head.append(22 - std::min<std::size_t>(22, Utf8Length(head)), ' ');  // width in characters
    std::printf("  %s %s\n", head.c_str(), shown.c_str());
}

void PrintRecord(const TMainFormCore& core)
{
    TScreenModel& s = const_cast<TScreenModel&>(core.Record.Screen);
    std::printf("%s\n\nWartungsdaten\n", s.Caption.Text().c_str());
    for (const TRecordField* f : RecordFieldsInWriteOrder()) {
        if (f->Group != TFieldGroup::Wartung)
            continue;
        const TControl& c = s.FieldControl(*f);
        const std::string text = f->ControlKind == TFieldControl::DatePicker
                                     ? PickerText(static_cast<const TDatePicker&>(c))
                                     : c.Text();
        Line(std::string(f->Caption), Shown(c, text));
    }

    // The wheelset that carries the counter: the buttons' state says whether the counter's
    // value stands there.
    const bool carrierGot = Got(s.Rads1Btn);
    std::printf("\nRadsatzdaten    %-18s %-16s %s\n", "Radsatznummer", "Revisionsstand", "Kilometerstand");
    for (int n = 1; n <= 6; ++n) {
        const TEdit& number = s.RadsatzEdit(n);
        const TEdit& offset = s.RadsRevEdit(n);
        const TStaticText& km = s.RadsKMText(n);
        std::string mark;
        for (const TControl* c :
             {static_cast<const TControl*>(&number), static_cast<const TControl*>(&offset)}) {
            const std::string shown = Shown(*c, "");
            if (shown.size() > 1 && (mark.empty() || shown.find("Fehler") != std::string::npos))
                mark = shown.substr(1);  // the note after the "-"
        }
        const bool carries = carrierGot && s.RadsBtn(n).Down();
        std::printf("  %s Radsatz %d  %-18s %-16s %s%s\n", carries ? "*" : " ", n,
                    (Got(number) ? number.Text() : std::string("-")).c_str(),
                    (Got(offset) ? offset.Text() + " km" : std::string("-")).c_str(),
                    (Got(km) ? km.Text() : std::string("-")).c_str(), mark.c_str());
    }
    if (carrierGot)
        std::printf("  (* Radsatz mit LLZ)\n");
    else
        Line("Radsatz mit LLZ", Shown(s.Rads1Btn, ""));

    std::printf("\nKontrollwerte\n");
    Line("Kilometerstand", Shown(s.KMText, s.KMText.Text() + " km"));
    Line("Letzte Fahrt", Shown(s.KMDateText, s.KMDateText.Text()));
    Line("Laufzeit", Shown(s.LaufzeitText, s.LaufzeitText.Text() + " h:m"));
    Line("Batteriedatum", Shown(s.BatterieText, s.BatterieText.Text()));
    Line("Batteriestatus",
         Shown(s.BatteryStatusGauge, std::to_string(s.BatteryStatusGauge.Position()) + " %"));
    Line("Seriennummer", Shown(s.SerienNrText, s.SerienNrText.Text()));
    Line("Tempo max.", Shown(s.MaxSpeedText, s.MaxSpeedText.Text() + " km/h"));
    Line("Temperatur max.", Shown(s.MaxTempText, s.MaxTempText.Text() + " °C"));
    Line("Rad Ø", Shown(s.RadEdit, s.RadEdit.Text() + " mm"));
    Line("Nullstellung", Shown(s.NullDatumText, s.NullDatumText.Text() + " " + s.NullZeitText.Text()));
    Line("Bearbeiter", Shown(s.BearbeiterText, s.BearbeiterText.Text()));
    const std::string status = s.FahrtenStatus.Text().empty() ? "-" : s.FahrtenStatus.Text();
    // The grid keeps one empty row when it has no line.
    std::printf("\nFahrtenbuch\n  %s\n  %zu Tage angezeigt\n", status.c_str(),
                core.Record.Fahrtenbuch.empty() ? std::size_t{0}
                                                : static_cast<std::size_t>(s.FahrtenGrid.RowCount() - 1));
}

// The closing lines: the panel's message, the export files, and the result of the whole
// command, which is "Ok" only when everything asked for succeeded.
void PrintResult(const TMainFormCore& core, const std::vector<std::string>& exported,
                 const std::string& failure)
{
    if (!core.Record.Screen.SpacePanel.Text().empty())
        std::printf("\n%s\n", ConsoleText(core.Record.Screen.SpacePanel.Text()).c_str());
    std::printf("\n");
    for (const auto& f : exported)
        std::printf("Exportiert: %s\n", f.c_str());
    const std::string caption = OperationResultCaption(
        failure.empty(), std::chrono::milliseconds(core.Counter.StopZeit - core.Counter.StartZeit));
    std::printf("Ergebnis: %s%s\n", caption.c_str(), failure.empty() ? "" : (": " + failure).c_str());
}

// --- The session: the main window's core without a window ---

struct TSession {
    TPresetStore preset;
    THeadlessEnvironment env;
    std::unique_ptr<TMainFormCore> core;
};

// Folders, preset and port as at start-up. masterText: the command needs master mode and
// refuses with this text before the port is touched (nullptr: it does not). Returns an exit
// code when the session could not be set up.
// Folders and preset as at start-up, no port. Returns an exit code when they cannot be set up.
std::optional<int> OpenSettings(TSession& session, bool portable, const char* argv0,
                                const TPlatformConfig& config)
{
    std::vector<char*> argv{const_cast<char*>(argv0)};
    std::string word = "PQZN";
    if (portable)
        argv.push_back(word.data());
    TDataFolders folders;
    try {
        folders = SetupDataFolders(TStartupInputs::FromSystem(static_cast<int>(argv.size()), argv.data()));
    } catch (const EEnvironmentMissing& e) {
        std::cerr << "odoline-cli: " << ConsoleText(e.what()) << '\n';
        return ExitEnvironment;
    }
    if (!folders.InstallationIniError.empty()) {
        std::cerr << "Fehler: " << ConsoleText(folders.InstallationIniError) << '\n';
        return ExitEnvironment;
    }

    session.core = std::make_unique<TMainFormCore>(session.env, session.preset, folders, config);
    session.core->ApplyPreset();
    // Settings that are there but cannot be read: said so, and nothing is done on guesses
    // (COM1, read-only mode) in their place.
    if (!session.preset.LoadError.empty()) {
        std::cerr << "Fehler: " << ConsoleText(session.preset.LoadError) << '\n';
        return ExitEnvironment;
    }
    return std::nullopt;
}

// Folders, preset and port as at start-up. masterText: the command needs master mode and
// refuses with this text before the port is touched (nullptr: it does not). Returns an exit
// code when the session could not be set up.
std::optional<int> OpenSession(TSession& session, const TOptions& options, const char* argv0,
                               const TPlatformConfig& config, const char* masterText,
                               const char* noAdapterText)
{
    if (const auto failed = OpenSettings(session, options.portable, argv0, config))
        return failed;
    TMainFormCore& core = *session.core;
    if (masterText && !core.Context.MasterMode) {
        std::cerr << "Fehler: " << masterText << " (MASTER=1 in der Voreinstellung \""
                  << session.preset.FileName << "\").\n";
        return ExitRefused;
    }
    if (options.port)
        session.preset.PresetText.SetValue("COMPORT", std::to_string(*options.port));
    core.FormActivate();
    if (!core.Counter.Serial1.Connected()) {
        std::cerr << OneLine(noAdapterText) << " (" << core.Counter.Serial1.Port() << ": "
                  << OpenFailureText(core.Counter.Serial1) << ")\n";
        return ExitNoPort;
    }
    return std::nullopt;
}

// The export files of a read that read everything: how many it should have saved.
std::string ExportFailure(const TMainFormCore& core, std::size_t expected)
{
    if (core.Record.SavedExportFiles.size() >= expected)
        return {};
    return expected - core.Record.SavedExportFiles.size() == 1
               ? "eine Exportdatei konnte nicht gespeichert werden"
               : "die Exportdateien konnten nicht gespeichert werden";
}

int Read(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    TSession session;
    if (const auto failed = OpenSession(session, options, argv0, config, nullptr, NoAdapterStatusText))
        return *failed;
    TMainFormCore& core = *session.core;
    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);

    const std::string exportFailure = ok ? ExportFailure(core, 2) : std::string();
    PrintRecord(core);
    PrintResult(core, core.Record.SavedExportFiles,
                !ok ? "der Zähler konnte nicht vollständig gelesen werden" : exportFailure);
    return !ok ? ExitFailed : !exportFailure.empty() ? ExitExportFailed : ExitOk;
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
    const TRecordField* f = FindRecordField(key);
    return f && f->WriteRow == 0;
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
    std::string bytes;
    if (const TResult r = ReadWholeFile(path, bytes); !r) {
        std::cerr << "Fehler: Die Datei \"" << path
                  << "\" kann nicht gelesen werden: " << ConsoleText(r.message) << "\n";
        return false;
    }
    int number = 0;
    for (const std::string& line : SplitLines(FileText(bytes))) {
        ++number;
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

// The control a record value goes to, or nullptr for a reading key or an unknown key.
TControl* ControlOf(TScreenModel& s, const std::string& key)
{
    const TRecordField* f = FindRecordField(key);
    return f && f->WriteRow != 0 ? &s.FieldControl(*f) : nullptr;
}

// Puts one value on screen as typing it would: the text the field's typing rule makes of
// it, on the neutral background of an edited field. Returns a message (naming the key)
// when the value breaks that rule; the screen is then unchanged.
std::optional<std::string> Enter(TMainFormCore& core, const TRecordValue& v)
{
    TScreenModel& s = core.Record.Screen;
    TControl* control = ControlOf(s, v.key);
    if (!control) {
        if (IsReadingKey(v.key))
            return std::nullopt;
        return "unbekannter Schlüssel \"" + v.key + "\"";
    }

    if (control->Kind() == TControlKind::DatePicker) {
        auto& picker = static_cast<TDatePicker&>(*control);
        std::optional<int> day = v.value == "-" ? std::optional<int>(EmptyDate) : std::nullopt;
        if (!day && v.value.size() == 8)
            day = MaintenanceDateFromText(v.value, DayNumberOf(core.Context.Env.Now()));
        if (!day)
            return v.key + ": ein Datum TT.MM.JJ (" + std::to_string(int(PickerFirstDay.year())) + " bis " +
                   std::to_string(int(PickerLastDay.year())) + ") oder - für kein Datum";
        picker.SetDateTime(LocalDateTimeOf(*day));
        LetzteDTPChange(core.Record, picker);
        return std::nullopt;
    }
    if (control->Kind() == TControlKind::SpeedButton) {
        if (v.value.size() != 1 || v.value[0] < '1' || v.value[0] > '6')
            return v.key + ": eine Zahl von 1 bis 6";
        WheelsetButtonClick(core.Record, s.RadsBtn(v.value[0] - '0'));
        core.Record.IsGeandert = true;
        return std::nullopt;
    }

    const TFieldText typed = CheckFieldText(control->Name(), v.value);
    if (!typed.Accepted)
        return v.key + ": " + typed.Refusal;
    if (FindRecordField(v.key)->Typing == TTypingRule::Diameter && !WheelDiameterAccepted(typed.Text))
        return v.key + ": 700..1000 mm oder 9999";
    // As the window's change events: the value is the user's now.
    control->SetText(typed.Text);
    if (IsWorkshopCombo(s, *control))
        WerkstattComboChange(core.Record, *control);
    else
        EditChange(core.Record, *control);
    return std::nullopt;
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

int Write(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    std::vector<TRecordValue> fromFile, fromOptions;
    for (const auto& [option, value] : options.values) {
        if (option == "--from") {
            if (!ReadValuesFile(value, fromFile))
                return ExitUsage;
        } else {
            const auto eq = value.find('=');
            if (eq == std::string::npos) {
                std::cerr << "odoline-cli: --set braucht SCHLÜSSEL=WERT\n";
                return ExitUsage;
            }
            fromOptions.push_back({value.substr(0, eq), value.substr(eq + 1), "--set"});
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

    TSession session;
    if (const auto failed = OpenSession(session, options, argv0, config,
                                        "Schreiben ist nur im Master-Modus erlaubt", NoAdapterMessage))
        return *failed;
    TMainFormCore& core = *session.core;

    // As in the window: read first, so that the write goes to a counter whose record is on
    // screen whole.
    ShowOperationStatus(core, "lesen", true, false);
    const bool readOk = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, readOk);
    if (!readOk) {
        PrintRecord(core);
        PrintResult(core, core.Record.SavedExportFiles,
                    "der Zähler konnte nicht vollständig gelesen werden; es wurde nichts geschrieben");
        return ExitFailed;
    }
    std::string exportFailure = ExportFailure(core, 2);
    std::vector<std::string> exported = core.Record.SavedExportFiles;

    std::set<const TControl*> given;
    for (const auto& v : values) {
        Enter(core, v);
        if (TControl* c = ControlOf(core.Record.Screen, v.key))
            given.insert(c);
    }

    TWriteOutcome outcome;
    std::string portError;
    try {
        outcome = WriteRecord(core, given);
    } catch (const EComPortError& e) {
        portError = e.what();
    }
    if (outcome.ReadAgain) {
        if (exportFailure.empty())
            exportFailure = ExportFailure(core, 1);
        exported.insert(exported.end(), core.Record.SavedExportFiles.begin(),
                        core.Record.SavedExportFiles.end());
    }
    const std::string failure = !portError.empty()   ? "Fehler am Anschluss"
                                : !outcome.Written   ? "nicht alle Werte wurden geschrieben"
                                : !outcome.ReadAgain ? "geschrieben, aber der Zähler konnte danach nicht "
                                                       "vollständig gelesen werden"
                                                     : exportFailure;
    PrintRecord(core);
    PrintResult(core, exported, failure);
    if (!portError.empty())
        std::cerr << "Fehler: " << portError << '\n';
    if (!outcome.Written || !outcome.ReadAgain)
        return ExitFailed;
    return exportFailure.empty() ? ExitOk : ExitExportFailed;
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

int Zero(const TOptions& options, const char* argv0, const TPlatformConfig& config)
{
    // Everything that can be checked is checked before the port is touched.
    if (!options.code || !options.name) {
        std::cerr << "odoline-cli: zero braucht --code und --name\n";
        return ExitUsage;
    }
    std::string code = *options.code;
    if (code == "-") {
        std::getline(std::cin, code);
        if (!code.empty() && code.back() == '\r')
            code.pop_back();
    }
    if (const auto refusal = NullstellungLengthRefusal(*options.name)) {
        std::cerr << "Fehler: " << *refusal << " Es wurde nichts an den Zähler gesendet.\n";
        return ExitRefused;
    }

    TSession session;
    if (const auto failed =
            OpenSession(session, options, argv0, config, "Die Nullstellung ist nur im Master-Modus erlaubt",
                        NoAdapterStatusText))
        return *failed;
    TMainFormCore& core = *session.core;

    TCommandLineDialog dialog(code, *options.name);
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

    const TScreenModel& s = core.Record.Screen;
    const bool ok = result == TZeroingResult::Ok && portError.empty();
    std::printf("Nullstellung\n");
    Line("Bearbeiter", Shown(s.BearbeiterText, s.BearbeiterText.Text()));
    Line("Kilometerstand", Shown(s.KMText, s.KMText.Text() + " km"));
    Line("Letzte Fahrt", Shown(s.KMDateText, s.KMDateText.Text()));
    Line("Laufzeit", Shown(s.LaufzeitText, s.LaufzeitText.Text()));
    Line("Tempo max.", Shown(s.MaxSpeedText, s.MaxSpeedText.Text() + " km/h"));
    Line("Temperatur max.", Shown(s.MaxTempText, s.MaxTempText.Text() + " °C"));
    Line("Nullstellung", Shown(s.NullDatumText, s.NullDatumText.Text() + " " + s.NullZeitText.Text()));
    PrintResult(core, {},
                ok                  ? std::string()
                : portError.empty() ? "Nullstellung nicht bestätigt"
                                    : "Fehler am Anschluss");
    if (!portError.empty()) {
        std::cerr << "Fehler: " << portError << '\n';
        return ExitFailed;
    }
    return ok ? ExitOk : ExitFailed;
}

// --- The history ---

// A CSV field: quoted when it holds the separator, a quote or a line break.
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(";\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Rows printed as CSV, or as columns padded to their widest text (in characters).
void PrintTable(const std::vector<std::vector<std::string>>& rows, bool csv)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], Utf8Length(row[i]));
        }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (csv) {
                line += (i ? ";" : "") + CsvField(row[i]);
            } else {
                line += row[i];
                if (i + 1 < row.size())
                    line += std::string(widths[i] - Utf8Length(row[i]) + 2, ' ');
            }
        }
        std::cout << line << '\n';
    }
}

// A list of the history as a table: the headings, then a line a row; a cell without a text
// shows "-", so that no column of the printed table is blank.
template <typename Row>
std::vector<std::vector<std::string>> TableOf(const std::vector<THistoryColumn<Row>>& columns,
                                              const std::vector<Row>& rows,
                                              const THistoryNumberFormat& format)
{
    std::vector<std::vector<std::string>> table(1);
    for (const THistoryColumn<Row>& column : columns)
        table.front().push_back(column.Header);
    for (const Row& row : rows) {
        std::vector<std::string>& line = table.emplace_back();
        for (const THistoryColumn<Row>& column : columns) {
            std::string text = column.Text(row, format);
            line.push_back(text.empty() ? std::string(NoValueText) : std::move(text));
        }
    }
    return table;
}

int History(const std::vector<std::string>& args, const char* argv0, const TPlatformConfig& config)
{
    bool csv = false, import = false, portable = false;
    std::optional<std::string> wagon;
    for (const std::string& a : args) {
        if (a == "--csv") {
            csv = true;
        } else if (a == "--import") {
            import = true;
        } else if (a == "PQZN") {
            portable = true;
        } else if (a.rfind("-", 0) == 0 || wagon) {
            std::cerr << "odoline-cli: history kennt \"" << a
                      << "\" nicht\n(odoline-cli --help zeigt den Aufruf)\n";
            return ExitUsage;
        } else {
            wagon = a;
        }
    }
    if (import && (wagon || csv)) {
        std::cerr << "odoline-cli: history --import nimmt keinen Wagen und kein --csv\n";
        return ExitUsage;
    }
    TSession session;
    if (const auto failed = OpenSettings(session, portable, argv0, config))
        return *failed;
    TMainFormCore& core = *session.core;
    TImportReport firstImport;
    if (const TResult r = OpenHistory(core.Context, &firstImport); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (!firstImport.Problems.empty())
        std::cerr << ConsoleText(ImportReportText(firstImport)) << '\n';

    if (import) {
        const TImportReport report =
            ImportExportFiles(core.Context.History, ExportFolders(core.Context.Folders));
        std::cout << ConsoleText(ImportReportText(report)) << '\n';
        if (!report.Database)
            return ExitEnvironment;
        return report.Problems.empty() ? ExitOk : ExitExportFailed;
    }

    const THistoryNumberFormat format{core.Context.Separators, false};
    if (!wagon) {
        std::vector<TWagonSummary> wagons;
        if (const TResult r = core.Context.History.Wagons(wagons); !r) {
            std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
            return ExitEnvironment;
        }
        const TMaintenanceIntervals intervals = MaintenanceIntervalsOf(core.Context.Preset.PresetText);
        const int today = DayNumberOf(core.Context.Env.Now());
        std::vector<TWagonLine> lines;
        for (const TWagonSummary& w : wagons)
            lines.push_back({w, WagonDueOf(w, intervals, today)});
        PrintTable(TableOf(WagonColumns(intervals), lines, format), csv);
        return ExitOk;
    }

    std::vector<THistoryOperation> operations;
    if (const TResult r = core.Context.History.Operations(*wagon, operations); !r) {
        std::cerr << "Fehler: " << ConsoleText(r.message) << '\n';
        return ExitEnvironment;
    }
    if (operations.empty()) {
        std::cerr << "Fehler: Der Wagen \"" << *wagon << "\" ist im Verlauf nicht bekannt.\n";
        return ExitFailed;
    }
    PrintTable(TableOf(OperationColumns(), operations, format), csv);
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv)
{
    // The user's language for the system's own texts (a port or file error), as the window
    // has through Qt.
    std::setlocale(LC_ALL, "");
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
    const bool help = std::any_of(args.begin(), args.end(),
                                  [](const std::string& a) { return a == "--help" || a == "-h"; });
    if (command == "--help" || command == "-h" || (known && help)) {
        Usage(std::cout);
        return ExitOk;
    }
    if (command == "--version") {
        std::cout << "odoline-cli " << ODOLINE_VERSION_TEXT << '\n';
        return ExitOk;
    }
    if (command == "history") {
        if (help) {
            Usage(std::cout);
            return ExitOk;
        }
        try {
            return History(args, argv[0], config);
        } catch (const std::exception& e) {
            std::cerr << "Fehler: " << e.what() << '\n';
            return ExitFailed;
        }
    }
    if (!known) {
        std::cerr << "odoline-cli: unbekannter Befehl \"" << command << "\"\n";
        Usage(std::cerr);
        return ExitUsage;
    }
    const std::optional<TOptions> options = ParseOptions(command, args);
    if (!options) {
        std::cerr << "(odoline-cli --help zeigt den Aufruf)\n";
        return ExitUsage;
    }
    try {
        if (command == "read")
            return Read(*options, argv[0], config);
        if (command == "write")
            return Write(*options, argv[0], config);
        return Zero(*options, argv[0], config);
    } catch (const std::exception& e) {
        // A port error that reached the top (adapter pulled out): reported, never silent.
        std::cerr << "Fehler: " << e.what() << '\n';
        return ExitFailed;
    }
}
