// The statement catalogue: every SELECT whose rows the program reads by
// position returns the columns its layout declares, in that order.
#include "db/HostSchema.h"
#include "db/SqliteConnection.h"
#include "db/Statements.h"

#include <gtest/gtest.h>

#include <span>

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
                        "status VARCHAR(1), rast_un VARCHAR(1))");
    connection->execute(sql.gridCentres.create);
    return connection;
}

void expectColumns(Connection& connection, std::string_view select, std::span<const std::string_view> names) {
    RowSet rows = connection.query(select);
    ASSERT_EQ(rows.fieldCount(), static_cast<int>(names.size())) << select;
    for (int i = 0; i < rows.fieldCount(); ++i) EXPECT_EQ(rows.fieldName(i), names[i]) << select;
}

class StatementLayoutTest : public ::testing::TestWithParam<Dialect> {};

TEST_P(StatementLayoutTest, EverySelectReadByPositionReturnsItsDeclaredColumns) {
    const auto connection = connectionWithRunTables(GetParam());
    const StatementCatalogue& sql = statementCatalogue(GetParam());
    ASSERT_EQ(sql.dialect, GetParam());
    expectColumns(*connection, sql.nonGerman.selectReferences, kReferenceColumnNames);
    expectColumns(*connection, sql.gridCentres.select, kGridSquareColumnNames);
    expectColumns(*connection, sql.output.finest, kFinestColumnNames);
    expectColumns(*connection, sql.output.aggregated, kAggregatedColumnNames);
    expectColumns(*connection, sql.output.aggregatedWithPoints, kAggregatedPointColumnNames);
    expectColumns(*connection, sql.output.dbfFinest, kDbfFinestColumnNames);
    expectColumns(*connection, sql.output.dbfAggregated, kDbfAggregatedColumnNames);
    expectColumns(*connection, sql.output.taxa, kTaxonColumnNames);
}

INSTANTIATE_TEST_SUITE_P(Dialects, StatementLayoutTest, ::testing::Values(Dialect::Sqlite));

}  // namespace
}  // namespace brindle::db
