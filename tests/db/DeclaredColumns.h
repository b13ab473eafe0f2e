// The check that every SELECT the program reads by position returns the
// columns its layout declares, in that order; for a connection holding the
// host tables and every temporary table of a run, of either dialect.
#pragma once

#include "db/Connection.h"
#include "db/Statements.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

namespace brindle::db::testing {

// Runs the SELECTs of a statement catalogue and compares the column names of their results,
// position by position, with the declared ones. The overload that takes a layout reduces its
// fields to their names and passes them to the one that takes names, which does the comparing.
// Rows play no part: the tables may be empty, since just the field count and names are looked at.
// The caller creates the tables beforehand, apart from the references table, which is created and
// dropped here.
inline void expectColumns(Connection& connection, std::string_view select, std::span<const std::string_view> names) {
    RowSet rows = connection.query(select);
    // A different count ends this helper, which keeps names[i] below within the span. It returns
    // from this function alone, so the caller goes on with its next statement.
    ASSERT_EQ(rows.fieldCount(), static_cast<int>(names.size())) << select;
    for (int i = 0; i < rows.fieldCount(); ++i) EXPECT_EQ(rows.fieldName(i), names[i]) << select;
}

inline void expectColumns(Connection& connection, std::string_view select, OutputLayout layout) {
    std::vector<std::string_view> names;
    for (const OutputField& field : layout) names.push_back(field.name);
    expectColumns(connection, select, names);
}

inline void expectEveryDeclaredLayout(Connection& connection, const StatementCatalogue& sql) {
    connection.execute(sql.nonGerman.dropReferences);
    connection.execute(sql.nonGerman.createReferences);
    expectColumns(connection, sql.nonGerman.selectReferences, kReferenceColumnNames);
    connection.execute(sql.nonGerman.dropReferences);
    expectColumns(connection, sql.gridCentres.select, kGridSquareColumnNames);
    expectColumns(connection, sql.output.finest, kFinestLayout);
    expectColumns(connection, sql.output.aggregated, kAggregatedLayout);
    expectColumns(connection, sql.output.dbfFinest, kDbfFinestLayout);
    expectColumns(connection, sql.output.dbfAggregated, kDbfAggregatedLayout);
    expectColumns(connection, sql.output.taxa, kTaxonLayout);
    expectColumns(connection, sql.ogr.finest, kOgrFinestLayout);
    expectColumns(connection, sql.ogr.aggregated, kOgrAggregatedLayout);
    expectColumns(connection, sql.dwc.finest, kDwcFinestLayout);
    expectColumns(connection, sql.maps.finest, kMapFinestLayout);
    expectColumns(connection, sql.maps.aggregated, kMapAggregatedLayout);
    expectColumns(connection, sql.exclusions.select, kExcludedColumnNames);
}

}  // namespace brindle::db::testing
