// odoline-cli fleet: the fleet server's schema and workshops, run by the database's owner.
//
//   odoline-cli fleet init CONNINFO
//   odoline-cli fleet add-workshop CONNINFO NAME     (the password on standard input)
#include "CliCommon.h"

#include "fleet/FleetSchema.h"

#include <iostream>

namespace odoline::cli {

namespace {

// Both lines go to standard error, so standard output holds only the success texts; the "Details"
// line is printed only when the result carries one.
void PrintServerFailure(const TPgResult& r)
{
    std::cerr << "Fehler: " << r.Message() << '\n';
    if (!r.Detail().empty())
        std::cerr << "Details: " << r.Detail() << '\n';
}

// Exit code of a failure: the server not reached or the login refused is 7.
int FailureCode(const TPgResult& r, int otherwise)
{
    // Only these two statuses override the caller's code: they give ExitServer (7). Any other
    // failure returns `otherwise`, which is ExitFailed (1) everywhere in this file.
    if (r.Status() == TPgStatus::Unreachable || r.Status() == TPgStatus::Refused)
        return ExitServer;
    return otherwise;
}

// Connects with the owner's connection string; an exit code when it cannot.
std::optional<int> ConnectOwner(TPgConnection& owner, const std::string& conninfo)
{
    // The connection string is checked before any contact with the server. A bad one is a usage
    // error (2) and never reaches Connect.
    if (const auto problem = ConninfoProblem(conninfo)) {
        std::cerr << "Fehler: " << *problem << '\n';
        return ExitUsage;
    }
    // A failed connect gives 7 for an unreachable server or a refused login, otherwise 1.
    // std::nullopt means the owner is connected and the caller may go on.
    if (const TPgResult r = owner.Connect(conninfo); !r) {
        PrintServerFailure(r);
        return FailureCode(r, ExitFailed);
    }
    return std::nullopt;
}

int Init(const std::string& conninfo)
{
    TPgConnection owner;
    if (const auto failed = ConnectOwner(owner, conninfo))
        return *failed;
    TFleetInitReport report;
    // report.Newer is tested before the status. When it is set the answer is ExitRefused (5), even
    // where FailureCode alone would give 7 or 1.
    if (const TPgResult r = InitFleet(owner, report); !r) {
        PrintServerFailure(r);
        return report.Newer ? ExitRefused : FailureCode(r, ExitFailed);
    }
    // The report's two versions pick one of three texts. From equal to To means nothing changed,
    // and From 0 means the schema was created. Anything else is an upgrade: From 2 and To 4 print
    // "von Version 2 auf Version 4".
    if (report.From == report.To)
        std::cout << "Das Flottenschema ist auf dem Stand (Version " << report.To << ").\n";
    else if (report.From == 0)
        std::cout << "Flottenschema angelegt (Version " << report.To << ").\n";
    else
        std::cout << "Flottenschema von Version " << report.From << " auf Version " << report.To
                  << " gebracht.\n";
    // The role names are printed only after a successful InitFleet.
    std::cout << "Rolle der Werkstätten: " << report.WorkshopRole
              << " (odoline-cli fleet add-workshop legt Werkstätten darin an)\n"
              << "Rolle der Planer:      " << report.PlannerRole
              << " (nur lesen; Anmeldungen der Planer werden Mitglied dieser Rolle)\n";
    return ExitOk;
}

int AddWorkshop(const std::string& conninfo, const std::string& name)
{
    // The connection string and the name are both checked before standard input is read or the
    // server is contacted. A wrong call therefore fails without waiting for a password. A bad name
    // is refused (5), not a usage error.
    if (const auto problem = ConninfoProblem(conninfo)) {
        std::cerr << "Fehler: " << *problem << '\n';
        return ExitUsage;
    }
    if (const auto problem = WorkshopNameProblem(name)) {
        std::cerr << "Fehler: " << *problem << '\n';
        return ExitRefused;
    }
    // The password only from standard input: never on the command line, where others see it.
    std::string password;
    // Only the first line counts, and a trailing CR is removed so it never becomes part of the
    // password. An empty first line or end of input leaves the password empty, which is refused
    // with 5.
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    if (password.empty()) {
        std::cerr << "Fehler: Das Kennwort der Werkstatt wird als erste Zeile der Standardeingabe erwartet; "
                     "sie ist leer.\n";
        return ExitRefused;
    }
    TPgConnection owner;
    if (const auto failed = ConnectOwner(owner, conninfo))
        return *failed;
    // The qualified call reaches odoline::AddWorkshop and not the function of the same name in
    // this file. That one SQL state gives ExitRefused (5); every other failure goes through
    // FailureCode.
    if (const TPgResult r = odoline::AddWorkshop(owner, name, password); !r) {
        PrintServerFailure(r);
        return r.SqlState() == "42710" ? ExitRefused : FailureCode(r, ExitFailed);
    }
    // The success message names the workshop but never echoes the password.
    std::cout << "Werkstatt \"" << name
              << "\" angelegt. Ihre Voreinstellung FLOTTENSERVER nennt user=" << name
              << "; das Kennwort gehört in ihre Kennwortdatei von libpq.\n";
    return ExitOk;
}

}  // namespace

int Fleet(const std::vector<std::string>& args)
{
    // The argument counts must match exactly. For example, "fleet init" with two extra words, or
    // any other subcommand, falls through to the usage line and ExitUsage (2). main handles --help
    // before this point.
    if (args.size() == 2 && args[0] == "init")
        return Init(args[1]);
    if (args.size() == 3 && args[0] == "add-workshop")
        return AddWorkshop(args[1], args[2]);
    std::cerr << "odoline-cli: fleet init VERBINDUNG | fleet add-workshop VERBINDUNG NAME\n"
                 "(odoline-cli --help zeigt den Aufruf)\n";
    return ExitUsage;
}

}  // namespace odoline::cli
