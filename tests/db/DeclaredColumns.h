// The check that every SELECT the program reads by position returns the
// columns its layout declares, in that order; for a connection holding the
// host tables and every temporary table of a run, of either dialect.
#pragma once

#include "db/Connection.h"
#include "db/Statements.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace brindle::db::testing {

inline void expectColumns(Connection& connection, std::string_view select, std::span<const std::string_view> names) {
    RowSet rows = connection.query(select);
    ASSERT_EQ(rows.fieldCount(), static_cast<int>(names.size())) << select;
    for (int i = 0; i < rows.fieldCount(); ++i) EXPECT_EQ(rows.fieldName(i), names[i]) << select;
}

inline void expectEveryDeclaredLayout(Connection& connection, const StatementCatalogue& sql) {
    expectColumns(connection, sql.nonGerman.selectReferences, kReferenceColumnNames);
    expectColumns(connection, sql.gridCentres.select, kGridSquareColumnNames);
    expectColumns(connection, sql.output.finest, kFinestColumnNames);
    expectColumns(connection, sql.output.aggregated, kAggregatedColumnNames);
    expectColumns(connection, sql.output.aggregatedWithPoints, kAggregatedPointColumnNames);
    expectColumns(connection, sql.output.dbfFinest, kDbfFinestColumnNames);
    expectColumns(connection, sql.output.dbfAggregated, kDbfAggregatedColumnNames);
    expectColumns(connection, sql.output.taxa, kTaxonColumnNames);
    expectColumns(connection, sql.ogr.finest, kOgrFinestColumnNames);
    expectColumns(connection, sql.ogr.aggregated, kOgrAggregatedColumnNames);
    expectColumns(connection, sql.exclusions.select, kExcludedColumnNames);
}

}  // namespace brindle::db::testing
