/*
 * Creates and upgrades the odoline schema on the fleet server and registers workshops as login
 * roles. FleetMigrations lists the SQL scripts by version. InitFleet holds an advisory lock while
 * RunMigrations reads the server's version from odoline.meta. It then applies each newer script
 * together with its version row in one transaction, and reports the role names the schema set up.
 * AddWorkshop checks the name locally, has the connection turn the password into a verifier, and
 * calls add_workshop, mapping the server's error codes to messages.
 */
#include "fleet/FleetSchema.h"

namespace odoline {

namespace {

// Version 1: entries, wagons, workshops; the one write path; the two group roles and their
// rights. Role and database names come from the server itself (format %I), never from the
// client.
constexpr const char* FleetSchema1 = R"sql(
CREATE SCHEMA odoline;
COMMENT ON SCHEMA odoline IS 'Odoline: what the fleet''s workshops read, wrote and zeroed';

CREATE TABLE odoline.meta(key text PRIMARY KEY, value text NOT NULL);
INSERT INTO odoline.meta(key, value) VALUES
  ('fleet_id', gen_random_uuid()::text),
  ('workshop_role', left(current_database(), 50) || '_werkstatt'),
  ('planner_role', left(current_database(), 50) || '_planung');

CREATE TABLE odoline.workshops(
  name text PRIMARY KEY,
  added timestamptz NOT NULL DEFAULT now());

-- One row per operation, as the workshop recorded it. tx: the transaction that stored it,
-- which fetching follows (ids and sequence numbers do not commit in order).
CREATE TABLE odoline.entries(
  id uuid PRIMARY KEY,
  seq bigint GENERATED ALWAYS AS IDENTITY,
  tx xid8 NOT NULL DEFAULT pg_current_xact_id(),
  workshop text NOT NULL REFERENCES odoline.workshops(name),
  origin uuid,
  received timestamptz NOT NULL DEFAULT now(),
  kind text NOT NULL CHECK (kind IN ('lesen', 'schreiben', 'nullstellung', 'schreiben-abgebrochen',
                                     'nullstellung-unbestaetigt')),
  at text NOT NULL CHECK (at ~ '^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$'),
  wagon text NOT NULL CHECK (wagon <> '' AND length(wagon) <= 64),
  serial text NOT NULL DEFAULT '' CHECK (length(serial) <= 64),
  firmware text NOT NULL DEFAULT '' CHECK (length(firmware) <= 64),
  operator text NOT NULL DEFAULT '' CHECK (length(operator) <= 256),
  km double precision,
  il integer,
  is1 integer,
  is2 integer,
  zero_day integer,
  record text NOT NULL DEFAULT '' CHECK (length(record) <= 65536),
  file text NOT NULL DEFAULT '' CHECK (length(file) <= 512),
  unconfirmed text NOT NULL DEFAULT '' CHECK (length(unconfirmed) <= 65536),
  days integer[] NOT NULL DEFAULT '{}',
  day_end_km double precision[] NOT NULL DEFAULT '{}',
  day_km double precision[] NOT NULL DEFAULT '{}',
  CHECK (cardinality(days) <= 20000 AND cardinality(day_end_km) = cardinality(days)
         AND cardinality(day_km) = cardinality(days)));
CREATE INDEX entries_fetch ON odoline.entries(tx, seq);
CREATE INDEX entries_wagon ON odoline.entries(wagon);

-- The fleet's wagon list: each wagon's newest operation and its logbook, kept up to date
-- by every entry handed in.
CREATE TABLE odoline.wagons(
  wagon text PRIMARY KEY,
  last_at text,
  last_kind text,
  last_workshop text,
  serial text,
  km double precision,
  il integer,
  is1 integer,
  is2 integer,
  last_day integer,
  avg90 double precision,
  days integer NOT NULL DEFAULT 0,
  operations integer NOT NULL DEFAULT 0);

CREATE FUNCTION odoline.refresh_wagon(p_wagon text) RETURNS void
LANGUAGE sql SET search_path = pg_catalog, pg_temp AS $$
WITH last AS (SELECT at, kind, workshop FROM odoline.entries WHERE wagon = p_wagon
              ORDER BY at DESC, seq DESC LIMIT 1),
     rec AS (SELECT il, is1, is2 FROM odoline.entries
             WHERE wagon = p_wagon AND kind <> 'schreiben-abgebrochen'
               AND (record <> '' OR il IS NOT NULL OR is1 IS NOT NULL OR is2 IS NOT NULL)
             ORDER BY at DESC, seq DESC LIMIT 1),
     day AS (SELECT DISTINCT ON (d.day) d.day, d.day_km
             FROM odoline.entries e, unnest(e.days, e.day_km) AS d(day, day_km)
             WHERE e.wagon = p_wagon ORDER BY d.day, e.at DESC, e.seq DESC),
     book AS (SELECT max(day) AS last_day, count(*) AS days FROM day)
UPDATE odoline.wagons w SET
  last_at = last.at, last_kind = last.kind, last_workshop = last.workshop,
  serial = (SELECT serial FROM odoline.entries WHERE wagon = p_wagon AND serial <> ''
            ORDER BY at DESC, seq DESC LIMIT 1),
  km = (SELECT km FROM odoline.entries WHERE wagon = p_wagon AND km IS NOT NULL
        ORDER BY at DESC, seq DESC LIMIT 1),
  il = rec.il, is1 = rec.is1, is2 = rec.is2, last_day = book.last_day,
  avg90 = (SELECT avg(day_km) FROM day WHERE day.day > book.last_day - 90),
  days = book.days,
  operations = (SELECT count(*) FROM odoline.entries WHERE wagon = p_wagon)
FROM book LEFT JOIN last ON true LEFT JOIN rec ON true
WHERE w.wagon = p_wagon;
$$;

-- The one write path of the workshops. The workshop is the login (session_user), never a
-- parameter. An id that is there already is not stored again.
CREATE FUNCTION odoline.hand_in(
  p_id uuid, p_origin uuid, p_kind text, p_at text, p_wagon text, p_serial text, p_firmware text,
  p_operator text, p_km double precision, p_il integer, p_is1 integer, p_is2 integer, p_zero_day integer,
  p_record text, p_file text, p_days integer[], p_day_end_km double precision[], p_day_km double precision[],
  p_unconfirmed text DEFAULT '')
RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  me text := session_user;
BEGIN
  IF NOT EXISTS (SELECT 1 FROM odoline.workshops WHERE name = me) THEN
    RAISE EXCEPTION 'role % is not a workshop of this fleet', me USING ERRCODE = 'insufficient_privilege';
  END IF;
  -- The wagon's line is locked first: two workshops handing in the same wagon at once
  -- take turns, and the second one's list line sees the first one's entry.
  INSERT INTO odoline.wagons(wagon) VALUES (p_wagon) ON CONFLICT DO NOTHING;
  PERFORM 1 FROM odoline.wagons WHERE wagon = p_wagon FOR UPDATE;
  INSERT INTO odoline.entries(id, workshop, origin, kind, at, wagon, serial, firmware, operator, km,
                              il, is1, is2, zero_day, record, file, days, day_end_km, day_km, unconfirmed)
  VALUES (p_id, me, p_origin, p_kind, p_at, p_wagon, coalesce(p_serial, ''), coalesce(p_firmware, ''),
          coalesce(p_operator, ''), p_km, p_il, p_is1, p_is2, p_zero_day, coalesce(p_record, ''),
          coalesce(p_file, ''), coalesce(p_days, '{}'), coalesce(p_day_end_km, '{}'), coalesce(p_day_km, '{}'),
          coalesce(p_unconfirmed, ''))
  ON CONFLICT (id) DO NOTHING;
  IF FOUND THEN
    PERFORM odoline.refresh_wagon(p_wagon);
  END IF;
  RETURN me;
END $$;

-- Run by the owner (fleet add-workshop); p_password is the SCRAM form made by the client.
CREATE FUNCTION odoline.add_workshop(p_name text, p_password text) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
  IF p_name !~ '^[a-z][a-z0-9_]{0,62}$' OR p_name LIKE 'pg\_%' THEN
    RAISE EXCEPTION 'invalid workshop name' USING ERRCODE = 'invalid_name';
  END IF;
  IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = p_name) THEN
    RAISE EXCEPTION 'role "%" already exists', p_name USING ERRCODE = 'duplicate_object';
  END IF;
  EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', p_name, p_password,
                 (SELECT value FROM odoline.meta WHERE key = 'workshop_role'));
  INSERT INTO odoline.workshops(name) VALUES (p_name);
END $$;

REVOKE ALL ON FUNCTION odoline.refresh_wagon(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION odoline.add_workshop(text, text) FROM PUBLIC;
REVOKE ALL ON FUNCTION odoline.hand_in(uuid, uuid, text, text, text, text, text, text, double precision,
  integer, integer, integer, integer, text, text, integer[], double precision[], double precision[], text) FROM PUBLIC;

DO $$
DECLARE
  workshops text := (SELECT value FROM odoline.meta WHERE key = 'workshop_role');
  planners text := (SELECT value FROM odoline.meta WHERE key = 'planner_role');
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = workshops) THEN
    EXECUTE format('CREATE ROLE %I NOLOGIN', workshops);
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = planners) THEN
    EXECUTE format('CREATE ROLE %I NOLOGIN', planners);
  END IF;
  -- Only the fleet's roles may connect; nobody else may make temporary tables.
  EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
  EXECUTE format('GRANT CONNECT ON DATABASE %I TO %I, %I', current_database(), workshops, planners);
  EXECUTE format('GRANT USAGE ON SCHEMA odoline TO %I, %I', workshops, planners);
  EXECUTE format('GRANT SELECT ON odoline.meta, odoline.workshops, odoline.entries, odoline.wagons TO %I, %I',
                 workshops, planners);
  EXECUTE format('GRANT EXECUTE ON FUNCTION odoline.hand_in(uuid, uuid, text, text, text, text, text, text, '
                 'double precision, integer, integer, integer, integer, text, text, integer[], '
                 'double precision[], double precision[], text) TO %I', workshops);
END $$;
)sql";

// Held while migrations run: two "fleet init" at once take turns.
constexpr std::int64_t FleetInitLock = 0x4f646f6c696e65;

// Replaces only the message and keeps status, detail and SQLSTATE, so callers can still match on
// the error code.
TPgResult Failure(TPgResult r, const std::string& message)
{
    return {r.Status() == TPgStatus::Failed ? TPgStatus::Failed : r.Status(), message, r.Detail(),
            r.SqlState()};
}

// Runs on the owner's connection while InitFleet holds the lock, and leaves report.From at the
// version found and report.To at the last version committed.
TPgResult RunMigrations(TPgConnection& db, TFleetInitReport& report,
                        const std::vector<TFleetMigration>& migrations)
{
    int version = 0;
    if (TPgResult r = FleetSchemaVersionOf(db, version); !r)
        return r;
    report.From = report.To = version;
    // The target is the last migration's version, so the list must be in ascending order. Example:
    // with only version 1 known, a server at version 2 is left untouched, Newer is set, and From
    // and To both stay 2.
    const int target = migrations.empty() ? 0 : migrations.back().Version;
    if (version > target) {
        report.Newer = true;
        return {TPgStatus::Failed,
                "Das Flottenschema auf dem Server hat die Version " + std::to_string(version) +
                    ", dieses Programm kennt nur bis Version " + std::to_string(target) +
                    ". Der Server bleibt unverändert; ein neueres Odoline wird gebraucht."};
    }
    // Migrations at or below the server's version are skipped. For a server at 0 with versions 1
    // to 3, all three run in order, each committed separately.
    for (const TFleetMigration& m : migrations) {
        if (m.Version <= version)
            continue;
        // The script and its schema_version row commit or roll back together, so a failure at
        // version k leaves the server at k−1. The message names report.To, the last version
        // committed.
        TPgResult r = db.Exec("BEGIN");
        if (r)
            r = db.ExecScript(m.Sql);
        // Upsert because the version-1 script creates odoline.meta without a schema_version key:
        // the first migration inserts the row and later ones update it.
        if (r)
            r = db.Exec("INSERT INTO odoline.meta(key, value) VALUES ('schema_version', $1) "
                        "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                        TPgParams().Add(m.Version));
        if (r)
            r = db.Exec("COMMIT");
        if (!r) {
            // IsOpen skips ROLLBACK on a dropped connection, where it cannot be sent.
            if (db.IsOpen())
                db.Exec("ROLLBACK");
            return Failure(std::move(r), "Die Umstellung des Flottenschemas auf Version " +
                                             std::to_string(m.Version) +
                                             " ist fehlgeschlagen; der Server bleibt auf Version " +
                                             std::to_string(report.To) + ".");
        }
        report.To = m.Version;
    }
    // The role names are read back from meta rather than recomputed. The script stores them as the
    // first 50 characters of the database name plus a suffix. This runs even when no migration was
    // applied, so a repeated init still reports them.
    TPgResult roles = db.Exec("SELECT (SELECT value FROM odoline.meta WHERE key = 'workshop_role'), "
                              "(SELECT value FROM odoline.meta WHERE key = 'planner_role')");
    if (roles) {
        report.WorkshopRole = roles.Text(0, 0);
        report.PlannerRole = roles.Text(0, 1);
    }
    return roles ? TPgResult() : std::move(roles);
}

}  // namespace

// Version 1 sets up odoline.meta with a random fleet_id and both role names, and the workshops
// list. It creates entries, whose tx column defaults to the storing transaction's id, and wagons,
// a per-wagon summary. It also adds hand_in, refresh_wagon and add_workshop.
const std::vector<TFleetMigration>& FleetMigrations()
{
    // Through hand_in the workshop is the session_user, not a parameter. hand_in locks the wagon's
    // summary row first, so two workshops handing in one wagon take turns. It refreshes the
    // summary only when the id was new. In that summary avg90 averages day_km over the days after
    // last_day − 90; with last_day 400 these are days 311 to 400. This script grants workshops and
    // planners connect and select rights, and only workshops may execute hand_in.
    static const std::vector<TFleetMigration> migrations{{1, FleetSchema1}};
    return migrations;
}

TPgResult FleetSchemaVersionOf(TPgConnection& db, int& version)
{
    version = 0;
    // to_regclass returns NULL for a missing table instead of raising an error, so a database
    // without the schema reports version 0 rather than failing.
    TPgResult there = db.Exec("SELECT to_regclass('odoline.meta') IS NOT NULL");
    if (!there || there.Text(0, 0) != "t")
        return there;
    TPgResult r = db.Exec("SELECT value FROM odoline.meta WHERE key = 'schema_version'");
    // No row, or a value that is not numeric, also leaves version at 0.
    if (r && r.Rows() > 0)
        version = static_cast<int>(r.Int(0, 0).value_or(0));
    return r;
}

TPgResult InitFleet(TPgConnection& owner, TFleetInitReport& report,
                    const std::vector<TFleetMigration>& migrations)
{
    report = {};
    const TPgParams lock = TPgParams().Add(FleetInitLock);
    // pg_advisory_lock waits for the lock. A second init blocks until the first unlocks, then
    // finds the version already raised and applies nothing.
    if (TPgResult r = owner.Exec("SELECT pg_advisory_lock($1)", lock); !r)
        return r;
    TPgResult result = RunMigrations(owner, report, migrations);
    // The lock is session-level, so it must be released here even when the migrations fail. If the
    // connection dropped, ending the session released it already.
    if (owner.IsOpen())
        owner.Exec("SELECT pg_advisory_unlock($1)", lock);
    return result;
}

std::optional<std::string> WorkshopNameProblem(const std::string& name)
{
    // Mirrors add_workshop's server-side check: a first letter a–z, then a–z, 0–9 or "_", at most
    // 63 characters, and no "pg_" prefix. Example: "werkstatt_nord" passes, while "Nord" fails on
    // the capital and "pg_x" on the prefix.
    bool ok =
        !name.empty() && name.size() <= 63 && name[0] >= 'a' && name[0] <= 'z' && name.rfind("pg_", 0) != 0;
    for (char c : name)
        ok = ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (ok)
        return std::nullopt;
    return "Der Name einer Werkstatt ist ihr Anmeldename auf dem Server: ein Kleinbuchstabe a–z, dann "
           "Kleinbuchstaben, Ziffern und \"_\", höchstens 63 Zeichen, nicht mit \"pg_\" am Anfang "
           "(z. B. werkstatt_nord).";
}

TPgResult AddWorkshop(TPgConnection& owner, const std::string& name, const std::string& password)
{
    if (const auto problem = WorkshopNameProblem(name))
        return {TPgStatus::Failed, *problem, {}, "42602"};
    // The server receives only this verifier. CREATE ROLE stores an already-encrypted password as
    // given.
    const std::optional<std::string> verifier = owner.EncryptPassword(password, name);
    if (!verifier)
        return {TPgStatus::Failed, "Das Kennwort konnte nicht verschlüsselt werden."};
    TPgResult r = owner.Exec("SELECT odoline.add_workshop($1, $2)", TPgParams().Add(name).Add(*verifier));
    // Success and any status other than Failed pass through unchanged. Only server errors are
    // mapped by their SQLSTATE.
    if (r || r.Status() != TPgStatus::Failed)
        return r;
    // 42710 is duplicate_object, raised by add_workshop when a role with that name already exists.
    if (r.SqlState() == "42710")
        return Failure(std::move(r), "Eine Rolle \"" + name + "\" gibt es auf dem Server schon.");
    // 42883 is undefined_function and 3F000 is invalid_schema_name: either the function or the
    // whole odoline schema is missing.
    if (r.SqlState() == "42883" || r.SqlState() == "3F000")
        return Failure(std::move(r),
                       "Die Datenbank hat kein Flottenschema: zuerst \"odoline-cli fleet init\".");
    // 42501 is insufficient_privilege. add_workshop is revoked from PUBLIC, and CREATE ROLE needs
    // CREATEROLE.
    if (r.SqlState() == "42501")
        return Failure(std::move(r),
                       "Die Anmeldung darf keine Rollen anlegen (CREATEROLE fehlt) oder ist nicht "
                       "Eigentümer des Flottenschemas.");
    return r;
}

}  // namespace odoline
