// The statements of the three outputs, one catalogue per SQL dialect: sqlite for
// the embedded host database, tsql as a SQL Server host would be sent them.
#pragma once

#include "db/Dialect.h"

#include <string_view>

namespace brindle::writers {

struct WriterStatements {
    // Finest mode, from #interim joined to the taxon names: 16 columns, key,
    // name, German name, author, MTBQ ... SPATREFSYS, sample key.
    std::string_view finestWithTaxa;
    // Aggregated mode, from #output, #gridcenter and the taxon names: 10 columns,
    // the centres as texts.
    std::string_view aggregatedWithTaxa;
    // The same with the centres cast to numbers (cx, cy), for the point output.
    std::string_view aggregatedWithTaxaAndPoints;
    // dBase output.
    std::string_view dbfDataFinest;        // every column of #interim
    std::string_view dbfDataAggregated;    // 7 columns of #output and #gridcenter
    std::string_view dbfTaxa;              // key, name, German name, author
    std::string_view dropGridCentres;
    std::string_view dropInterim;          // also when it is already gone
};

const WriterStatements& writerStatements(db::Dialect dialect = db::Dialect::Sqlite);

// The statements sent to the dBase connection. Fixed by the dBase driver's
// dialect, the same whatever the host is.
inline constexpr std::string_view kCreateDataFinest =
    "CREATE TABLE data (TLI_KEY CHAR(16), MTBQ VARCHAR(7), OUTPUTSYS VARCHAR(4), "
    "STATUS VARCHAR(1), RAST_UN VARCHAR(1), FE_U VARCHAR(1), FE_H VARCHAR(1), USR VARCHAR(4), "
    "LAT VARCHAR(16), [LONG] VARCHAR(16), SPATREF VARCHAR(40), SPATREFSYS VARCHAR(4))";
inline constexpr std::string_view kCreateDataAggregated =
    "CREATE TABLE data (TLI_KEY CHAR(16), MTBQ VARCHAR(7), OUTPUTSYS VARCHAR(4), "
    "STATUS VARCHAR(1), RAST_UN VARCHAR(1), CENTER_X VARCHAR(16), CENTER_Y VARCHAR(16))";
inline constexpr std::string_view kCreateTaxa =
    "CREATE TABLE taxa (TLI_KEY CHAR(16), TAXNAME VARCHAR(200), TAXNAMED VARCHAR(200), "
    "AUTOR VARCHAR(100))";
inline constexpr std::string_view kInsertDataFinest =
    "INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view kInsertDataAggregated =
    "INSERT INTO data VALUES (?, ?, ?, ?, ?, ?, ?)";
inline constexpr std::string_view kInsertTaxa = "INSERT INTO taxa VALUES (?, ?, ?, ?)";

}  // namespace brindle::writers
