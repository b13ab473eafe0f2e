// The statement catalogue of the embedded SQLite backend; see Statements.h.
#include "db/Statements.h"

// The collation every SQLite connection registers (db/ServerBehaviour.h); a
// literal so that it joins the string literals below. Key columns declare
// none: keys compare as stored, so the host's key indexes serve the joins.
#define HOST_COLLATE " COLLATE DATABASE_DEFAULT"

namespace brindle::db {
namespace {

// --- #interim --------------------------------------------------------------------

#define MEASURED(unit, qualifier) "(Measurement_Unit_Key = " unit " AND Measurement_Qualifier_Key = " qualifier ")"

// The four digits of an MTB sheet, as a GLOB pattern.
#define SHEET "[0-9][0-9][0-9][0-9]"
// A German reference (the host's system compared as the server compares it)
// loses its slashes.
#define GERMAN_SYSTEM "S.Spatial_Ref_System COLLATE DATABASE_DEFAULT IN ('QYX', 'QQQ')"
#define WITHOUT_SLASHES "CASE WHEN " GERMAN_SYSTEM " THEN REPLACE(S.Spatial_Ref, '/', '') ELSE S.Spatial_Ref END"
// A German system's code as the files write it, however the host spells it
// ("qqq", "QQQ "); any other code as it stands.
#define CANONICAL_SYSTEM                                                                                   \
    "CASE WHEN S.Spatial_Ref_System COLLATE DATABASE_DEFAULT = 'QQQ' THEN 'QQQ' "                           \
    "WHEN S.Spatial_Ref_System COLLATE DATABASE_DEFAULT = 'QYX' THEN 'QYX' ELSE S.Spatial_Ref_System END"

// Where ?17 is 1, a QYX minute field's square in letter form, its row 1 to 3
// or A to C as A to C; where ?16 is set, every German square in that system.
#define QYX_SYSTEM "S.Spatial_Ref_System COLLATE DATABASE_DEFAULT = 'QYX'"
#define SLASHLESS "REPLACE(S.Spatial_Ref, '/', '')"
#define SQUARE                                                                                              \
    "CASE WHEN ?17 = 1 AND " QYX_SYSTEM " AND LEN(" SLASHLESS ") > 5 THEN LEFT(" SLASHLESS ", 5) || "      \
    "CHAR(64 + INSTR('123', SUBSTRING(" SLASHLESS ", 6, 1)) + INSTR('ABC', UPPER(SUBSTRING(" SLASHLESS    \
    ", 6, 1)))) || SUBSTRING(" SLASHLESS ", 7, 1) ELSE " WITHOUT_SLASHES " END"
#define OUTPUT_SYSTEM "CASE WHEN ?16 IS NOT NULL AND " GERMAN_SYSTEM " THEN ?16 ELSE " CANONICAL_SYSTEM " END"

// A QYX square of digits in letter form: its row 1 to 3 as A to C.
#define LETTER_FORM(square) "LEFT(" square ", 5) || CHAR(64 + SUBSTRING(" square ", 6, 1)) || SUBSTRING(" square ", 7, 1)"

#define INTERIM_COLUMNS                                                                                     \
    "SELECT CASE WHEN syn.fromKey IS NULL THEN TD.Taxon_List_Item_Key ELSE syn.toKey END, "                 \
    SQUARE ", " OUTPUT_SYSTEM ", COALESCE(d.status, '*'), "                                                 \
    "CASE WHEN " GERMAN_SYSTEM " AND sd.rastUn COLLATE DATABASE_DEFAULT IN ('N', 'O', 'S', 'W', 'U', '') " \
    "THEN sd.rastUn ELSE '' END, "                                                                          \
    "COALESCE(d.feU, ''), COALESCE(d.feH, ''), COALESCE(d.usr, ''), "                                       \
    "S.Lat, S.Long, " WITHOUT_SLASHES ", " CANONICAL_SYSTEM ", " LEFT_OUT_CAUSE ", NULL, "                  \
    "RO.Taxon_Occurrence_Key, S.Sample_Key, S.Vague_Date_Start, S.Vague_Date_End "

// The cause that leaves a row of the report out, carried in the working
// column selvalue until the row is recorded and removed; NULL for the others.
// A latitude or longitude is a finite number or none: a text ("52.1N",
// "NaN") or a blob is none. A reference with a NUL names nothing, though the
// text functions would read it only up to the NUL.
#define LEFT_OUT_CAUSE                                                                                       \
    "CASE WHEN S.Sample_Key IS NULL THEN ?12 WHEN TD.Taxon_Occurrence_Key IS NULL "                            \
    "THEN ?13 WHEN typeof(S.Lat) NOT IN ('integer', 'real') OR typeof(S.Long) NOT IN ('integer', 'real') "     \
    "OR NOT (ABS(S.Lat) <= 1e308 AND ABS(S.Long) <= 1e308) "                                                   \
    "THEN ?14 WHEN INSTR(CAST(S.Spatial_Ref AS BLOB), X'00') > 0 "                                             \
    "OR (" GERMAN_SYSTEM " AND NOT COALESCE(" GERMAN_REFERENCE " GLOB " SQUARE_PATTERN ", 0)) THEN ?15 END"

// A German reference as #interim keeps it, and the one pattern a square of
// its length must match: a quadrant 1 to 4, then a QQQ quadrant 1 to 4 or a
// QYX minute row 1 to 3 (A to C), then a QQQ quadrant or a QYX column 1 to 5.
// Any other length names no square. One pattern per row, chosen by length,
// because the check reads every German reference of the report.
#define GERMAN_REFERENCE "RTRIM(REPLACE(S.Spatial_Ref, '/', ''))"
#define QQQ_SYSTEM "S.Spatial_Ref_System COLLATE DATABASE_DEFAULT = 'QQQ'"
#define SQUARE_PATTERN                                                                                  \
    "(CASE LENGTH(" GERMAN_REFERENCE ") WHEN 4 THEN '" SHEET "' WHEN 5 THEN '" SHEET "[1-4]' "            \
    "WHEN 6 THEN CASE WHEN " QQQ_SYSTEM " THEN '" SHEET "[1-4][1-4]' ELSE '" SHEET "[1-4][1-3A-Ca-c]' END " \
    "WHEN 7 THEN CASE WHEN " QQQ_SYSTEM " THEN '" SHEET "[1-4][1-4][1-4]' "                                \
    "ELSE '" SHEET "[1-4][1-3A-Ca-c][1-5]' END END)"

// Each occurrence's measurements in one row, read in one pass; should the host
// hold two of one kind, one of them. Read in the table's order and sorted,
// which is far quicker than visiting the rows in the order of the key's index.
#define OCCURRENCE_DATA(rows)                                                                                   \
    "SELECT Taxon_Occurrence_Key, "                                                                             \
    "MAX(CASE WHEN " MEASURED("?1", "?2") " AND Data COLLATE DATABASE_DEFAULT IN "                             \
    "('+', '0', 'I', 'X', 'W', 'Z', 'A', 'E', 'S', 'U', 'K') THEN Data END), "                                 \
    "MAX(CASE WHEN ?9 = 1 AND " MEASURED("?3", "?4") " THEN Data END), "                                       \
    "MAX(CASE WHEN ?9 = 1 AND " MEASURED("?5", "?6") " THEN Data END), "                                       \
    "MAX(CASE WHEN ?9 = 1 AND " MEASURED("?7", "?8") " THEN Data END) "                                        \
    "FROM Taxon_Occurrence_Data " rows " AND (" MEASURED("?1", "?2")                                           \
    " OR (?9 = 1 AND (" MEASURED("?3", "?4") " OR " MEASURED("?5", "?6") " OR " MEASURED("?7", "?8") "))) "     \
    "GROUP BY Taxon_Occurrence_Key"
#define EVERY_OCCURRENCE_DATA "NOT INDEXED WHERE Taxon_Occurrence_Key IS NOT NULL"
// A part's: those of its occurrences, each found by its key.
#define PART_OCCURRENCE_DATA "WHERE Taxon_Occurrence_Key IN (SELECT Taxon_Occurrence_Key FROM [#Report_Output])"

// Each sample's letter for RAST_UN: the first of its measurement, E read as O.
#define SAMPLE_DATA(rows)                                                                                    \
    "SELECT Sample_Key, "                                                                                    \
    "MAX(CASE WHEN LEFT(Data, 1) COLLATE DATABASE_DEFAULT = 'E' THEN 'O' ELSE LEFT(Data, 1) END) "          \
    "FROM Sample_Data " rows " AND " MEASURED("?1", "?2") " GROUP BY Sample_Key"
#define EVERY_SAMPLE_DATA "NOT INDEXED WHERE Sample_Key IS NOT NULL"
#define PART_SAMPLE_DATA                                                                                  \
    "WHERE Sample_Key IN (SELECT XO.Sample_Key FROM [#Report_Output] RO "                                \
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key)"

// Every occurrence of the report with its preferred determination and its
// sample; one that has either missing, or a sample without a latitude, comes
// with its cause (LEFT_OUT_CAUSE). The measurements are read from the tables
// gathered before, so ?1 to ?11 stand unused.
#define INTERIM_FILL(reportKey, reportFilter)                                                                  \
    "INSERT INTO [#interim] " INTERIM_COLUMNS                                                                  \
    "FROM (SELECT " reportKey " AS Taxon_Occurrence_Key FROM [#Report_Output]" reportFilter ") RO "           \
    "LEFT JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key AND TD.Preferred = 1 " \
    "LEFT JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key "                      \
    "LEFT JOIN Sample S ON S.Sample_Key = XO.Sample_Key "                                                     \
    "LEFT JOIN [#synonyms] syn ON syn.fromKey = TD.Taxon_List_Item_Key "                                       \
    "LEFT JOIN [#occurrence_data] d ON d.occurrence = RO.Taxon_Occurrence_Key "                               \
    "LEFT JOIN [#sample_data] sd ON sd.sample = S.Sample_Key"

// Every column of a row of #interim, for finding rows that repeat one another.
#define INTERIM_ROW                                                                                      \
    "Taxon_Occurrence_Key, Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, USR, Lat, " \
    "Long, SPATREF, SPATREFSYS, selvalue, aggvalue, Sample_Key, date_from, date_to"

// --- synonyms --------------------------------------------------------------------

// The distinct taxa of the host's determinations with the key that takes their
// place, where it differs.
#define SYNONYMS(newKey, source, keyHolder, joins)                                                        \
    "INSERT INTO [#synonyms] (fromKey, toKey) SELECT i.Taxon_List_Item_Key, " newKey " "                   \
    "FROM (SELECT DISTINCT Taxon_List_Item_Key FROM Taxon_Determination) i INNER JOIN " source " ON "       \
    keyHolder ".Taxon_List_Item_Key = i.Taxon_List_Item_Key " joins "WHERE " newKey " IS NOT i.Taxon_List_Item_Key"
#define TO_RECOMMENDED(joins) SYNONYMS("ITN.Recommended_Taxon_List_Item_Key", "Index_Taxon_Name ITN", "ITN", joins)
#define TO_PREFERRED(joins) SYNONYMS("TLI.Preferred_Name", "Taxon_List_Item TLI", "TLI", joins)
#define NON_LATIN_OF_TLI                                                          \
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key " \
    "INNER JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key AND T.Language COLLATE DATABASE_DEFAULT <> 'la' "

// A part's report key as the CHAR(16) column of #interim holds it, so that
// the keys the parts take once are those #interim would make one: whether it
// is a blob, and its text.
#define PART_KEY_BLOB "typeof(Taxon_Occurrence_Key) = 'blob'"
#define PART_KEY_TEXT "CAST(Taxon_Occurrence_Key AS TEXT)"

// --- output ----------------------------------------------------------------------

// The distinct taxa of #interim with their names. The keys of #interim are
// gathered first (IN), so the name tables are read once per taxon rather than
// once per record.
#define TAXA                                                                                   \
    "SELECT DISTINCT itn.Taxon_List_Item_Key, "                                                \
    "itn.Actual_Name || IFNULL(' ' || tv.Attribute, '') AS Tax_Name, "                         \
    "itn.Common_Name, itn.Authority "                                                          \
    "FROM Index_Taxon_Name itn "                                                               \
    "INNER JOIN Taxon_List_Item tli ON tli.Taxon_List_Item_Key = itn.Taxon_List_Item_Key "     \
    "INNER JOIN Taxon_Version tv ON tv.Taxon_Version_Key = tli.Taxon_Version_Key "             \
    "WHERE itn.Taxon_List_Item_Key IN (SELECT Taxon_List_Item_Key FROM [#interim])"

// The names keep the types the host's columns gave them.
#define TAXA_TABLE "CREATE TEMP TABLE [#taxa] (Taxon_List_Item_Key CHAR(16) PRIMARY KEY, Tax_Name, Common_Name, Authority)"

#define UNWRITTEN(unnamed, squareMissing)                                                              \
    "INSERT INTO [#excluded] (occurrence, cause) "                                                    \
    "SELECT i.Taxon_Occurrence_Key, CASE WHEN " unnamed " THEN ?1 ELSE ?2 END "                        \
    "FROM [#interim] i LEFT JOIN [#taxa] named ON named.Taxon_List_Item_Key = i.Taxon_List_Item_Key " \
    "WHERE " unnamed " OR " squareMissing
#define NO_NAME "named.Taxon_List_Item_Key IS NULL"
#define UNNAMED_UNLESS_KEPT "(" NO_NAME " AND (?4 = 0 OR i.Taxon_List_Item_Key IS NULL))"

// CROSS JOIN is SQLite's way to keep the join order as written: the big table
// outside, each row looking its taxon up by the key of the small #taxa.
// Every record of #interim with its taxon's names, and the columns of extra.
#define FINEST(extra)                                                                      \
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, "        \
    "i.MTBQ, i.OUTPUTSYS, i.STATUS, i.RAST_UN, i.FE_U, i.FE_H, i.USR, "                     \
    "i.Lat, i.Long, i.SPATREF, i.SPATREFSYS, i.Sample_Key" extra " "                        \
    "FROM [#interim] i "                                                                   \
    "CROSS JOIN [#taxa] tax ON i.Taxon_List_Item_Key = tax.Taxon_List_Item_Key"
// Every square of #output with its taxon's names and the columns of centres.
#define AGGREGATED(centres)                                                         \
    "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, " \
    "op.grid, op.outputsys, op.status, op.rast_un, " centres " "                     \
    "FROM [#output] op "                                                             \
    "CROSS JOIN [#gridcenter] gc ON gc.grid = op.grid "                              \
    "CROSS JOIN [#taxa] tax ON op.tlikey = tax.Taxon_List_Item_Key"

const StatementCatalogue kSqlite{
    Dialect::Sqlite,
    ReportStatements{
        "SELECT Occurrence_Key, Type FROM [#Report_Output] LIMIT 1",
        "SELECT Taxon_Occurrence_Key FROM [#Report_Output] LIMIT 1",
        "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence LIMIT 1",
        "DROP TABLE IF EXISTS temp.[#Report_Output]",
        // Keys compare as stored, like the host's own key columns.
        "CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))",
        "INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
        "ORDER BY Taxon_Occurrence_Key",
        "CREATE TEMP TABLE [#Report_Output] (",
        "",
        "INSERT INTO [#Report_Output] VALUES (",
    },
    InterimStatements{
        "DROP TABLE IF EXISTS temp.[#interim]",
        // Created explicitly, not by CREATE ... AS SELECT, so that the columns
        // keep their order, their types and the host's collation.
        "CREATE TEMP TABLE [#interim] ("
        "Taxon_List_Item_Key CHAR(16), "
        "MTBQ VARCHAR(40)" HOST_COLLATE ", "
        "OUTPUTSYS VARCHAR(4)" HOST_COLLATE ", "
        "STATUS VARCHAR(1)" HOST_COLLATE ", "
        "RAST_UN VARCHAR(1)" HOST_COLLATE ", "
        "FE_U VARCHAR(1)" HOST_COLLATE ", "
        "FE_H VARCHAR(1)" HOST_COLLATE ", "
        "USR VARCHAR(4)" HOST_COLLATE ", "
        "Lat FLOAT, "
        "Long FLOAT, "
        "SPATREF VARCHAR(40)" HOST_COLLATE ", "
        "SPATREFSYS VARCHAR(4)" HOST_COLLATE ", "
        "selvalue BIGINT, "
        "aggvalue CHAR(2)" HOST_COLLATE ", "
        "Taxon_Occurrence_Key CHAR(16), "
        "Sample_Key CHAR(16), "
        "date_from INTEGER, "
        "date_to INTEGER)",
        INTERIM_FILL("Occurrence_Key", " WHERE Type COLLATE DATABASE_DEFAULT = 'T'"),
        INTERIM_FILL("Taxon_Occurrence_Key", ""),
        // A whole day number is stored as an integer in the INTEGER column.
        "SELECT COUNT(*) FROM [#interim] WHERE Taxon_List_Item_Key IS NOT NULL AND "
        "((date_from IS NOT NULL AND NOT (typeof(date_from) = 'integer' AND date_from BETWEEN -693593 AND 2958465)) "
        "OR (date_to IS NOT NULL AND NOT (typeof(date_to) = 'integer' AND date_to BETWEEN -693593 AND 2958465)))",
        "UPDATE [#interim] SET "
        "date_from = CASE WHEN typeof(date_from) = 'integer' AND date_from BETWEEN -693593 AND 2958465 "
        "THEN date_from END, "
        "date_to = CASE WHEN typeof(date_to) = 'integer' AND date_to BETWEEN -693593 AND 2958465 THEN date_to END "
        "WHERE (date_from IS NOT NULL AND NOT (typeof(date_from) = 'integer' AND date_from BETWEEN -693593 AND 2958465)) "
        "OR (date_to IS NOT NULL AND NOT (typeof(date_to) = 'integer' AND date_to BETWEEN -693593 AND 2958465))",
        "SELECT COUNT(*), COUNT(Taxon_Occurrence_Key) - COUNT(DISTINCT Taxon_Occurrence_Key) FROM [#interim]",
        "DELETE FROM [#interim] WHERE Taxon_Occurrence_Key IS NOT NULL AND rowid NOT IN (SELECT MIN(rowid) "
        "FROM [#interim] WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY " INTERIM_ROW ")",
        "UPDATE [#interim] SET selvalue = ?1 WHERE rowid IN (SELECT MIN(rowid) FROM [#interim] "
        "WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY Taxon_Occurrence_Key HAVING COUNT(*) > 1)",
        "DELETE FROM [#interim] WHERE Taxon_Occurrence_Key IS NOT NULL AND rowid NOT IN (SELECT MIN(rowid) "
        "FROM [#interim] WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY Taxon_Occurrence_Key)",
        "SELECT COUNT(*) FROM [#interim] WHERE selvalue = ?1",
    },
    // Tables keyed by the join's key, filled in its order: the fill finds each
    // row by the key, where a subquery would be indexed once more for it.
    MeasurementStatements{
        "DROP TABLE IF EXISTS temp.[#occurrence_data]",
        "CREATE TEMP TABLE [#occurrence_data] (occurrence CHAR(16) PRIMARY KEY, status, feU, feH, usr) WITHOUT ROWID",
        "INSERT INTO [#occurrence_data] " OCCURRENCE_DATA(EVERY_OCCURRENCE_DATA),
        "DROP TABLE IF EXISTS temp.[#sample_data]",
        "CREATE TEMP TABLE [#sample_data] (sample CHAR(16) PRIMARY KEY, rastUn) WITHOUT ROWID",
        "INSERT INTO [#sample_data] " SAMPLE_DATA(EVERY_SAMPLE_DATA),
    },
    GermanGridStatements{
        // A row without a system is none of the listed codes either.
        "SPATREFSYS IS NULL OR SPATREFSYS NOT IN (",
        ")",
        "SPATREFSYS = ?1 AND LEN(SPATREF) > 5",
        "UPDATE [#interim] SET OUTPUTSYS = ?1 WHERE SPATREFSYS IN ('QYX', 'QQQ')",
        "DROP TABLE IF EXISTS temp.[#convertor]",
        "CREATE TEMP TABLE [#convertor] (fromRef VARCHAR(3)" HOST_COLLATE " PRIMARY KEY, toref VARCHAR(3)" HOST_COLLATE
        ")",
        "INSERT INTO [#convertor] VALUES (?1, ?2)",
        // The join on the quadrant part finds the one convertor row by its key.
        "UPDATE [#interim] SET MTBQ = LEFT([#interim].MTBQ, 4) || c.toref, OUTPUTSYS = ?1 "
        "FROM [#convertor] c "
        "WHERE c.fromRef = SUBSTR([#interim].SPATREF, 5) "
        "AND RIGHT([#interim].SPATREF, LEN(c.fromRef)) = c.fromRef "
        "AND LEN([#interim].SPATREF) = LEN(c.fromRef) + 4 "
        "AND [#interim].SPATREFSYS IN ('QYX', 'QQQ') AND [#interim].SPATREFSYS <> ?1",
        // A row without a reference lies on no sheet at all.
        "LEFT(MTBQ, 2) NOT BETWEEN '09' AND '87' "
        "OR SUBSTRING(MTBQ, 3, 2) NOT BETWEEN '00' AND '56' OR MTBQ IS NULL",
        "MTBQ IS NULL OR LEFT(MTBQ, 4) NOT IN (",
        ")",
        "UPDATE [#interim] SET MTBQ = " LETTER_FORM("MTBQ") " WHERE OUTPUTSYS = 'QYX' AND LEN(MTBQ) > 5",
        "UPDATE [#interim] SET SPATREF = LEFT(SPATREF, 5) || CHARINDEX(UPPER(SUBSTRING(SPATREF, 6, 1)), 'ABC') || "
        "SUBSTRING(SPATREF, 7, 1), MTBQ = CASE WHEN ?1 = 1 THEN MTBQ ELSE LEFT(SPATREF, 5) || "
        "CHARINDEX(UPPER(SUBSTRING(SPATREF, 6, 1)), 'ABC') || SUBSTRING(SPATREF, 7, 1) END WHERE SPATREFSYS = 'QYX' AND SUBSTRING(SPATREF, 6, 1) GLOB '[A-Ca-c]'",
    },
    NonGermanStatements{
        "DROP TABLE IF EXISTS temp.[#references]",
        // A row without a system is converted from its latitude and longitude as
        // well. Taking the references in the order their rows stand in the table
        // keeps the order of the walk, and so the order of its warnings, stable;
        // the rowids of the new table keep that order.
        "CREATE TEMP TABLE [#references] AS SELECT Lat, Long, SPATREF AS SpatRef, SPATREFSYS AS SpatRefSys "
        "FROM [#interim] WHERE SPATREFSYS IS NULL OR SPATREFSYS NOT IN ('QYX', 'QQQ') "
        "GROUP BY Lat, Long, SPATREF, SPATREFSYS ORDER BY MIN(rowid)",
        "SELECT COUNT(*) FROM [#references]",
        "SELECT Lat, Long, SpatRef, SpatRefSys FROM [#references] ORDER BY rowid",
        "DROP TABLE IF EXISTS temp.[#converted_points]",
        "CREATE TEMP TABLE [#converted_points] (seq INTEGER PRIMARY KEY, SPATREF VARCHAR(40)" HOST_COLLATE
        ", SPATREFSYS VARCHAR(4)" HOST_COLLATE ", MTBQ VARCHAR(40), outside INTEGER)",
        "INSERT INTO [#converted_points] (seq, SPATREF, SPATREFSYS, MTBQ, outside) VALUES (?1, ?2, ?3, ?4, ?5)",
        "DROP TABLE IF EXISTS temp.[#converted]",
        // One row per reference as the server compares them; the rows of
        // #interim find theirs by that comparison.
        "CREATE TEMP TABLE [#converted] (SPATREF VARCHAR(40)" HOST_COLLATE ", SPATREFSYS VARCHAR(4)" HOST_COLLATE
        ", MTBQ VARCHAR(40), outside INTEGER)",
        // The reference as its latest point writes it, that point's square,
        // and whether any of its points lies outside.
        "INSERT INTO [#converted] (SPATREF, SPATREFSYS, MTBQ, outside) "
        "SELECT ARG_MIN(SPATREF, -seq), ARG_MIN(SPATREFSYS, -seq), ARG_MIN(MTBQ, -seq), MAX(outside) "
        "FROM [#converted_points] GROUP BY SPATREF" HOST_COLLATE ", SPATREFSYS" HOST_COLLATE,
        "CREATE INDEX temp.[#converted_reference] ON [#converted] (SPATREF, SPATREFSYS)",
        "selvalue IS NOT NULL",
        "UPDATE [#interim] SET OUTPUTSYS = ?1, MTBQ = CASE WHEN ?2 = 1 AND ?1 = 'QYX' AND LEN(c.MTBQ) > 5 "
        "THEN " LETTER_FORM("c.MTBQ") " ELSE c.MTBQ END, selvalue = CASE WHEN c.outside = 1 THEN 1 END "
        "FROM [#converted] c "
        "WHERE ([#interim].SPATREFSYS IS NULL OR [#interim].SPATREFSYS NOT IN ('QYX', 'QQQ')) "
        "AND c.SPATREF IS [#interim].SPATREF AND c.SPATREFSYS IS [#interim].SPATREFSYS",
    },
    SynonymStatements{
        "DROP TABLE IF EXISTS temp.[#synonyms]",
        "CREATE TEMP TABLE [#synonyms] (fromKey CHAR(16) PRIMARY KEY, toKey CHAR(16))",
        TO_RECOMMENDED(""),
        TO_PREFERRED(""),
        TO_RECOMMENDED("INNER JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
                       NON_LATIN_OF_TLI),
        TO_PREFERRED(NON_LATIN_OF_TLI),
    },
    ExclusionStatements{
        "DROP TABLE IF EXISTS temp.[#excluded]",
        // place: the rowid of the recorded row in #interim, which the removal
        // finds it by, where the condition would read every row again.
        "CREATE TEMP TABLE [#excluded] (occurrence CHAR(16), cause INTEGER, place INTEGER)",
        "INSERT INTO [#excluded] (occurrence, cause, place) SELECT Taxon_Occurrence_Key, #cause#, rowid "
        "FROM [#interim] WHERE ",
        "DELETE FROM [#interim] WHERE ",
        // Those with an invalid reference after the others, in the order of the steps.
        "INSERT INTO [#excluded] (occurrence, cause, place) SELECT Taxon_Occurrence_Key, selvalue, rowid "
        "FROM [#interim] WHERE selvalue IS NOT NULL ORDER BY selvalue = ?1, rowid",
        "DELETE FROM [#interim] WHERE selvalue IS NOT NULL",
        "SELECT COALESCE(MAX(rowid), 0) FROM [#excluded]",
        "DELETE FROM [#interim] WHERE rowid IN (SELECT place FROM [#excluded] WHERE rowid > ?1)",
        // The taxa with a name are those the output's name query finds.
        UNWRITTEN(NO_NAME, "0"),
        // Only a square coarser than the output's can give way to smaller ones,
        // so only a record of one is looked up, by its square as it stands.
        UNWRITTEN(UNNAMED_UNLESS_KEPT, "(LEN(i.MTBQ) < ?3 AND NOT EXISTS (SELECT 1 FROM [#output] o "
                  "WHERE o.tlikey = i.Taxon_List_Item_Key AND o.grid = RTRIM(i.MTBQ)))"),
        // The key of #output is (tlikey, grid).
        "",
        "",
        "SELECT occurrence, cause FROM [#excluded] ORDER BY rowid",
        "SELECT cause, COUNT(*) FROM [#excluded] GROUP BY cause ORDER BY cause",
    },
    TaxonStatements{
        "DROP TABLE IF EXISTS temp.[#taxa]",
        TAXA_TABLE,
        "INSERT INTO [#taxa] (Taxon_List_Item_Key, Tax_Name, Common_Name, Authority) " TAXA,
    },
    FinestModeStatements{
        // Only the references longer than the cut are written again.
        "UPDATE [#interim] SET MTBQ = LEFT(MTBQ, ?1) "
        "WHERE LENGTH(MTBQ) > ?1 AND (SPATREFSYS IS NULL OR SPATREFSYS NOT IN ('QYX', 'QQQ'))",
    },
    GridCentreStatements{
        "CREATE TEMP TABLE [#gridcenter] (grid VARCHAR(8)" HOST_COLLATE " PRIMARY KEY, "
        "outputsys VARCHAR(3)" HOST_COLLATE ", center_x VARCHAR(16)" HOST_COLLATE
        ", center_y VARCHAR(16)" HOST_COLLATE ")",
        // The squares the scripts left, in the order they grouped them: that of the key of #gridcenter.
        "SELECT grid, outputsys FROM [#gridsystems] ORDER BY rowid",
        "INSERT INTO [#gridcenter] (grid, outputsys, center_x, center_y) VALUES (?1, ?2, ?3, ?4)",
        "DROP TABLE IF EXISTS temp.[#gridcenter]",
    },
    OutputStatements{
        FINEST(""),
        AGGREGATED("gc.center_x, gc.center_y"),
        "SELECT Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, USR, Lat, Long, SPATREF, "
        "SPATREFSYS FROM [#interim]",
        "SELECT op.tlikey, op.grid, op.outputsys, op.status, op.rast_un, gc.center_x, gc.center_y "
        "FROM [#output] op INNER JOIN [#gridcenter] gc ON gc.grid = op.grid",
        "SELECT Taxon_List_Item_Key, Tax_Name, Common_Name, Authority FROM [#taxa] ORDER BY Taxon_List_Item_Key",
    },
    OgrStatements{
        FINEST(", i.date_from"),
        AGGREGATED("gc.center_x, gc.center_y, "
                   "op.records, op.first_day, op.last_day"),
    },
    DwcStatements{
        FINEST(", i.Taxon_Occurrence_Key, i.date_from, i.date_to"),
    },
    MapStatements{
        "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, "
        "i.MTBQ, i.OUTPUTSYS, i.STATUS, i.Lat, i.Long, "
        "COALESCE(i.date_from, i.date_to) AS first_day, COALESCE(i.date_to, i.date_from) AS last_day "
        "FROM [#interim] i "
        "CROSS JOIN [#taxa] tax ON i.Taxon_List_Item_Key = tax.Taxon_List_Item_Key",
        "SELECT tax.Taxon_List_Item_Key, tax.Tax_Name, tax.Common_Name, tax.Authority, "
        "op.grid, op.outputsys, op.status, op.records, op.first_day, op.last_day "
        "FROM [#output] op "
        "CROSS JOIN [#taxa] tax ON op.tlikey = tax.Taxon_List_Item_Key",
    },
    ResultStatements{
        "SELECT COUNT(*) FROM [#output] op WHERE ?1 = 1 OR op.tlikey IN (SELECT Taxon_List_Item_Key FROM [#taxa])",
    },
    PartStatements{
        "SELECT COUNT(*) FROM [#Report_Output]",
        // The key's index gives the order the report of every occurrence
        // takes, and its ranges.
        "SELECT COUNT(*) FROM Taxon_Occurrence",
        "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence ORDER BY Taxon_Occurrence_Key LIMIT 1 OFFSET ?1",
        "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence WHERE Taxon_Occurrence_Key > ?2 "
        "ORDER BY Taxon_Occurrence_Key LIMIT 1 OFFSET ?1",
        "SELECT MAX(Taxon_Occurrence_Key) FROM Taxon_Occurrence",
        "INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
        "WHERE Taxon_Occurrence_Key IS NULL",
        "INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
        "WHERE Taxon_Occurrence_Key <= ?1 ORDER BY Taxon_Occurrence_Key",
        "INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
        "WHERE Taxon_Occurrence_Key > ?1 AND Taxon_Occurrence_Key <= ?2 ORDER BY Taxon_Occurrence_Key",
        "SELECT Taxon_Occurrence_Key FROM [#Report_Output] ORDER BY rowid",
        "SELECT Occurrence_Key FROM [#Report_Output] WHERE Type COLLATE DATABASE_DEFAULT = 'T' ORDER BY rowid",
        // No type: the values stay as the report gave them.
        "CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key)",
        "INSERT INTO [#Report_Output] (Taxon_Occurrence_Key) VALUES (?1)",
        // Created in the order of the keys: its rowids keep it.
        "CREATE TEMP TABLE [#report_keys] AS SELECT DISTINCT " PART_KEY_BLOB " AS blob, " PART_KEY_TEXT " AS key "
        "FROM [#Report_Output] WHERE Taxon_Occurrence_Key IS NOT NULL ORDER BY 1, 2",
        "SELECT blob, key FROM [#report_keys] ORDER BY rowid",
        "DROP TABLE IF EXISTS temp.[#report_keys]",
        "CREATE TEMP TABLE [#repeated] (blob, key)",
        "INSERT INTO [#repeated] (blob, key) VALUES (?1, ?2)",
        "DELETE FROM [#Report_Output] WHERE (" PART_KEY_BLOB ", " PART_KEY_TEXT ") IN (SELECT blob, key FROM [#repeated])",
        "DROP TABLE IF EXISTS temp.[#repeated]",
        "SELECT COALESCE(MAX(rowid), ?1) FROM [#excluded] WHERE rowid > ?1 AND cause <> ?2",
        "SELECT occurrence, cause FROM [#excluded] WHERE rowid > ?1 AND rowid <= ?2 ORDER BY rowid",
        "DROP TABLE IF EXISTS temp.[#part_references]",
        // The columns of #interim they come from, so that they group as there.
        "CREATE TEMP TABLE [#part_references] (Lat FLOAT, Long FLOAT, SPATREF VARCHAR(40)" HOST_COLLATE
        ", SPATREFSYS VARCHAR(4)" HOST_COLLATE ")",
        "INSERT INTO [#part_references] (Lat, Long, SPATREF, SPATREFSYS) VALUES (?1, ?2, ?3, ?4)",
        "CREATE TEMP TABLE [#references] AS SELECT Lat, Long, SPATREF AS SpatRef, SPATREFSYS AS SpatRefSys "
        "FROM [#part_references] GROUP BY Lat, Long, SPATREF, SPATREFSYS ORDER BY MIN(rowid)",
        "SELECT SPATREF, SPATREFSYS, MTBQ, outside FROM [#converted]",
        "INSERT INTO [#converted] (SPATREF, SPATREFSYS, MTBQ, outside) VALUES (?1, ?2, ?3, ?4)",
        TAXA_TABLE,
        "INSERT OR IGNORE INTO [#taxa] (Taxon_List_Item_Key, Tax_Name, Common_Name, Authority) "
        "VALUES (?1, ?2, ?3, ?4)",
        "INSERT INTO [#occurrence_data] " OCCURRENCE_DATA(PART_OCCURRENCE_DATA),
        "INSERT INTO [#sample_data] " SAMPLE_DATA(PART_SAMPLE_DATA),
        "SELECT fromKey, toKey FROM [#synonyms]",
        "INSERT INTO [#synonyms] (fromKey, toKey) VALUES (?1, ?2)",
        // A part's temporary tables are a part of the run's.
        "PRAGMA cache_size=-8192; PRAGMA temp.cache_size=-16384",
        "PRAGMA shrink_memory",
        "SELECT Taxon_List_Item_Key, COUNT(*) FROM [#interim] WHERE Taxon_List_Item_Key IS NOT NULL "
        "GROUP BY Taxon_List_Item_Key",
        "DROP TABLE IF EXISTS temp.[#part_taxa]",
        "CREATE TEMP TABLE [#part_taxa] (taxon CHAR(16), records INTEGER)",
        "INSERT INTO [#part_taxa] (taxon, records) VALUES (?1, ?2)",
        "SELECT taxon, SUM(records) FROM [#part_taxa] GROUP BY taxon ORDER BY taxon",
        "SELECT " INTERIM_ROW ", rowid FROM [#interim] WHERE (Taxon_List_Item_Key IS NOT NULL "
        "AND (?1 IS NULL OR Taxon_List_Item_Key > ?1) AND (?2 IS NULL OR Taxon_List_Item_Key <= ?2)) "
        "OR (?3 = 1 AND Taxon_List_Item_Key IS NULL) ORDER BY rowid",
        // No types: the values stay as the part of the report made them.
        "CREATE TEMP TABLE [#moved] (" INTERIM_ROW ", place INTEGER)",
        "INSERT INTO [#moved] (" INTERIM_ROW ", place) VALUES "
        "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19)",
        "INSERT INTO [#interim] (" INTERIM_ROW ") SELECT " INTERIM_ROW " FROM [#moved] ORDER BY place",
        // Its rowids are those of #interim, filled in the same order.
        "CREATE TEMP TABLE [#places] (place INTEGER)",
        "INSERT INTO [#places] (place) SELECT place FROM [#moved] ORDER BY place",
        "DROP TABLE IF EXISTS temp.[#moved]",
        // Each occurrence has one row of #interim by now; CROSS JOIN keeps
        // #interim outside, each row looking up its few rows of #excluded.
        "SELECT e.occurrence, e.cause, p.place FROM [#interim] i "
        "CROSS JOIN [#excluded] e ON e.occurrence = i.Taxon_Occurrence_Key "
        "CROSS JOIN [#places] p ON p.rowid = i.rowid",
        "DROP TABLE IF EXISTS temp.[#unwritten]",
        "CREATE TEMP TABLE [#unwritten] (occurrence CHAR(16), cause INTEGER, place INTEGER)",
        "INSERT INTO [#unwritten] (occurrence, cause, place) VALUES (?1, ?2, ?3)",
        "SELECT occurrence, cause FROM [#unwritten] ORDER BY place",
        "SELECT cause, COUNT(*) FROM [#unwritten] GROUP BY cause ORDER BY cause",
        "SELECT grid, outputsys FROM [#gridsystems] ORDER BY rowid",
        "DROP TABLE IF EXISTS temp.[#part_gridsystems]",
        "CREATE TEMP TABLE [#part_gridsystems] (grid VARCHAR(8)" HOST_COLLATE ", outputsys VARCHAR(3)" HOST_COLLATE ")",
        "INSERT INTO [#part_gridsystems] (grid, outputsys) VALUES (?1, ?2)",
        "SELECT grid, COUNT(DISTINCT outputsys) FROM [#part_gridsystems] GROUP BY grid "
        "HAVING COUNT(DISTINCT outputsys) > 1 LIMIT 1",
        "INSERT INTO [#gridsystems] (grid, systems) VALUES (?1, ?2)",
        "DROP TABLE IF EXISTS temp.[#gridsystems]",
        // Grouped as the script groups them, in the order of the grid.
        "CREATE TEMP TABLE [#gridsystems] AS SELECT grid, MIN(outputsys) AS outputsys, "
        "COUNT(DISTINCT outputsys) AS systems FROM [#part_gridsystems] GROUP BY grid ORDER BY grid",
        "SELECT grid, outputsys FROM [#gridsystems] ORDER BY rowid",
        "SELECT grid, outputsys, center_x, center_y FROM [#gridcenter]",
        // A part reads its own measurements into the tables the fill reads.
        "",
    },
};

}  // namespace

const StatementCatalogue& statementCatalogue(Dialect dialect) {
    switch (dialect) {
        case Dialect::Sqlite: return kSqlite;
        case Dialect::Postgresql: return detail::pgsqlStatements();
    }
    return kSqlite;
}

std::string processingScriptName(Dialect dialect, int number) {
    return "processing" + std::to_string(number) + (dialect == Dialect::Postgresql ? ".pgsql.sql" : ".sql");
}

}  // namespace brindle::db
