// odoline-cli: the program's workflows without a window.
//
//   odoline-cli read  [--port N] [--full] [PQZN]
//   odoline-cli write [--port N] [--from FILE] [--set KEY=VALUE]... [PQZN]
//   odoline-cli zero  --code CODE|- --name NAME [--port N] [PQZN]
//   odoline-cli history [WAGEN [--tage]] [--csv] [PQZN] | --import [PQZN]
//   odoline-cli radsatz NUMMER [--csv] [PQZN]
//   odoline-cli sync [PQZN]
//   odoline-cli fleet init CONNINFO | fleet add-workshop CONNINFO NAME
//   odoline-cli --version
//
// Folders and preset as the program computes them; each command runs the window's own
// workflow on the same screen model and writes the same export files. There are no
// questions on the way: what the command line says is the confirmation.
//
// This file: the help text and the choice of the command; each command has a file of its own.
#include "CliCommon.h"

#include "Environment.h"
#include "OdolineVersion.h"
#include "PlatformConfig.h"
#include "protocol/RecordFields.h"

#include <algorithm>
#include <clocale>
#include <iostream>

namespace odoline::cli {

// The same text serves both cases: main sends it to standard output for --help (exit 0) and to
// standard error for a wrong call (exit 2). The limit for the Bearbeiter name comes from
// ZusatzdatenLen rather than a fixed number, so the help states the length the record field uses.
void Usage(std::ostream& out)
{
    out << "Aufruf: odoline-cli read  [--port N] [--full] [PQZN]\n"
           "        odoline-cli write [--port N] [--from DATEI] [--set SCHLÜSSEL=WERT]... [PQZN]\n"
           "        odoline-cli zero  --code CODE|- --name NAME [--port N] [PQZN]\n"
           "        odoline-cli history [WAGEN [--tage]] [--csv] [PQZN]\n"
           "        odoline-cli history --import [PQZN]\n"
           "        odoline-cli radsatz NUMMER [--csv] [PQZN]\n"
           "        odoline-cli sync [PQZN]\n"
           "        odoline-cli fleet init VERBINDUNG\n"
           "        odoline-cli fleet add-workshop VERBINDUNG NAME   (Kennwort auf der Standardeingabe)\n"
           "        odoline-cli --version\n"
           "\n"
           "  read        liest den Zähler am eingestellten Port aus und schreibt die Exportdateien;\n"
           "              von einem Zähler, den der Verlauf kennt, nur die neuen Fahrtenbuchtage\n"
           "  --full      liest das ganze Fahrtenbuch (wie VOLL_LESEN=1 in der Voreinstellung)\n"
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
           "              RadDMR (700..1000 oder 9999, ohne führende Null)\n"
           "              Jeder Wert gilt nur, wenn er auch ins Feld getippt werden könnte\n"
           "              (Zeichen, Länge) und der Zähler ihn bestätigen kann (Revisionsstand\n"
           "              als ganze Zahl, eine Radsatznummer für den Radsatz mit dem Zähler);\n"
           "              sonst wird nichts geschrieben.\n"
           "  zero        Nullstellung: Name speichern, Zähler nullen, neue Werte lesen\n"
           "  --code CODE Zugangscode (ZUGANGSCODE der Voreinstellung); \"-\" liest ihn aus der\n"
           "              ersten Zeile der Standardeingabe, damit er nicht in der Prozessliste steht\n"
           "  --name NAME Bearbeiter, höchstens "
        << ZusatzdatenLen("Bearbeiter")
        << " Zeichen\n"
           "  history     der Verlauf: alle bekannten Wagen mit letztem Lesen, Kilometerstand,\n"
           "              km pro Tag (Mittel der letzten 90 Tage), Tagen seit IL, IS1, IS2 und,\n"
           "              wo die Voreinstellung Intervalle hat (INTERVALL_IL, INTERVALL_IS1,\n"
           "              INTERVALL_IS2 in Monaten; INTERVALL_IL_KM, INTERVALL_IS1_KM,\n"
           "              INTERVALL_IS2_KM in ganzen Kilometern), den Fälligkeiten: was zuerst\n"
           "              kommt, Resttage, km seit der Wartung (\"mind.\", wo Tage fehlen) und\n"
           "              Rest-km; das km-Datum aus dem Mittel der letzten 90 bekannten Tage.\n"
           "              \"Hinweise\": Prüfziffer der Wagennummer, Kilometerstand gesunken ohne\n"
           "              Nullstellung, Fahrtenbuchtage nach dem Lesetag, mehr Tageskilometer\n"
           "              als möglich, ein Radsatz oder Zähler an zwei Wagen zugleich.\n"
           "              Mit WAGEN dessen Vorgänge und Hinweise\n"
           "  --tage      mit WAGEN: jeder bekannte Fahrtenbuchtag des Wagens über alle\n"
           "              Nullstellungen (Datum, Kilometerstand, Tageskilometer, Seriennummer)\n"
           "  radsatz     der Lebenslauf eines Radsatzes: Wagen, Position, erster und letzter\n"
           "              Tag, km in der Zeit, Revisionsstand, Summe und Radsatzwechsel\n"
           "  --csv       dasselbe als CSV (Semikolon, Zahlen im Format des Systems; ein Wert,\n"
           "              den eine Tabellenkalkulation als Formel nähme, mit \"'\" davor)\n"
           "  --import    liest die Exportdateien im Export- und Archivordner in den Verlauf\n"
           "  sync        gleicht den Verlauf mit dem Flottenserver ab (FLOTTENSERVER der\n"
           "              Voreinstellung): sendet die eigenen Einträge, die er noch nicht hat, und\n"
           "              holt die der anderen Werkstätten; die Spalte \"Werkstatt\" nennt sie\n"
           "  fleet init  legt das Flottenschema auf dem Server an oder bringt es auf den Stand\n"
           "              (VERBINDUNG: libpq-Verbindungsangabe des Eigentümers der Datenbank)\n"
           "  fleet add-workshop  legt die Anmeldung einer Werkstatt an; ihr Kennwort steht in\n"
           "              der ersten Zeile der Standardeingabe, nie auf der Befehlszeile\n"
           "              Kennwörter gehören in die Kennwortdatei von libpq (~/.pgpass,\n"
           "              %APPDATA%\\postgresql\\pgpass.conf), nie in VERBINDUNG oder FLOTTENSERVER.\n"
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
           "6 eingelesen, aber Dateien nicht lesbar (sie werden aufgeführt).\n"
           "radsatz: 0 gelungen, 1 Radsatz nicht im Verlauf, 2 Aufruf, 4 Verlauf nicht lesbar.\n"
           "sync: 0 gelungen, 4 Umgebung (kein oder kein gültiger FLOTTENSERVER, Verlauf nicht\n"
           "nutzbar), 7 Flottenserver nicht erreichbar, Anmeldung abgelehnt oder Abgleich\n"
           "abgewiesen. fleet: 0 gelungen, 1 vom Server abgewiesen (Rechte, kein Schema),\n"
           "2 Aufruf (auch: Kennwort in VERBINDUNG), 5 abgelehnt (Name, leeres Kennwort, Rolle\n"
           "vorhanden, neueres Schema), 7 Server nicht erreichbar oder Anmeldung abgelehnt.\n";
}

}  // namespace odoline::cli

using namespace odoline;
using namespace odoline::cli;

// Picks the command from the first argument and maps every outcome, including an exception
// escaping a command, to an exit code.
int main(int argc, char** argv)
{
    // The user's language for the system's own texts (a port or file error), as the window
    // has through Qt.
    std::setlocale(LC_ALL, "");
    // Runs once at start-up, before any command opens a port.
    TunePrecisionTimers();
    // The configuration is read once and handed to every command except fleet.
    const TPlatformConfig config = TPlatformConfig::FromEnvironment();
    // Without arguments the usage goes to standard error and the exit code is 2.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        Usage(std::cerr);
        return ExitUsage;
    }
    const std::string command = args.front();
    // From here on, args holds only the command's own arguments.
    args.erase(args.begin());
    // These three are the counter commands that share ParseOptions and TOptions.
    const bool known = command == "read" || command == "write" || command == "zero";
    // --help or -h may stand anywhere after the command, but it counts only for a command this
    // program knows. "odoline-cli foo --help" is still an unknown command and gives 2.
    const bool help = std::any_of(args.begin(), args.end(),
                                  [](const std::string& a) { return a == "--help" || a == "-h"; });
    if (command == "--help" || command == "-h" || (known && help)) {
        Usage(std::cout);
        return ExitOk;
    }
    if (command == "--version") {
        // The version needs no settings or port, so it is answered before any setup.
        std::cout << "odoline-cli " << ODOLINE_VERSION_TEXT << '\n';
        return ExitOk;
    }
    // These four commands parse their own arguments. A --help among them shows the full usage and
    // exits 0 before any settings, history or server are touched.
    if (command == "history" || command == "radsatz" || command == "fleet" || command == "sync") {
        if (help) {
            Usage(std::cout);
            return ExitOk;
        }
        // Any std::exception thrown by these commands, such as a folder or database error raised
        // deeper down, becomes a message on standard error and exit code 1, never an abort.
        try {
            if (command == "sync")
                return Sync(args, argv[0], config);
            if (command == "radsatz")
                return Wheelset(args, argv[0], config);
            // Fleet receives neither argv0 nor the configuration; it works only from its arguments
            // and standard input.
            return command == "history" ? History(args, argv[0], config) : Fleet(args);
        } catch (const std::exception& e) {
            std::cerr << "Fehler: " << e.what() << '\n';
            return ExitFailed;
        }
    }
    // An unknown command prints the message followed by the full usage, both on standard error,
    // and exits with 2.
    if (!known) {
        std::cerr << "odoline-cli: unbekannter Befehl \"" << command << "\"\n";
        Usage(std::cerr);
        return ExitUsage;
    }
    // ParseOptions has already printed the exact reason for a failure, so only the pointer to
    // --help is added here.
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
        // known allows only three commands, so Zero is the only case left.
        return Zero(*options, argv[0], config);
    } catch (const std::exception& e) {
        // A port error that reached the top (adapter pulled out): reported, never silent.
        std::cerr << "Fehler: " << e.what() << '\n';
        // Exit code 1 is the same code a failing counter workflow returns, so a script cannot tell
        // the two apart by the code alone.
        return ExitFailed;
    }
}
