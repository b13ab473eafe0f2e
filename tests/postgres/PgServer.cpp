// The test binary's PostgreSQL server; see PgServer.h.
#include "postgres/PgServer.h"

#include "db/PgConnection.h"
#include "support/RunCommand.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace brindle_test {
namespace {

namespace fs = std::filesystem;

// Starts a throwaway PostgreSQL cluster for the test binary and takes it down again. SetUp finds
// the binaries, makes a temporary folder, runs initdb and pg_ctl and creates the roles; TearDown
// stops the server and deletes the folder. When the binaries or the needed user are missing, SetUp
// only records the reason, which the tests read through this pointer to skip themselves. The
// pointer is set from the start of SetUp to the end of TearDown and does not own the object.
PgServer* gServer = nullptr;

// The newest PostgreSQL of the Debian packages.
fs::path serverBinaries() {
    std::vector<fs::path> found;
    std::error_code ignored;
    // With the error code passed, a missing directory gives an empty range instead of an
    // exception, and the empty result becomes a reason to skip.
    for (const auto& version : fs::directory_iterator("/usr/lib/postgresql", ignored))
        if (fs::exists(version.path() / "bin" / "initdb") && fs::exists(version.path() / "bin" / "pg_ctl"))
            found.push_back(version.path() / "bin");
    if (found.empty()) return {};
    // The folder above bin is the version. It is compared as a number because as text 9 would sort
    // after 15.
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.back();
}

// The server refuses to run as root; the package's own user runs it.
bool asRoot() { return ::geteuid() == 0; }

// SQL run as the superuser on a database.
void superuserSql(const PgServer& server, const std::string& database, const std::string& sql) {
    brindle::db::PgConnection::open(server.uri(database))->executeScript(sql);
}

}  // namespace

PgServer* PgServer::instance() { return gServer; }

std::string PgServer::run(const std::string& command) const {
    const std::string line = (asRoot() ? "runuser -u postgres -- " : "") + command;
    const CommandResult result = runCommand(line);
    if (result.status != 0) throw std::runtime_error(line + " failed:\n" + result.output);
    return result.output;
}

void PgServer::SetUp() {
    // Set before the early returns below, since the skip check reads missing() through this
    // pointer even when no server was started.
    gServer = this;
    bin_ = serverBinaries();
    if (bin_.empty()) {
        missing_ = "No PostgreSQL server binaries under /usr/lib/postgresql/*/bin (scripts/setup installs them)";
        return;
    }
    if (asRoot() && ::getpwnam("postgres") == nullptr) {
        missing_ = "Running as root, but there is no postgres user to run the server as";
        return;
    }
    std::string pattern = (fs::temp_directory_path() / "brindle-pg-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so pattern holds the path of the new
    // folder afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a folder for the server");
    folder_ = pattern;
    // The server's user must reach the folder to make its cluster and socket in it.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    if (asRoot()) {
        const passwd* user = ::getpwnam("postgres");
        if (::chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0)
            throw std::runtime_error("cannot hand the server's folder to the postgres user");
    }
    const fs::path data = folder_ / "data";
    run(shellQuote((bin_ / "initdb").string()) + " --no-sync -E UTF8 --locale=C.UTF-8 -A trust -U postgres -D " +
        shellQuote(data.string()));
    // Passwords are checked for one role; the others come in through the socket's trust.
    run("sh -c " + shellQuote("printf 'local all guarded scram-sha-256\\nlocal all all trust\\n' > " +
                              shellQuote((data / "pg_hba.conf").string())));
    // The -w makes pg_ctl wait until the server accepts connections, which the role script below
    // relies on. An empty listen_addresses turns TCP off, and -k puts the socket into the folder
    // that uri() names as host.
    run(shellQuote((bin_ / "pg_ctl").string()) + " -D " + shellQuote(data.string()) + " -l " +
        shellQuote((folder_ / "server.log").string()) + " -w -o " +
        shellQuote("-c listen_addresses='' -k " + folder_.string() + " -c fsync=off -c max_connections=40") +
        " start");
    started_ = true;
    // The server takes the first matching line of pg_hba.conf, so guarded meets the password rule
    // before the trust rule that admits the other roles.
    superuserSql(*this, "postgres",
                 "CREATE ROLE reader LOGIN; CREATE ROLE notemp LOGIN; "
                 "CREATE ROLE guarded LOGIN PASSWORD '" + std::string(kSecretPassword) + "'");
}

void PgServer::TearDown() {
    if (started_) {
        try {
            run(shellQuote((bin_ / "pg_ctl").string()) + " -D " + shellQuote((folder_ / "data").string()) +
                " -m fast -w stop");
        } catch (const std::exception& error) {
            // Recorded rather than thrown on, so that the folder is still removed and the pointer
            // cleared.
            ADD_FAILURE() << error.what();
        }
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    gServer = nullptr;
}

std::string PgServer::uri(const std::string& database, const std::string& user) const {
    return "postgresql:///" + database + "?host=" + folder_.string() + "&user=" + user;
}

void PgServer::createDatabase(const std::string& name) {
    // PostgreSQL lets every role create temporary tables in a new database through PUBLIC, so that
    // right must be revoked before notemp is really without it. The name goes in unquoted and is
    // folded to lower case, while uri() passes it on unchanged, so use lower-case names.
    superuserSql(*this, "postgres",
                 "CREATE DATABASE " + name + "; "
                 "REVOKE TEMPORARY ON DATABASE " + name + " FROM PUBLIC; "
                 "GRANT TEMPORARY ON DATABASE " + name + " TO reader, guarded");
}

void PgServer::grantReading(const std::string& database) {
    // The grant covers only tables that exist at this moment, so call this after creating them. It
    // runs in the database itself because a schema belongs to one database.
    superuserSql(*this, database, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader, notemp, guarded");
}

}  // namespace brindle_test

// One server for the whole binary.
[[maybe_unused]] static ::testing::Environment* const kPgServer =
    ::testing::AddGlobalTestEnvironment(new brindle_test::PgServer);
