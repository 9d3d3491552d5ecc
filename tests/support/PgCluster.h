// The tests' own PostgreSQL cluster (tests/support/pg-cluster, started by the CTest fixture
// pg_cluster) and a database of its own for each test: its owner may create roles, and its
// passwords go into a libpq password file of the test's own. Role names are global in a
// cluster: every name a test makes carries the database's suffix.
#pragma once

#include "fleet/PgConnection.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace odoline::test {

// A file name of the cluster as the test program sees it: under Wine, Linux paths are on Z:.
inline std::string HostPath(const std::string& linuxPath)
{
#ifdef _WIN32
    return "Z:" + linuxPath;
#else
    return linuxPath;
#endif
}

struct TPgCluster {
    std::string Host, Port, Admin, PgPass, Ca, OtherCa, Root, Bin;
    std::string Unavailable;  // why this machine has no test cluster (pg-cluster --optional)

    // Why the tests of this run cannot have the cluster; empty: they can.
    static std::string Missing()
    {
        try {
            return Get().Unavailable;
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // The running cluster of this test run; a test that needs one fails without it.
    static const TPgCluster& Get()
    {
        static const TPgCluster cluster = Load(HostPath(ODOLINE_PG_CLUSTER_INFO));
        return cluster;
    }
    static TPgCluster Load(const std::string& infoFile)
    {
        std::ifstream in(infoFile);
        if (!in)
            throw std::runtime_error("no PostgreSQL test cluster: " + infoFile +
                                     " (the CTest fixture pg_cluster starts it)");
        std::map<std::string, std::string> v;
        for (std::string line; std::getline(in, line);)
            if (const auto eq = line.find('='); eq != std::string::npos)
                v[line.substr(0, eq)] = line.substr(eq + 1);
        return {v["HOST"],         v["PORT"],
                v["ADMIN"],        HostPath(v["PGPASS"]),
                HostPath(v["CA"]), HostPath(v["OTHER_CA"]),
                v["ROOT"],         v["BIN"],
                v["UNAVAILABLE"]};
    }
    // A connection string for a role and database, TLS verified against the test CA, the
    // passwords from passfile.
    std::string Conninfo(const std::string& user, const std::string& db, const std::string& passfile,
                         const std::string& ca = {}) const
    {
        return "host=" + Host + " port=" + Port + " dbname=" + db + " user=" + user +
               " sslmode=verify-full sslrootcert=" + Quoted(ca.empty() ? Ca : ca) +
               " passfile=" + Quoted(passfile);
    }
    // A value of a connection string in quotes, a backslash (Windows folders) and a quote
    // escaped.
    static std::string Quoted(const std::string& value)
    {
        std::string q = "'";
        for (char c : value) {
            if (c == '\\' || c == '\'')
                q += '\\';
            q += c;
        }
        return q + "'";
    }
};

// Eight random lower-case hex digits.
inline std::string RandomSuffix()
{
    std::random_device random;
    static const char* hex = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 8; ++i)
        s += hex[random() % 16];
    return s;
}

// A database of its own, its owner (CREATEROLE) and a password file that holds the owner's
// password and the cluster superuser's; dropped with every role of its suffix at the end.
class TPgTestDatabase {
public:
    explicit TPgTestDatabase(const std::filesystem::path& folder,
                             const TPgCluster& cluster = TPgCluster::Get())
        : cluster_(cluster), suffix_(RandomSuffix()), name_("fleet_" + suffix_), owner_("owner_" + suffix_),
          passfile_((folder / "pgpass").string())
    {
        std::filesystem::copy_file(cluster.PgPass, passfile_,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(passfile_, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
        const std::string password = RandomSuffix() + RandomSuffix();
        AddPassword(owner_, password);
        Admin("CREATE ROLE " + owner_ + " LOGIN CREATEROLE PASSWORD '" + password + "'");
        Admin("CREATE DATABASE " + name_ + " OWNER " + owner_);
    }
    ~TPgTestDatabase()
    {
        TPgConnection admin;
        if (!admin.Connect(cluster_.Conninfo(cluster_.Admin, "postgres", passfile_)))
            return;
        admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        TPgResult roles = admin.Exec("SELECT rolname FROM pg_roles WHERE rolname LIKE '%\\_' || $1",
                                     TPgParams().Add(suffix_));
        for (int i = 0; i < roles.Rows(); ++i)
            admin.Exec("DROP ROLE IF EXISTS " + roles.Text(i, 0));
        for (const char* group : {"_werkstatt", "_planung"})
            admin.Exec("DROP ROLE IF EXISTS " + name_ + group);
    }
    TPgTestDatabase(const TPgTestDatabase&) = delete;
    TPgTestDatabase& operator=(const TPgTestDatabase&) = delete;

    const std::string& Name() const noexcept { return name_; }
    const std::string& Owner() const noexcept { return owner_; }
    const std::string& PassFile() const noexcept { return passfile_; }
    const TPgCluster& Cluster() const noexcept { return cluster_; }
    // A role name of this test: name + "_" + the suffix.
    std::string Role(const std::string& name) const { return name + "_" + suffix_; }
    std::string WorkshopGroup() const { return name_ + "_werkstatt"; }
    std::string PlannerGroup() const { return name_ + "_planung"; }

    std::string Conninfo(const std::string& role) const { return cluster_.Conninfo(role, name_, passfile_); }
    std::string OwnerConninfo() const { return Conninfo(owner_); }
    // The login of role, the password file naming password for it.
    void AddPassword(const std::string& role, const std::string& password) const
    {
        std::ofstream(passfile_, std::ios::app)
            << cluster_.Host << ':' << cluster_.Port << ":*:" << role << ':' << password << '\n';
    }
    // Runs a statement of the test's own as the cluster's superuser, in this database or
    // another; throws when it fails.
    void Admin(const std::string& sql, const std::string& db = "postgres") const
    {
        TPgConnection admin;
        const TPgResult c = admin.Connect(cluster_.Conninfo(cluster_.Admin, db, passfile_));
        if (!c)
            throw std::runtime_error("test cluster: " + c.Message() + ": " + c.Detail());
        if (const TPgResult r = admin.Exec(sql); !r)
            throw std::runtime_error(sql + ": " + r.Detail());
    }

private:
    const TPgCluster& cluster_;
    std::string suffix_, name_, owner_, passfile_;
};

}  // namespace odoline::test
