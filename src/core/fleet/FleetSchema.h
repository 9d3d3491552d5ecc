// The fleet server's schema and roles, made by the program (odoline-cli fleet init and
// fleet add-workshop) through the database owner's connection.
//
// Schema "odoline": the entries every workshop handed in (each with the id it got where it
// happened: handed in twice, stored once), the wagon list kept up to date with them, the
// workshops. Two group roles named after the database: "<db>_werkstatt" (every workshop's
// login is a member: hand in through odoline.hand_in, read the fleet) and "<db>_planung"
// (the keeper's planners: read only). The server takes the workshop from the login: the
// one write path, odoline.hand_in, is a SECURITY DEFINER function without a workshop
// parameter. Schema changes are numbered migrations, each in one transaction.
#pragma once

#include "fleet/PgConnection.h"

#include <string>
#include <vector>

namespace odoline {

// The schema version this program works with; the server's is in odoline.meta.
inline constexpr int FleetSchemaVersion = 1;

struct TFleetMigration {
    int Version = 0;
    const char* Sql = nullptr;  // the program's own text, run in one transaction
};
// Every migration, oldest first; the last one's Version is FleetSchemaVersion.
const std::vector<TFleetMigration>& FleetMigrations();

struct TFleetInitReport {
    int From = 0;              // the server's schema version before (0: none)
    int To = 0;                // after
    bool Newer = false;        // the server's schema is newer than the program's: left untouched
    std::string WorkshopRole;  // the group roles
    std::string PlannerRole;
};

// Creates the schema or migrates it to the last migration's version, each migration in a
// transaction of its own (whole or not at all); concurrent runs wait for each other. A
// schema newer than the migrations know is refused untouched (report.Newer).
TPgResult InitFleet(TPgConnection& owner, TFleetInitReport& report,
                    const std::vector<TFleetMigration>& migrations = FleetMigrations());

// The server's schema version (0: no fleet schema in this database).
TPgResult FleetSchemaVersionOf(TPgConnection& db, int& version);

// Why a name cannot be a workshop's login; nothing when it can: a lower-case letter, then
// lower-case letters, digits and "_", at most 63 characters, not "pg_...".
std::optional<std::string> WorkshopNameProblem(const std::string& name);

// Creates the login role of a workshop in the workshops' group; the server keeps only the
// password's SCRAM form, made here. An existing role is refused (SqlState 42710).
TPgResult AddWorkshop(TPgConnection& owner, const std::string& name, const std::string& password);

}  // namespace odoline
