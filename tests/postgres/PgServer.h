// A real PostgreSQL server for the tests of one test binary: a cluster made
// by initdb in a temporary folder, reached only through a Unix socket there,
// started before the first test and stopped after the last. Run as root, the
// server runs as the "postgres" user, as the Debian package sets it up.
//
// Roles: "postgres" (superuser, no password), "reader" (may read the host
// tables and create temporary tables, nothing else), "guarded" (password
// kSecretPassword, checked by the server) and "notemp" (may read but not
// create temporary tables).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace brindle::db { class PgConnection; }

namespace brindle_test {

inline constexpr const char* kSecretPassword = "Tr0ub4dor-and-3";

class PgServer : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    // The one server of the binary; nullptr before SetUp.
    static PgServer* instance();

    // Why there is no server (no PostgreSQL binaries); empty when there is one.
    const std::string& missing() const { return missing_; }
    // A libpq URI of a database of the server, as user.
    std::string uri(const std::string& database, const std::string& user = "postgres") const;
    // The socket folder: a URI with it as host reaches the server.
    const std::filesystem::path& socketFolder() const { return folder_; }
    // A fresh empty database, readable by "reader" and "notemp", with
    // "reader" allowed to create temporary tables in it.
    void createDatabase(const std::string& name);
    // Grants the read roles SELECT on every table of the database's public schema.
    void grantReading(const std::string& database);

private:
    std::string run(const std::string& command) const;  // as the server's user; throws on failure

    std::string missing_;
    std::filesystem::path bin_;
    std::filesystem::path folder_;
    bool started_ = false;
};

// Skips the test when the server could not be made for want of its binaries.
#define REQUIRE_PG_SERVER()                                                                    \
    do {                                                                                       \
        if (!::brindle_test::PgServer::instance()->missing().empty())                          \
            GTEST_SKIP() << ::brindle_test::PgServer::instance()->missing();                   \
    } while (false)

}  // namespace brindle_test
