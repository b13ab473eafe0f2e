// The statement catalogue of the PostgreSQL backend; see Statements.h.
//
// Beside SQLite's, statement for statement. What differs and why:
//  - the server's comparison is pg_temp.fold(x) on both sides (see
//    db/PgServerBehaviour.h) wherever SQLite's statements or columns name the
//    collation; keys compare as stored;
//  - SQLite hands rows back in the order they were inserted; a server table
//    does not (an UPDATE moves a row), so the run's tables carry a seq column
//    filled in insertion order (#interim's numbered by its fill in the
//    report's order), last so that the column order stays the host's, and
//    every statement whose rows are written or numbered sorts by it.
//    #Report_Output is only ever inserted into, so its physical order (ctid)
//    is its insertion order;
//  - text sorts and ranges take the "C" collation: byte order, as SQLite's;
//  - texts of the temporary tables have no length limit, as in SQLite;
//  - column names the program reads are quoted, since the server folds the
//    others to lower case.
#include "db/Statements.h"

#define FOLD(x) "pg_temp.fold(" x ")"
#define GERMAN(column) FOLD(column) " IN ('qyx', 'qqq')"
#define NOT_GERMAN(column) "(" column " IS NULL OR " FOLD(column) " NOT IN ('qyx', 'qqq'))"
// Equal as the server compares, NULL equal to NULL, and still a hash join.
#define SAME(a, b) "COALESCE(" FOLD(a) ", '') = COALESCE(" FOLD(b) ", '') AND (" a " IS NULL) = (" b " IS NULL)"

namespace brindle::db {
namespace {

// --- #interim --------------------------------------------------------------------

#define MEASURED(unit, qualifier) "(Measurement_Unit_Key = " unit " AND Measurement_Qualifier_Key = " qualifier ")"

// Each sample's German system, its reference without slashes and whether that
// names a square (a quadrant 1 to 4, then a QQQ quadrant 1 to 4 or a QYX
// minute row 1 to 3 (A to C), then a QQQ quadrant or a QYX column 1 to 5),
// worked out once per sample rather than once per occurrence and use: OFFSET 0
// keeps the planner from folding the expressions into the join above.
#define SAMPLE_REFERENCE "rtrim(REPLACE(Spatial_Ref, '/', '')) COLLATE \"C\""
#define SAMPLES_OF(rows)                                                                                       \
    "(SELECT Sample_Key, Spatial_Ref_System, Lat, Long, Vague_Date_Start, Vague_Date_End, german, "              \
    "CASE WHEN " FOLD("Spatial_Ref_System") " = 'qqq' THEN 'QQQ' WHEN " FOLD("Spatial_Ref_System") " = 'qyx' "    \
    "THEN 'QYX' ELSE Spatial_Ref_System END AS system, "                                                          \
    "CASE WHEN german THEN REPLACE(Spatial_Ref, '/', '') ELSE Spatial_Ref END AS reference, "                    \
    "german AND NOT COALESCE(CASE WHEN " FOLD("Spatial_Ref_System") " = 'qqq' "                                   \
    "THEN " SAMPLE_REFERENCE " ~ '^[0-9]{4}([1-4]{1,3})?$' "                                                     \
    "ELSE " SAMPLE_REFERENCE " ~ '^[0-9]{4}([1-4]([1-3A-Ca-c][1-5]?)?)?$' END, false) AS names_no_square "      \
    "FROM (SELECT *, " GERMAN("Spatial_Ref_System") " AS german FROM Sample" rows " OFFSET 0) german_or_not OFFSET 0)"
#define SAMPLES SAMPLES_OF("")

#define SAMPLE_IS_GERMAN "S.german"
#define WITHOUT_SLASHES "S.reference"

#define LEFT_OUT_CAUSE                                                                     \
    "CASE WHEN S.Sample_Key IS NULL THEN $12::bigint WHEN NOT RO.determined "                \
    "THEN $13::bigint WHEN S.Lat IS NULL OR S.Long IS NULL "                                 \
    "OR NOT (abs(S.Lat) <= 1e308 AND abs(S.Long) <= 1e308) THEN $14::bigint "                \
    "WHEN S.names_no_square THEN $15::bigint END"

// A QYX square of digits in letter form: its row 1 to 3 as A to C.
#define LETTER_FORM(square)                                                                              \
    "left(" square ", 5) || pg_temp.\"char\"(64 + substring(" square ", 6, 1)::integer) || substring(" square \
    ", 7, 1)"

// Where $17 is 1, a QYX minute field's square in letter form, its row 1 to 3
// or A to C as A to C; where $16 is set, every German square in that system.
#define SQUARE                                                                                                   \
    "CASE WHEN $17::integer = 1 AND S.system = 'QYX' AND pg_temp.len(S.reference) > 5 "                         \
    "THEN left(S.reference, 5) || pg_temp.\"char\"(64 + strpos('123', substring(S.reference, 6, 1)) + "            \
    "strpos('ABC', upper(substring(S.reference, 6, 1)))) || substring(S.reference, 7, 1) ELSE S.reference END"
#define OUTPUT_SYSTEM "CASE WHEN $16::varchar IS NOT NULL AND S.german THEN $16::varchar ELSE S.system END"

#define INTERIM_COLUMNS                                                                                 \
    "SELECT CASE WHEN syn.fromKey IS NULL THEN RO.Taxon_List_Item_Key ELSE syn.toKey END, "             \
    SQUARE ", " OUTPUT_SYSTEM ", COALESCE(d.status, '*'), "                                             \
    "CASE WHEN " SAMPLE_IS_GERMAN " AND " FOLD("sd.rastUn") " IN ('n', 'o', 's', 'w', 'u', '') "       \
    "THEN sd.rastUn ELSE '' END, "                                                                      \
    "COALESCE(d.feU, ''), COALESCE(d.feH, ''), COALESCE(d.usr, ''), "                                   \
    "S.Lat, S.Long, " WITHOUT_SLASHES ", S.system, " LEFT_OUT_CAUSE ", NULL, "                           \
    "RO.Taxon_Occurrence_Key, S.Sample_Key, S.Vague_Date_Start, S.Vague_Date_End, RO.seq "

// Should the host hold two measurements of one kind, the larger in byte order, as SQLite takes.
#define OCCURRENCE_DATA_OF(rows)                                                                                 \
    "(SELECT Taxon_Occurrence_Key AS occurrence, "                                                               \
    "MAX((CASE WHEN " MEASURED("$1", "$2") " AND " FOLD("Data") " IN "                                          \
    "('+', '0', 'i', 'x', 'w', 'z', 'a', 'e', 's', 'u', 'k') THEN Data END) COLLATE \"C\") AS status, "         \
    "MAX((CASE WHEN $9 = 1 AND " MEASURED("$3", "$4") " THEN Data END) COLLATE \"C\") AS feU, "                 \
    "MAX((CASE WHEN $9 = 1 AND " MEASURED("$5", "$6") " THEN Data END) COLLATE \"C\") AS feH, "                 \
    "MAX((CASE WHEN $9 = 1 AND " MEASURED("$7", "$8") " THEN Data END) COLLATE \"C\") AS usr "                  \
    "FROM Taxon_Occurrence_Data WHERE " rows "(" MEASURED("$1", "$2") " OR ($9 = 1 AND (" MEASURED("$3", "$4") " OR " \
    MEASURED("$5", "$6") " OR " MEASURED("$7", "$8") "))) GROUP BY Taxon_Occurrence_Key)"
#define OCCURRENCE_DATA OCCURRENCE_DATA_OF("")

#define SAMPLE_DATA_OF(rows)                                                                               \
    "(SELECT Sample_Key AS sample, "                                                                       \
    "MAX((CASE WHEN " FOLD("left(Data, 1)") " = 'e' THEN 'O' ELSE left(Data, 1) END) COLLATE \"C\") AS rastUn " \
    "FROM Sample_Data WHERE " rows MEASURED("$10", "$11") " GROUP BY Sample_Key)"
#define SAMPLE_DATA SAMPLE_DATA_OF("")
// A part's: those of its own occurrences and their samples.
#define PART_SAMPLE_KEYS                                                                                   \
    "(SELECT XO.Sample_Key FROM \"#Report_Output\" R "                                                     \
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = R.Taxon_Occurrence_Key)"
#define PART_SAMPLES " WHERE Sample_Key IN " PART_SAMPLE_KEYS
#define PART_OCCURRENCE_DATA "Taxon_Occurrence_Key IN (SELECT Taxon_Occurrence_Key FROM \"#Report_Output\") AND "
#define PART_SAMPLE_DATA "Sample_Key IN " PART_SAMPLE_KEYS " AND "

// In the report's order; an occurrence with two preferred determinations
// gives its rows in the order of their keys. The order is numbered on the
// narrow rows of the report and its determinations, so that the wide rows of
// #interim need no sort of their own: they are inserted as the joins give
// them, with their number as seq.
#define INTERIM_FILL_OF(reportKey, reportFilter, samples, occurrenceData, sampleData)                             \
    "INSERT INTO \"#interim\" (Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, USR, "       \
    "Lat, Long, SPATREF, SPATREFSYS, selvalue, aggvalue, Taxon_Occurrence_Key, Sample_Key, date_from, date_to, " \
    "seq) OVERRIDING SYSTEM VALUE " INTERIM_COLUMNS                                                             \
    "FROM (SELECT R.Taxon_Occurrence_Key, TD.Taxon_List_Item_Key, TD.Taxon_Occurrence_Key IS NOT NULL AS determined, " \
    "row_number() OVER (ORDER BY R.position, TD.Taxon_Determination_Key COLLATE \"C\") AS seq "                \
    "FROM (SELECT " reportKey " AS Taxon_Occurrence_Key, ctid AS position FROM \"#Report_Output\""            \
    reportFilter ") R "                                                                                         \
    "LEFT JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = R.Taxon_Occurrence_Key AND TD.Preferred = 1) RO " \
    "LEFT JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key "                      \
    "LEFT JOIN " samples " S ON S.Sample_Key = XO.Sample_Key "                                                  \
    "LEFT JOIN \"#synonyms\" syn ON syn.fromKey = RO.Taxon_List_Item_Key "                                     \
    "LEFT JOIN " occurrenceData " d ON d.occurrence = RO.Taxon_Occurrence_Key "                              \
    "LEFT JOIN " sampleData " sd ON sd.sample = S.Sample_Key"
#define INTERIM_FILL(reportKey, reportFilter) \
    INTERIM_FILL_OF(reportKey, reportFilter, SAMPLES, OCCURRENCE_DATA, SAMPLE_DATA)

// Every column of a row of #interim as the host compares it, for finding rows
// that repeat one another.
#define INTERIM_ROW                                                                                          \
    "Taxon_Occurrence_Key, Taxon_List_Item_Key, " FOLD("MTBQ") ", " FOLD("OUTPUTSYS") ", " FOLD("STATUS") ", " \
    FOLD("RAST_UN") ", " FOLD("FE_U") ", " FOLD("FE_H") ", " FOLD("USR") ", Lat, Long, " FOLD("SPATREF") ", "   \
    FOLD("SPATREFSYS") ", selvalue, " FOLD("aggvalue") ", Sample_Key, date_from, date_to"

// --- synonyms --------------------------------------------------------------------

#define SYNONYMS(newKey, source, keyHolder, joins)                                                        \
    "INSERT INTO \"#synonyms\" (fromKey, toKey) SELECT i.Taxon_List_Item_Key, " newKey " "               \
    "FROM (SELECT DISTINCT Taxon_List_Item_Key FROM Taxon_Determination) i INNER JOIN " source " ON "       \
    keyHolder ".Taxon_List_Item_Key = i.Taxon_List_Item_Key " joins "WHERE " newKey                         \
    " IS DISTINCT FROM i.Taxon_List_Item_Key"
#define TO_RECOMMENDED(joins) SYNONYMS("ITN.Recommended_Taxon_List_Item_Key", "Index_Taxon_Name ITN", "ITN", joins)
#define TO_PREFERRED(joins) SYNONYMS("TLI.Preferred_Name", "Taxon_List_Item TLI", "TLI", joins)
#define NON_LATIN_OF_TLI                                                          \
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key " \
    "INNER JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key AND " FOLD("T.Language") " <> 'la' "

// --- output ----------------------------------------------------------------------

#define TAXA                                                                               \
    "SELECT DISTINCT itn.Taxon_List_Item_Key AS \"Taxon_List_Item_Key\", "                 \
    "itn.Actual_Name || COALESCE(' ' || tv.Attribute, '') AS \"Tax_Name\", "               \
    "itn.Common_Name AS \"Common_Name\", itn.Authority AS \"Authority\" "                  \
    "FROM Index_Taxon_Name itn "                                                           \
    "INNER JOIN Taxon_List_Item tli ON tli.Taxon_List_Item_Key = itn.Taxon_List_Item_Key " \
    "INNER JOIN Taxon_Version tv ON tv.Taxon_Version_Key = tli.Taxon_Version_Key "         \
    "WHERE itn.Taxon_List_Item_Key IN (SELECT Taxon_List_Item_Key FROM \"#interim\")"

#define UNWRITTEN(unnamed, squareMissing)                                                                     \
    "INSERT INTO \"#excluded\" (occurrence, cause) "                                                          \
    "SELECT i.Taxon_Occurrence_Key, CASE WHEN " unnamed " THEN $1::integer ELSE $2::integer END "              \
    "FROM \"#interim\" i LEFT JOIN \"#taxa\" named ON named.\"Taxon_List_Item_Key\" = i.Taxon_List_Item_Key " \
    "WHERE " unnamed " OR " squareMissing " ORDER BY i.seq"
#define NO_NAME "named.\"Taxon_List_Item_Key\" IS NULL"
#define UNNAMED_UNLESS_KEPT "(" NO_NAME " AND ($4::integer = 0 OR i.Taxon_List_Item_Key IS NULL))"

#define TAXON_COLUMNS "tax.\"Taxon_List_Item_Key\", tax.\"Tax_Name\", tax.\"Common_Name\", tax.\"Authority\", "

#define FINEST(extra)                                                                                         \
    "SELECT " TAXON_COLUMNS                                                                                   \
    "i.MTBQ AS \"MTBQ\", i.OUTPUTSYS AS \"OUTPUTSYS\", i.STATUS AS \"STATUS\", i.RAST_UN AS \"RAST_UN\", "    \
    "i.FE_U AS \"FE_U\", i.FE_H AS \"FE_H\", i.USR AS \"USR\", i.Lat AS \"Lat\", i.Long AS \"Long\", "          \
    "i.SPATREF AS \"SPATREF\", i.SPATREFSYS AS \"SPATREFSYS\", i.Sample_Key AS \"Sample_Key\"" extra " "       \
    "FROM \"#interim\" i "                                                                                    \
    "INNER JOIN \"#taxa\" tax ON i.Taxon_List_Item_Key = tax.\"Taxon_List_Item_Key\" ORDER BY i.seq"

#define AGGREGATED(centres)                                                                       \
    "SELECT " TAXON_COLUMNS                                                                       \
    "op.grid AS \"grid\", op.outputsys AS \"outputsys\", op.status AS \"status\", "              \
    "op.rast_un AS \"rast_un\", " centres " "                                                     \
    "FROM \"#output\" op "                                                                        \
    "INNER JOIN \"#gridcenter\" gc ON " FOLD("gc.grid") " = " FOLD("op.grid") " "                 \
    "INNER JOIN \"#taxa\" tax ON op.tlikey = tax.\"Taxon_List_Item_Key\" ORDER BY op.seq"

// The centres as the run stored them: text with a decimal point, which the
// writers read as numbers themselves, so every engine gives the same double.
#define CENTRES "gc.center_x AS \"center_x\", gc.center_y AS \"center_y\""

// The columns of #interim but its seq, in their order.
#define INTERIM_NAMES                                                                                          \
    "Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, USR, Lat, Long, SPATREF, SPATREFSYS, " \
    "selvalue, aggvalue, Taxon_Occurrence_Key, Sample_Key, date_from, date_to"

// Table of the seq column the run's tables carry; see the top of the file.
#define SEQ "seq BIGINT GENERATED ALWAYS AS IDENTITY"

const StatementCatalogue kPgsql{
    Dialect::Postgresql,
    ReportStatements{
        "SELECT Occurrence_Key, Type FROM \"#Report_Output\" LIMIT 1",
        "SELECT Taxon_Occurrence_Key FROM \"#Report_Output\" LIMIT 1",
        "SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence LIMIT 1",
        "DROP TABLE IF EXISTS pg_temp.\"#Report_Output\"",
        "CREATE TEMP TABLE \"#Report_Output\" (Taxon_Occurrence_Key VARCHAR)",
        // In the order of the keys, as SQLite reads them from the key's index.
        "INSERT INTO \"#Report_Output\" (Taxon_Occurrence_Key) SELECT Taxon_Occurrence_Key FROM Taxon_Occurrence "
        "ORDER BY Taxon_Occurrence_Key COLLATE \"C\"",
        "CREATE TEMP TABLE \"#Report_Output\" (",
        " VARCHAR",
        "INSERT INTO \"#Report_Output\" VALUES (",
    },
    InterimStatements{
        "DROP TABLE IF EXISTS pg_temp.\"#interim\"",
        "CREATE TEMP TABLE \"#interim\" ("
        "Taxon_List_Item_Key VARCHAR, MTBQ VARCHAR, OUTPUTSYS VARCHAR, STATUS VARCHAR, RAST_UN VARCHAR, "
        "FE_U VARCHAR, FE_H VARCHAR, USR VARCHAR, Lat DOUBLE PRECISION, Long DOUBLE PRECISION, "
        "SPATREF VARCHAR, SPATREFSYS VARCHAR, selvalue BIGINT, aggvalue VARCHAR, "
        "Taxon_Occurrence_Key VARCHAR, Sample_Key VARCHAR, date_from INTEGER, date_to INTEGER, " SEQ ")",
        INTERIM_FILL("Occurrence_Key", " WHERE " FOLD("Type") " = 't'"),
        INTERIM_FILL("Taxon_Occurrence_Key", ""),
        "SELECT COUNT(*) FROM \"#interim\" WHERE Taxon_List_Item_Key IS NOT NULL AND "
        "(date_from NOT BETWEEN -693593 AND 2958465 OR date_to NOT BETWEEN -693593 AND 2958465)",
        "UPDATE \"#interim\" SET date_from = CASE WHEN date_from BETWEEN -693593 AND 2958465 THEN date_from END, "
        "date_to = CASE WHEN date_to BETWEEN -693593 AND 2958465 THEN date_to END "
        "WHERE date_from NOT BETWEEN -693593 AND 2958465 OR date_to NOT BETWEEN -693593 AND 2958465",
        "SELECT COUNT(*), COUNT(Taxon_Occurrence_Key) - COUNT(DISTINCT Taxon_Occurrence_Key) FROM \"#interim\"",
        "DELETE FROM \"#interim\" WHERE Taxon_Occurrence_Key IS NOT NULL AND seq NOT IN (SELECT MIN(seq) "
        "FROM \"#interim\" WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY " INTERIM_ROW ")",
        "UPDATE \"#interim\" SET selvalue = $1 WHERE seq IN (SELECT MIN(seq) FROM \"#interim\" "
        "WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY Taxon_Occurrence_Key HAVING COUNT(*) > 1)",
        "DELETE FROM \"#interim\" WHERE Taxon_Occurrence_Key IS NOT NULL AND seq NOT IN (SELECT MIN(seq) "
        "FROM \"#interim\" WHERE Taxon_Occurrence_Key IS NOT NULL GROUP BY Taxon_Occurrence_Key)",
        "SELECT COUNT(*) FROM \"#interim\" WHERE selvalue = $1",
    },
    // The fill reads the measurements itself: the planner joins its grouped subqueries by hashing.
    MeasurementStatements{},
    GermanGridStatements{
        // The codes compare as the server compares them; an empty list is
        // none. ARRAY(SELECT ...) is worked out once, not once per row.
        "SPATREFSYS IS NULL OR " FOLD("SPATREFSYS") " <> ALL (ARRAY(SELECT " FOLD("code")
        " FROM pg_catalog.unnest(ARRAY[",
        "]::text[]) code))",
        FOLD("SPATREFSYS") " = " FOLD("$1") " AND pg_temp.len(SPATREF) > 5",
        "UPDATE \"#interim\" SET OUTPUTSYS = $1 WHERE " GERMAN("SPATREFSYS"),
        "DROP TABLE IF EXISTS pg_temp.\"#convertor\"",
        "CREATE TEMP TABLE \"#convertor\" (fromRef VARCHAR PRIMARY KEY, toref VARCHAR)",
        "INSERT INTO \"#convertor\" VALUES ($1, $2)",
        "UPDATE \"#interim\" SET MTBQ = left(\"#interim\".MTBQ, 4) || c.toref, OUTPUTSYS = $1 "
        "FROM \"#convertor\" c "
        "WHERE " FOLD("c.fromRef") " = " FOLD("substr(\"#interim\".SPATREF, 5)") " "
        "AND " FOLD("right(\"#interim\".SPATREF, pg_temp.len(c.fromRef))") " = " FOLD("c.fromRef") " "
        "AND pg_temp.len(\"#interim\".SPATREF) = pg_temp.len(c.fromRef) + 4 "
        "AND " GERMAN("\"#interim\".SPATREFSYS") " AND " FOLD("\"#interim\".SPATREFSYS") " <> " FOLD("$1"),
        "left(MTBQ, 2) COLLATE \"C\" NOT BETWEEN '09' AND '87' "
        "OR substring(MTBQ, 3, 2) COLLATE \"C\" NOT BETWEEN '00' AND '56' OR MTBQ IS NULL",
        "MTBQ IS NULL OR left(MTBQ, 4) COLLATE \"C\" NOT IN (",
        ")",
        "UPDATE \"#interim\" SET MTBQ = " LETTER_FORM("MTBQ") " WHERE " FOLD("OUTPUTSYS") " = 'qyx' "
        "AND pg_temp.len(MTBQ) > 5",
        "UPDATE \"#interim\" SET SPATREF = left(SPATREF, 5) || strpos('ABC', upper(substring(SPATREF, 6, 1))) || "
        "substring(SPATREF, 7, 1), MTBQ = CASE WHEN $1::integer = 1 THEN MTBQ ELSE left(SPATREF, 5) || "
        "strpos('ABC', upper(substring(SPATREF, 6, 1))) || substring(SPATREF, 7, 1) END WHERE " FOLD("SPATREFSYS") " = 'qyx' "
        "AND substring(SPATREF, 6, 1) COLLATE \"C\" ~ '^[A-Ca-c]$'",
    },
    NonGermanStatements{
        "DROP TABLE IF EXISTS pg_temp.\"#references\"",
        // References that differ only as the server's comparison ignores are
        // one, under the text of their first row; seq keeps the order of the
        // first rows.
        "CREATE TEMP TABLE \"#references\" AS SELECT Lat AS \"Lat\", Long AS \"Long\", "
        "(pg_catalog.array_agg(SPATREF ORDER BY seq))[1] AS \"SpatRef\", "
        "(pg_catalog.array_agg(SPATREFSYS ORDER BY seq))[1] AS \"SpatRefSys\", "
        "ROW_NUMBER() OVER (ORDER BY MIN(seq)) AS seq FROM \"#interim\" "
        "WHERE " NOT_GERMAN("SPATREFSYS") " "
        "GROUP BY Lat, Long, " FOLD("SPATREF") ", " FOLD("SPATREFSYS"),
        "SELECT COUNT(*) FROM \"#references\"",
        "SELECT \"Lat\", \"Long\", \"SpatRef\", \"SpatRefSys\" FROM \"#references\" ORDER BY seq",
        "DROP TABLE IF EXISTS pg_temp.\"#converted_points\"",
        "CREATE TEMP TABLE \"#converted_points\" (seq BIGINT, SPATREF VARCHAR, SPATREFSYS VARCHAR, MTBQ VARCHAR, "
        "outside INTEGER)",
        "INSERT INTO \"#converted_points\" (seq, SPATREF, SPATREFSYS, MTBQ, outside) VALUES ($1, $2, $3, $4, $5)",
        "DROP TABLE IF EXISTS pg_temp.\"#converted\"",
        // One row per reference as the server compares them.
        "CREATE TEMP TABLE \"#converted\" (SPATREF VARCHAR, SPATREFSYS VARCHAR, MTBQ VARCHAR, outside INTEGER)",
        "INSERT INTO \"#converted\" (SPATREF, SPATREFSYS, MTBQ, outside) "
        "SELECT SPATREF, SPATREFSYS, MTBQ, anyOutside FROM (SELECT SPATREF, SPATREFSYS, MTBQ, "
        "MAX(outside) OVER byReference AS anyOutside, ROW_NUMBER() OVER (byReference ORDER BY seq DESC) AS latest "
        "FROM \"#converted_points\" WINDOW byReference AS (PARTITION BY " FOLD("SPATREF") ", " FOLD("SPATREFSYS")
        ")) latest_points WHERE latest = 1",
        // The server keeps no statistics of a temporary table by itself.
        "ANALYZE \"#converted\"",
        "selvalue IS NOT NULL",
        "UPDATE \"#interim\" SET OUTPUTSYS = $1, MTBQ = CASE WHEN $2::integer = 1 AND $1::varchar = 'QYX' "
        "AND pg_temp.len(c.MTBQ) > 5 THEN " LETTER_FORM("c.MTBQ") " ELSE c.MTBQ END, "
        "selvalue = CASE WHEN c.outside = 1 THEN 1 END "
        "FROM \"#converted\" c "
        "WHERE " NOT_GERMAN("\"#interim\".SPATREFSYS") " AND " SAME("c.SPATREF", "\"#interim\".SPATREF") " AND "
        SAME("c.SPATREFSYS", "\"#interim\".SPATREFSYS"),
    },
    SynonymStatements{
        "DROP TABLE IF EXISTS pg_temp.\"#synonyms\"",
        "CREATE TEMP TABLE \"#synonyms\" (fromKey VARCHAR PRIMARY KEY, toKey VARCHAR)",
        TO_RECOMMENDED(""),
        TO_PREFERRED(""),
        TO_RECOMMENDED("INNER JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
                       NON_LATIN_OF_TLI),
        TO_PREFERRED(NON_LATIN_OF_TLI),
    },
    ExclusionStatements{
        "DROP TABLE IF EXISTS pg_temp.\"#excluded\"",
        "CREATE TEMP TABLE \"#excluded\" (occurrence VARCHAR, cause INTEGER, " SEQ ")",
        // The rows in the order of #interim, under its own name, so that the
        // condition that follows can name its columns as it does in a DELETE.
        "INSERT INTO \"#excluded\" (occurrence, cause) SELECT Taxon_Occurrence_Key, #cause# "
        "FROM (SELECT * FROM \"#interim\" ORDER BY seq) \"#interim\" WHERE ",
        "DELETE FROM \"#interim\" WHERE ",
        "INSERT INTO \"#excluded\" (occurrence, cause) SELECT Taxon_Occurrence_Key, selvalue FROM \"#interim\" "
        "WHERE selvalue IS NOT NULL ORDER BY selvalue = $1, seq",
        "DELETE FROM \"#interim\" WHERE selvalue IS NOT NULL",
        "SELECT COALESCE(MAX(seq), 0) FROM \"#excluded\"",
        // Deleting by the condition reads the table once, as a lookup of the
        // recorded rows would without an index of #interim's seq.
        "",
        UNWRITTEN(NO_NAME, "false"),
        UNWRITTEN(UNNAMED_UNLESS_KEPT, "(pg_temp.len(i.MTBQ) < $3 AND NOT EXISTS (SELECT 1 FROM \"#output\" o "
                  "WHERE o.tlikey = i.Taxon_List_Item_Key AND " FOLD("o.grid") " = " FOLD("i.MTBQ") "))"),
        "CREATE INDEX \"#output_cell\" ON \"#output\" (tlikey, " FOLD("grid") ")",
        "DROP INDEX IF EXISTS pg_temp.\"#output_cell\"",
        "SELECT occurrence AS \"occurrence\", cause AS \"cause\" FROM \"#excluded\" ORDER BY seq",
        "SELECT cause AS \"cause\", COUNT(*) AS \"count\" FROM \"#excluded\" GROUP BY cause ORDER BY cause",
    },
    TaxonStatements{
        "DROP TABLE IF EXISTS pg_temp.\"#taxa\"",
        // Made from the query itself, so that the names keep the host's types.
        "CREATE TEMP TABLE \"#taxa\" AS " TAXA " WITH NO DATA",
        "INSERT INTO \"#taxa\" " TAXA,
    },
    FinestModeStatements{
        "UPDATE \"#interim\" SET MTBQ = left(MTBQ, $1) "
        "WHERE pg_catalog.length(MTBQ) > $1 AND " NOT_GERMAN("SPATREFSYS"),
    },
    GridCentreStatements{
        "CREATE TEMP TABLE \"#gridcenter\" (grid VARCHAR PRIMARY KEY, outputsys VARCHAR, center_x VARCHAR, "
        "center_y VARCHAR)",
        // The scripts leave one system per square; one row per square as the server compares them.
        "SELECT grid AS \"grid\", outputsys AS \"outputsys\" FROM (SELECT DISTINCT ON (" FOLD("grid") ") grid, "
        "outputsys FROM \"#output\" ORDER BY " FOLD("grid") ", seq) squares ORDER BY grid COLLATE \"C\"",
        "INSERT INTO \"#gridcenter\" (grid, outputsys, center_x, center_y) VALUES ($1, $2, $3, $4)",
        "DROP TABLE IF EXISTS pg_temp.\"#gridcenter\"",
    },
    OutputStatements{
        FINEST(""),
        AGGREGATED(CENTRES),
        "SELECT Taxon_List_Item_Key AS \"Taxon_List_Item_Key\", MTBQ AS \"MTBQ\", OUTPUTSYS AS \"OUTPUTSYS\", "
        "STATUS AS \"STATUS\", RAST_UN AS \"RAST_UN\", FE_U AS \"FE_U\", FE_H AS \"FE_H\", USR AS \"USR\", "
        "Lat AS \"Lat\", Long AS \"Long\", SPATREF AS \"SPATREF\", SPATREFSYS AS \"SPATREFSYS\" "
        "FROM \"#interim\" ORDER BY seq",
        "SELECT op.tlikey AS \"tlikey\", op.grid AS \"grid\", op.outputsys AS \"outputsys\", "
        "op.status AS \"status\", op.rast_un AS \"rast_un\", gc.center_x AS \"center_x\", "
        "gc.center_y AS \"center_y\" "
        "FROM \"#output\" op INNER JOIN \"#gridcenter\" gc ON " FOLD("gc.grid") " = " FOLD("op.grid") " "
        "ORDER BY op.seq",
        // In the order of the keys, byte by byte, as SQLite orders #taxa.
        "SELECT * FROM \"#taxa\" ORDER BY \"Taxon_List_Item_Key\" COLLATE \"C\"",
    },
    OgrStatements{
        FINEST(", i.date_from AS \"date_from\""),
        AGGREGATED(CENTRES ", op.records AS \"records\", op.first_day AS \"first_day\", "
                           "op.last_day AS \"last_day\""),
    },
    DwcStatements{
        FINEST(", i.Taxon_Occurrence_Key AS \"Taxon_Occurrence_Key\", i.date_from AS \"date_from\", "
               "i.date_to AS \"date_to\""),
    },
    MapStatements{
        "SELECT " TAXON_COLUMNS
        "i.MTBQ AS \"MTBQ\", i.OUTPUTSYS AS \"OUTPUTSYS\", i.STATUS AS \"STATUS\", i.Lat AS \"Lat\", "
        "i.Long AS \"Long\", COALESCE(i.date_from, i.date_to) AS \"first_day\", "
        "COALESCE(i.date_to, i.date_from) AS \"last_day\" "
        "FROM \"#interim\" i "
        "INNER JOIN \"#taxa\" tax ON i.Taxon_List_Item_Key = tax.\"Taxon_List_Item_Key\"",
        "SELECT " TAXON_COLUMNS
        "op.grid AS \"grid\", op.outputsys AS \"outputsys\", op.status AS \"status\", "
        "op.records AS \"records\", op.first_day AS \"first_day\", op.last_day AS \"last_day\" "
        "FROM \"#output\" op "
        "INNER JOIN \"#taxa\" tax ON op.tlikey = tax.\"Taxon_List_Item_Key\"",
    },
    ResultStatements{
        "SELECT COUNT(*) FROM \"#output\" op WHERE $1::integer = 1 OR op.tlikey IN "
        "(SELECT \"Taxon_List_Item_Key\" FROM \"#taxa\")",
    },
    PartStatements{
        "SELECT COUNT(*) FROM \"#Report_Output\"",
        // The keys' order is not that of their index ("C"): the whole run hands
        // the parts a report of every occurrence too.
        "SELECT COUNT(*) FROM Taxon_Occurrence",
        "",
        "",
        "",
        "",
        "",
        "",
        "SELECT Taxon_Occurrence_Key FROM \"#Report_Output\" ORDER BY ctid",
        "SELECT Occurrence_Key FROM \"#Report_Output\" WHERE " FOLD("Type") " = 't' ORDER BY ctid",
        "CREATE TEMP TABLE \"#Report_Output\" (Taxon_Occurrence_Key VARCHAR)",
        "INSERT INTO \"#Report_Output\" (Taxon_Occurrence_Key) VALUES ($1)",
        // Keys compare as stored; byte order, as the run's merge compares them.
        "CREATE TEMP TABLE \"#report_keys\" AS SELECT 0 AS blob, Taxon_Occurrence_Key AS key, "
        "ROW_NUMBER() OVER (ORDER BY Taxon_Occurrence_Key COLLATE \"C\") AS seq FROM "
        "(SELECT DISTINCT Taxon_Occurrence_Key FROM \"#Report_Output\" WHERE Taxon_Occurrence_Key IS NOT NULL) k",
        "SELECT blob AS \"blob\", key AS \"key\" FROM \"#report_keys\" ORDER BY seq",
        "DROP TABLE IF EXISTS pg_temp.\"#report_keys\"",
        "CREATE TEMP TABLE \"#repeated\" (blob INTEGER, key VARCHAR)",
        "INSERT INTO \"#repeated\" (blob, key) VALUES ($1, $2)",
        "DELETE FROM \"#Report_Output\" WHERE Taxon_Occurrence_Key IN (SELECT key FROM \"#repeated\")",
        "DROP TABLE IF EXISTS pg_temp.\"#repeated\"",
        "SELECT COALESCE(MAX(seq), $1::bigint) FROM \"#excluded\" WHERE seq > $1::bigint AND cause <> $2::integer",
        "SELECT occurrence AS \"occurrence\", cause AS \"cause\" FROM \"#excluded\" "
        "WHERE seq > $1::bigint AND seq <= $2::bigint ORDER BY seq",
        "DROP TABLE IF EXISTS pg_temp.\"#part_references\"",
        "CREATE TEMP TABLE \"#part_references\" (Lat DOUBLE PRECISION, Long DOUBLE PRECISION, SPATREF VARCHAR, "
        "SPATREFSYS VARCHAR, " SEQ ")",
        "INSERT INTO \"#part_references\" (Lat, Long, SPATREF, SPATREFSYS) VALUES ($1, $2, $3, $4)",
        "CREATE TEMP TABLE \"#references\" AS SELECT Lat AS \"Lat\", Long AS \"Long\", "
        "(pg_catalog.array_agg(SPATREF ORDER BY seq))[1] AS \"SpatRef\", "
        "(pg_catalog.array_agg(SPATREFSYS ORDER BY seq))[1] AS \"SpatRefSys\", "
        "ROW_NUMBER() OVER (ORDER BY MIN(seq)) AS seq FROM \"#part_references\" "
        "GROUP BY Lat, Long, " FOLD("SPATREF") ", " FOLD("SPATREFSYS"),
        "SELECT SPATREF AS \"SPATREF\", SPATREFSYS AS \"SPATREFSYS\", MTBQ AS \"MTBQ\", outside AS \"outside\" "
        "FROM \"#converted\"",
        "INSERT INTO \"#converted\" (SPATREF, SPATREFSYS, MTBQ, outside) VALUES ($1, $2, $3, $4)",
        "CREATE TEMP TABLE \"#taxa\" (\"Taxon_List_Item_Key\" VARCHAR, \"Tax_Name\" VARCHAR, "
        "\"Common_Name\" VARCHAR, \"Authority\" VARCHAR)",
        "INSERT INTO \"#taxa\" SELECT $1::varchar, $2, $3, $4 "
        "WHERE NOT EXISTS (SELECT 1 FROM \"#taxa\" WHERE \"Taxon_List_Item_Key\" = $1::varchar)",
        // The fill reads the measurements itself.
        "",
        "",
        "SELECT fromKey AS \"fromKey\", toKey AS \"toKey\" FROM \"#synonyms\"",
        "INSERT INTO \"#synonyms\" (fromKey, toKey) VALUES ($1, $2)",
        "",
        "",
        "SELECT Taxon_List_Item_Key AS \"taxon\", COUNT(*) AS \"records\" FROM \"#interim\" "
        "WHERE Taxon_List_Item_Key IS NOT NULL GROUP BY Taxon_List_Item_Key",
        "DROP TABLE IF EXISTS pg_temp.\"#part_taxa\"",
        "CREATE TEMP TABLE \"#part_taxa\" (taxon VARCHAR, records BIGINT)",
        "INSERT INTO \"#part_taxa\" (taxon, records) VALUES ($1, $2)",
        "SELECT taxon AS \"taxon\", SUM(records)::bigint AS \"records\" FROM \"#part_taxa\" GROUP BY taxon "
        "ORDER BY taxon COLLATE \"C\"",
        "SELECT " INTERIM_NAMES ", seq FROM \"#interim\" WHERE (Taxon_List_Item_Key IS NOT NULL "
        "AND ($1::varchar IS NULL OR Taxon_List_Item_Key COLLATE \"C\" > $1::varchar) "
        "AND ($2::varchar IS NULL OR Taxon_List_Item_Key COLLATE \"C\" <= $2::varchar)) "
        "OR ($3::integer = 1 AND Taxon_List_Item_Key IS NULL) ORDER BY seq",
        "CREATE TEMP TABLE \"#moved\" AS SELECT " INTERIM_NAMES ", 0::bigint AS place FROM \"#interim\" WITH NO DATA",
        "INSERT INTO \"#moved\" (" INTERIM_NAMES ", place) VALUES "
        "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, $18, $19)",
        "INSERT INTO \"#interim\" (" INTERIM_NAMES ") SELECT " INTERIM_NAMES " FROM \"#moved\" ORDER BY place",
        // Its seq is that of #interim, numbered in the same order.
        "CREATE TEMP TABLE \"#places\" AS SELECT ROW_NUMBER() OVER (ORDER BY place) AS seq, place FROM \"#moved\"",
        "",
        "DROP TABLE IF EXISTS pg_temp.\"#moved\"",
        "SELECT e.occurrence AS \"occurrence\", e.cause AS \"cause\", p.place AS \"place\" FROM \"#excluded\" e "
        "JOIN \"#interim\" i ON i.Taxon_Occurrence_Key = e.occurrence JOIN \"#places\" p ON p.seq = i.seq",
        "DROP TABLE IF EXISTS pg_temp.\"#unwritten\"",
        "CREATE TEMP TABLE \"#unwritten\" (occurrence VARCHAR, cause INTEGER, place BIGINT)",
        "INSERT INTO \"#unwritten\" (occurrence, cause, place) VALUES ($1, $2, $3)",
        "SELECT occurrence AS \"occurrence\", cause AS \"cause\" FROM \"#unwritten\" ORDER BY place",
        "SELECT cause AS \"cause\", COUNT(*) AS \"count\" FROM \"#unwritten\" GROUP BY cause ORDER BY cause",
        // A part's squares as its centres would take them: the first row of each.
        "SELECT DISTINCT ON (" FOLD("grid") ") grid AS \"grid\", outputsys AS \"outputsys\" FROM \"#output\" "
        "ORDER BY " FOLD("grid") ", seq",
        "DROP TABLE IF EXISTS pg_temp.\"#part_gridsystems\"",
        "CREATE TEMP TABLE \"#part_gridsystems\" (grid VARCHAR, outputsys VARCHAR, " SEQ ")",
        "INSERT INTO \"#part_gridsystems\" (grid, outputsys) VALUES ($1, $2)",
        "SELECT MIN(grid) AS \"grid\", COUNT(DISTINCT " FOLD("outputsys") ") AS \"systems\" FROM \"#part_gridsystems\" "
        "GROUP BY " FOLD("grid") " HAVING COUNT(DISTINCT " FOLD("outputsys") ") > 1 LIMIT 1",
        "INSERT INTO \"#gridsystems\" (grid, systems) VALUES ($1, $2)",
        // The centres read the squares of all parts as they stand.
        "",
        "",
        "SELECT grid AS \"grid\", outputsys AS \"outputsys\" FROM (SELECT DISTINCT ON (" FOLD("grid") ") grid, "
        "outputsys FROM \"#part_gridsystems\" ORDER BY " FOLD("grid") ", seq) squares ORDER BY grid COLLATE \"C\"",
        "SELECT grid AS \"grid\", outputsys AS \"outputsys\", center_x AS \"center_x\", center_y AS \"center_y\" "
        "FROM \"#gridcenter\"",
        INTERIM_FILL_OF("Taxon_Occurrence_Key", "", SAMPLES_OF(PART_SAMPLES), OCCURRENCE_DATA_OF(PART_OCCURRENCE_DATA),
                        SAMPLE_DATA_OF(PART_SAMPLE_DATA)),
    },
};

}  // namespace

const StatementCatalogue& detail::pgsqlStatements() { return kPgsql; }

}  // namespace brindle::db
