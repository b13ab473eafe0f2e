// The statement catalogue: every SELECT whose rows the program reads by
// position returns the columns its layout declares, in that order.
#include "DeclaredColumns.h"
#include "db/HostSchema.h"
#include "db/SqliteConnection.h"
#include "db/Statements.h"

#include <gtest/gtest.h>

namespace brindle::db {
namespace {

// The host tables and every temporary table of a run, empty.
std::unique_ptr<Connection> connectionWithRunTables(Dialect dialect) {
    EXPECT_EQ(dialect, Dialect::Sqlite);
    auto connection = SqliteConnection::openInMemory();
    const StatementCatalogue& sql = statementCatalogue(dialect);
    createRecordsTables(*connection);
    connection->execute(sql.report.createWithTaxonOccurrenceKey);
    connection->execute(sql.interim.create);
    // What the processing scripts leave for the writers.
    connection->execute("CREATE TEMP TABLE [#output] (tlikey CHAR(16), grid VARCHAR(8), outputsys VARCHAR(3), "
                        "status VARCHAR(1), rast_un VARCHAR(1), records INTEGER, first_day BIGINT, last_day BIGINT)");
    connection->execute("CREATE TEMP TABLE [#gridsystems] (grid VARCHAR(8), outputsys VARCHAR(3), systems INTEGER)");
    connection->execute(sql.taxa.create);
    connection->execute(sql.gridCentres.create);
    connection->execute(sql.exclusions.create);
    return connection;
}

class StatementLayoutTest : public ::testing::TestWithParam<Dialect> {};

TEST_P(StatementLayoutTest, EverySelectReadByPositionReturnsItsDeclaredColumns) {
    const auto connection = connectionWithRunTables(GetParam());
    const StatementCatalogue& sql = statementCatalogue(GetParam());
    ASSERT_EQ(sql.dialect, GetParam());
    testing::expectEveryDeclaredLayout(*connection, sql);
}

INSTANTIATE_TEST_SUITE_P(Dialects, StatementLayoutTest, ::testing::Values(Dialect::Sqlite));

}  // namespace
}  // namespace brindle::db
