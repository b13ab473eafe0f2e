/*
 * Holds the SQL text of the outputs as two constant catalogues and hands out the one for the asked
 * dialect. Both are filled by position, so their texts must stand in the order of the struct's
 * fields: two swapped texts would still compile. Matching queries return their columns in the same
 * order in both dialects, which lets a caller read them by index. The taxon names are gathered
 * through the keys in #interim, in aggregated mode too, so #interim must still exist when those
 * queries run, and dropInterim comes after them.
 */
#include "writers/WriterStatements.h"

namespace brindle::writers {
namespace {

// The distinct taxa of #interim with their names; a key missing from the name
// index drops out here, and so do its rows in every join on it. The keys of
// #interim are gathered first (IN), so the name tables are read once per taxon
// rather than once per record.
#define BRINDLE_SQLITE_TAXA                                                                   \
    "SELECT DISTINCT itn.Taxon_List_Item_Key, "                                                \
    "itn.Actual_Name || IFNULL(' ' || tv.Attribute, '') AS Tax_Name, "                         \
    "itn.Common_Name, itn.Authority "                                                          \
    "FROM Index_Taxon_Name itn "                                                               \
    "INNER JOIN Taxon_List_Item tli ON tli.Taxon_List_Item_Key = itn.Taxon_List_Item_Key "     \
    "INNER JOIN Taxon_Version tv ON tv.Taxon_Version_Key = tli.Taxon_Version_Key "             \
    "WHERE itn.Taxon_List_Item_Key IN (SELECT Taxon_List_Item_Key FROM [#interim])"

// The argument must be a string literal: the preprocessor sets it between its neighbours and the
// compiler joins them all, so the blanks at the seams are part of the SQL. It is expanded once
// with the centres as stored and once with casts. SQLite's cast takes only the leading number, so
// '10,5' would give 10.0, and the stored centres need a decimal point. A square without a row in
// #gridcenter drops out, and two rows for one grid would double its records. In the joined taxa a
// NULL Attribute adds nothing to the name, while 'agg.' turns 'Abies alba' into 'Abies alba agg.'.
#define BRINDLE_SQLITE_AGGREGATED(centres)                                                    \
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, "           \
    "op.grid, op.outputsys, op.status, op.rast_un, " centres " "                               \
    "FROM [#output] op "                                                                       \
    "CROSS JOIN [#gridcenter] gc ON gc.grid = op.grid "                                        \
    "CROSS JOIN (" BRINDLE_SQLITE_TAXA ") tax ON op.tlikey = tax.Taxon_List_Item_Key"

// CROSS JOIN is SQLite's way to keep the join order as written: the big table
// outside, each row looking its taxon up in the small materialised one.
const WriterStatements kSqlite{
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, "
    "i.MTBQ, i.OUTPUTSYS, i.STATUS, i.RAST_UN, i.FE_U, i.FE_H, i.USR, "
    "i.Lat, i.Long, i.SPATREF, i.SPATREFSYS, i.Sample_Key "
    "FROM [#interim] i "
    "CROSS JOIN (" BRINDLE_SQLITE_TAXA ") tax ON i.Taxon_List_Item_Key = tax.Taxon_List_Item_Key",
    BRINDLE_SQLITE_AGGREGATED("gc.center_x, gc.center_y"),
    BRINDLE_SQLITE_AGGREGATED("CAST(gc.center_x AS REAL) AS cx, CAST(gc.center_y AS REAL) AS cy"),
    "SELECT * FROM [#interim]",
    "SELECT op.tlikey, op.grid, op.outputsys, op.status, op.rast_un, gc.center_x, gc.center_y "
    "FROM [#output] op INNER JOIN [#gridcenter] gc ON gc.grid = op.grid",
    BRINDLE_SQLITE_TAXA,
    "DROP TABLE IF EXISTS [#gridcenter]",
    "DROP TABLE IF EXISTS [#interim]",
};

#undef BRINDLE_SQLITE_AGGREGATED
#undef BRINDLE_SQLITE_TAXA

// As a SQL Server host is sent them.
const WriterStatements kTsql{
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority ,  i.MTBQ, "
    "i.outputsys, i.status, i.rast_un, i.fe_u, i.fe_h, i.usr,  i.lat, i.long, i.spatref, "
    "i.spatrefsys, i.sample_key FROM #interim i INNER JOIN  (SELECT DISTINCT "
    "itn.Taxon_List_Item_Key, ITN.Actual_Name + ISNULL(' ' +TV.Attribute, '') as Tax_Name, "
    "ITN.Common_Name, ITN.Authority   FROM #interim o   INNER JOIN Index_Taxon_Name itn ON "
    "itn.Taxon_List_Item_Key=o.Taxon_List_Item_Key   INNER JOIN Taxon_List_Item TLI ON "
    "TLI.Taxon_List_Item_Key=ITN.Taxon_List_Item_Key   INNER JOIN Taxon_Version TV ON "
    "TV.Taxon_Version_Key=TLI.Taxon_Version_Key) tax  ON i.Taxon_List_Item_Key  COLLATE "
    "DATABASE_DEFAULT = tax.Taxon_List_Item_Key COLLATE DATABASE_DEFAULT ",
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority ,        "
    "op.grid, op.outputsys, op.status, op.rast_un, gc.center_x, gc.center_y FROM #output op "
    "INNER JOIN #gridcenter gc ON gc.grid = op.grid COLLATE DATABASE_DEFAULT INNER JOIN "
    "(SELECT DISTINCT itn.Taxon_List_Item_Key, ITN.Actual_Name + ISNULL(' ' +TV.Attribute, '') "
    "as Tax_Name, ITN.Common_Name, ITN.Authority  FROM #interim o  INNER JOIN Index_Taxon_Name "
    "itn ON itn.Taxon_List_Item_Key=o.Taxon_List_Item_Key  INNER JOIN Taxon_List_Item TLI ON "
    "TLI.Taxon_List_Item_Key=ITN.Taxon_List_Item_Key  INNER JOIN Taxon_Version TV ON "
    "TV.Taxon_Version_Key=TLI.Taxon_Version_Key) tax  ON op.tlikey COLLATE DATABASE_DEFAULT = "
    "tax.Taxon_List_Item_Key COLLATE DATABASE_DEFAULT ",
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority ,        "
    "op.grid, op.outputsys, op.status, op.rast_un, CAST(gc.center_x AS float) as cx, "
    "CAST(gc.center_y AS float) as cy FROM #output op INNER JOIN #gridcenter gc ON gc.grid = "
    "op.grid COLLATE DATABASE_DEFAULT INNER JOIN (SELECT DISTINCT itn.Taxon_List_Item_Key, "
    "ITN.Actual_Name + ISNULL(' ' +TV.Attribute, '') as Tax_Name, ITN.Common_Name, "
    "ITN.Authority  FROM #interim o  INNER JOIN Index_Taxon_Name itn ON "
    "itn.Taxon_List_Item_Key=o.Taxon_List_Item_Key  INNER JOIN Taxon_List_Item TLI ON "
    "TLI.Taxon_List_Item_Key=ITN.Taxon_List_Item_Key  INNER JOIN Taxon_Version TV ON "
    "TV.Taxon_Version_Key=TLI.Taxon_Version_Key) tax  ON op.tlikey COLLATE DATABASE_DEFAULT = "
    "tax.Taxon_List_Item_Key COLLATE DATABASE_DEFAULT ",
    "SELECT * FROM #interim",
    "SELECT op.tlikey, op.grid, op.outputsys, op.status, op.rast_un, gc.center_x, gc.center_y "
    "FROM #output op INNER JOIN #gridcenter gc ON gc.grid = op.grid COLLATE DATABASE_DEFAULT ",
    "SELECT DISTINCT itn.Taxon_List_Item_Key, ITN.Actual_Name + ISNULL(' ' +TV.Attribute, ''), "
    "ITN.Common_Name, ITN.Authority FROM #interim o INNER JOIN Index_Taxon_Name itn ON "
    "itn.Taxon_List_Item_Key=o.Taxon_List_Item_Key INNER JOIN Taxon_List_Item TLI ON "
    "TLI.Taxon_List_Item_Key=ITN.Taxon_List_Item_Key INNER JOIN Taxon_Version TV ON "
    "TV.Taxon_Version_Key=TLI.Taxon_Version_Key",
    "DROP TABLE #gridcenter",
    "IF EXISTS(SELECT 1 FROM tempdb.dbo.sysobjects WHERE Name LIKE '#interim_%' AND Type='U') "
    "DROP TABLE #interim",
};

}  // namespace

// The reference and the texts behind it are constants that live as long as the process, so callers
// may keep them and free nothing. The T-SQL comparisons between temporary and host tables carry
// COLLATE DATABASE_DEFAULT because tempdb can have another collation than the host database, and
// SQL Server refuses to compare columns whose collations conflict. The dialects also differ in
// dropGridCentres: SQLite accepts a table that is already gone, while the T-SQL text needs
// #gridcenter to exist.
const WriterStatements& writerStatements(db::Dialect dialect) {
    // A dialect other than Tsql gets the SQLite texts, so a new one added to the enum would land
    // there without an error until it has a case here.
    return dialect == db::Dialect::Tsql ? kTsql : kSqlite;
}

}  // namespace brindle::writers
