// odoline-cli: the program's workflows without a window.
//
//   odoline-cli read [--port N] [PQZN]
//
// Folders and preset as the program computes them; the read is the window's own read, on
// the same screen model, and writes the same export files. Exit code 0 only when the read
// was fully successful.
#include "app/DataFolders.h"
#include "mainwindow/MainFormCore.h"
#include "mainwindow/ReadWorkflow.h"
#include "record/Codepage1252.h"
#include "record/TextNumbers.h"
#include "settings/Preset.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace odoline;

namespace {

enum ExitCode { ExitOk = 0, ExitReadFailed = 1, ExitUsage = 2, ExitNoPort = 3, ExitEnvironment = 4 };

void Usage(std::ostream& out)
{
    out << "Aufruf: odoline-cli read [--port N] [PQZN]\n"
           "  read        liest den Z\xC3\xA4hler am eingestellten Port aus und schreibt die Exportdateien\n"
           "  --port N    Port COM<N> statt des Ports aus der Voreinstellung\n"
           "  PQZN        alle Datenordner im Programmordner\n"
           "Exit-Code 0 nur, wenn alles gelesen und exportiert wurde.\n";
}

std::string Mark(const TControl& c)
{
    return c.Color() == ColourFailed ? "   (Fehler)" : "";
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

void Line(const std::string& label, const std::string& value, const TControl& c)
{
    std::string head = label + ":";
    head.append(22 - std::min<std::size_t>(22, Utf8Length(head)), ' ');  // width in characters
    std::printf("  %s %s%s\n", head.c_str(), value.c_str(), Mark(c).c_str());
}

void PrintRecord(const TMainFormCore& core)
{
    const TScreenModel& s = core.Screen;
    std::printf("%s\n\nWartungsdaten\n", s.Caption.Text().c_str());
    Line("Halter", s.BesitzerEdit.Text(), s.BesitzerEdit);
    Line("Wagennummer", s.WagenEdit.Text(), s.WagenEdit);
    const std::pair<const char*, const TDatePicker*> dates[] = {
        {"Letzte IL", &s.LetzteILDTP}, {"Letzte IS1", &s.LetzteIS1DTP}, {"Letzte IS2 / Neubau", &s.LetzteIS2DTP}};
    const TComboBox* workshops[] = {&s.WerkstattILCombo, &s.WerkstattIS1Combo, &s.WerkstattIS2Combo};
    const char* workshopLabels[] = {"Werkstatt Nr. IL", "Werkstatt Nr. IS1", "Werkstatt Nr. IS2"};
    for (int i = 0; i < 3; ++i) {
        Line(dates[i].first, PickerText(*dates[i].second), *dates[i].second);
        Line(workshopLabels[i], workshops[i]->Text(), *workshops[i]);
    }
    std::printf("\nRadsatzdaten    %-18s %-16s %s\n", "Radsatznummer", "Revisionsstand", "Kilometerstand");
    for (int n = 1; n <= 6; ++n) {
        TScreenModel& m = const_cast<TScreenModel&>(s);
        const bool failed = m.RadsatzEdit(n).Color() == ColourFailed || m.RadsRevEdit(n).Color() == ColourFailed;
        std::printf("  %s Radsatz %d  %-18s %-16s %s%s\n", m.RadsBtn(n).Down() ? "*" : " ", n,
                    m.RadsatzEdit(n).Text().c_str(), (m.RadsRevEdit(n).Text() + " km").c_str(),
                    m.RadsKMText(n).Text().c_str(), failed ? "   (Fehler)" : "");
    }
    std::printf("  (* Radsatz mit LLZ)\n\nKontrollwerte\n");
    Line("Kilometerstand", s.KMText.Text() + " km", s.KMText);
    Line("Letzte Fahrt", s.KMDateText.Text(), s.KMDateText);
    Line("Laufzeit", s.LaufzeitText.Text() + " h:m", s.LaufzeitText);
    Line("Batteriedatum", s.BatterieText.Text(), s.BatterieText);
    Line("Batteriestatus", std::to_string(s.BatteryStatusGauge.Position()) + " %", s.BatteryStatusGauge);
    Line("Seriennummer", s.SerienNrText.Text(), s.SerienNrText);
    Line("Tempo max.", s.MaxSpeedText.Text() + " km/h", s.MaxSpeedText);
    Line("Temperatur max.", s.MaxTempText.Text() + " \xC2\xB0" "C", s.MaxTempText);
    Line("Rad \xC3\x98", s.RadEdit.Text() + " mm", s.RadEdit);
    Line("Nullstellung", s.NullDatumText.Text() + " " + s.NullZeitText.Text(), s.NullDatumText);
    Line("Bearbeiter", s.BearbeiterText.Text(), s.BearbeiterText);
    std::printf("\nFahrtenbuch\n  %s\n  %zu Tage angezeigt\n", s.FahrtenStatus.Text().c_str(),
                core.Fahrtenbuch.empty() ? std::size_t{0} : static_cast<std::size_t>(s.FahrtenGrid.RowCount() - 1));
}

int Read(const std::vector<std::string>& args, const char* argv0)
{
    std::optional<int> port;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--port" && i + 1 < args.size()) {
            port = TryStrToInt(args[++i]);
            if (!port) {
                std::cerr << "odoline-cli: --port braucht eine Zahl\n";
                return ExitUsage;
            }
        } else if (args[i] == "--help" || args[i] == "-h") {
            Usage(std::cout);
            return ExitOk;
        } else {
            rest.push_back(args[i]);
        }
    }

    std::vector<char*> fakeArgv{const_cast<char*>(argv0)};
    for (auto& a : rest)
        fakeArgv.push_back(a.data());
    TDataFolders folders;
    try {
        folders = SetupDataFolders(TStartupInputs::FromSystem(static_cast<int>(fakeArgv.size()), fakeArgv.data()));
    } catch (const EEnvironmentMissing& e) {
        std::cerr << "odoline-cli: " << e.what() << '\n';
        return ExitEnvironment;
    }
    InitDataFolders(folders);

    TPresetStore preset;
    THeadlessEnvironment env;
    TMainFormCore core(env, preset, folders);
    core.ApplyPreset();
    if (port)
        preset.PresetText.SetValue("COMPORT", std::to_string(*port));
    core.FormActivate();
    if (!core.Serial1.Connected()) {
        std::cerr << "Fehler: Kein Leseger\xC3\xA4t angeschlossen! (" << core.Serial1.Port() << ": "
                  << core.Serial1.LastOpenError() << ")\n";
        return ExitNoPort;
    }

    ShowOperationStatus(core, "lesen", true, false);
    const bool ok = ReadCounter(core, TReadSender::LesenBtn);
    ShowOperationStatus(core, "lesen", false, ok);

    PrintRecord(core);
    if (!core.Screen.SpacePanel.Text().empty())
        std::printf("\n%s\n", core.Screen.SpacePanel.Text().c_str());
    std::printf("\n");
    for (const auto& f : core.SavedExportFiles)
        std::printf("Exportiert: %s\n", f.c_str());
    std::printf("Ergebnis: %s\n", core.Screen.ActionBtn.Text().c_str());
    return ok ? ExitOk : ExitReadFailed;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        Usage(std::cerr);
        return ExitUsage;
    }
    const std::string command = args.front();
    args.erase(args.begin());
    try {
        if (command == "read")
            return Read(args, argv[0]);
        if (command == "--help" || command == "-h") {
            Usage(std::cout);
            return ExitOk;
        }
    } catch (const std::exception& e) {
        // A port error that reached the top (adapter pulled out): reported, never silent.
        std::cerr << "Fehler: " << e.what() << '\n';
        return ExitReadFailed;
    }
    std::cerr << "odoline-cli: unbekannter Befehl \"" << command << "\"\n";
    Usage(std::cerr);
    return ExitUsage;
}
