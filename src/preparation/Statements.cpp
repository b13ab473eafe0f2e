// The SQL of the preparation for both dialects; see Statements.h.
#include "preparation/Statements.h"

// The collation every connection registers (db/ServerBehaviour.h); a literal so
// that it joins the string literals below. Key columns declare none: keys
// compare as stored, so the host's key indexes serve the joins.
#define HOST_COLLATE " COLLATE DATABASE_DEFAULT"

namespace brindle::preparation::statements {

namespace sqlite {

// The temp. prefix keeps the drop to temporary tables, and IF EXISTS lets it run when there is no
// earlier #interim.
const char* const kDropInterim = "DROP TABLE IF EXISTS temp.[#interim]";

// Created explicitly, not by CREATE ... AS SELECT, so that the columns keep their
// order, their types and the host's collation; the finest dBase output reads them
// by position.
const char* const kCreateInterim =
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
    "date_to INTEGER)";

// Fills the columns of kCreateInterim by position, because the INSERT names none; a change in the
// order of one needs the same change in the other. The spatial reference and its system go in
// twice: MTBQ and OUTPUTSYS are rewritten by later statements, while SPATREFSYS goes on telling
// which system a row came from. STATUS starts as '*', the other data columns as empty text.
#define INTERIM_COLUMNS                                                                  \
    "SELECT TD.Taxon_List_Item_Key, S.Spatial_Ref, S.Spatial_Ref_System, '*', '', '', '', " \
    "'', S.Lat, S.Long, S.Spatial_Ref, S.Spatial_Ref_System, NULL, NULL, "                 \
    "TD.Taxon_Occurrence_Key, S.Sample_Key, S.Vague_Date_Start, S.Vague_Date_End "

// The inner joins leave out an occurrence without a preferred determination or a sample, and
// samples without a latitude are left out too. Two preferred determinations of one occurrence
// would give two rows. Report rows of a type other than 'T' are passed over.
const char* const kFillInterimOccurrenceKeyAndType =
    "INSERT INTO [#interim] " INTERIM_COLUMNS
    "FROM [#Report_Output] RO "
    "INNER JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = RO.Occurrence_Key AND TD.Preferred = 1 "
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO.Occurrence_Key "
    "INNER JOIN Sample S ON S.Sample_Key = XO.Sample_Key "
    "WHERE RO.Type COLLATE DATABASE_DEFAULT = 'T' AND S.Lat IS NOT NULL";

// The same rows and columns for a report that carries the occurrence key in Taxon_Occurrence_Key
// and needs no test of a type.
const char* const kFillInterimTaxonOccurrenceKey =
    "INSERT INTO [#interim] " INTERIM_COLUMNS
    "FROM [#Report_Output] RO "
    "INNER JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key AND TD.Preferred = 1 "
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key = RO.Taxon_Occurrence_Key "
    "INNER JOIN Sample S ON S.Sample_Key = XO.Sample_Key "
    "WHERE S.Lat IS NOT NULL";

#undef INTERIM_COLUMNS

// The measurement updates join on these keys; without the indexes each update
// would search #interim once per measurement row.
const char* const kIndexInterimOccurrence =
    "CREATE INDEX temp.[#interim_occurrence] ON [#interim] (Taxon_Occurrence_Key)";
// Serves kSetRastUn, which finds its rows by sample and may meet several occurrences of one
// sample.
const char* const kIndexInterimSample =
    "CREATE INDEX temp.[#interim_sample] ON [#interim] (Sample_Key)";

// '1234/12' becomes '123412'. Later statements count characters from the left, four for the sheet
// and then the rest, so the slashes have to be gone before the length tests and the conversion.
const char* const kRemoveSlashes =
    "UPDATE [#interim] SET MTBQ = REPLACE(MTBQ, '/', ''), SPATREF = REPLACE(SPATREF, '/', '') "
    "WHERE SPATREFSYS IN ('QYX', 'QQQ')";

// A row without a system is none of the listed codes either.
const char* const kDiscardNonGermanGridsBegin =
    "DELETE FROM [#interim] WHERE SPATREFSYS IS NULL OR SPATREFSYS NOT IN (";
const char* const kDiscardNonGermanGridsEnd = ")";

// Four digits of the sheet and one of the quadrant make five characters: '12341' stays, '123412'
// goes. SQLite has no LEN, LEFT or RIGHT of its own, so the connection must supply them before
// these statements run.
const char* const kDiscardGermanFinerThanQuadrant =
    "DELETE FROM [#interim] WHERE SPATREFSYS = ?1 AND LEN(SPATREF) > 5";

// Changes the label alone. SPATREFSYS is left as it was, because later statements use it to tell
// German rows from the others.
const char* const kRelabelGermanGrids =
    "UPDATE [#interim] SET OUTPUTSYS = ?1 WHERE SPATREFSYS IN ('QYX', 'QQQ')";

// Clears a table left by a run that ended before kDropConvertor.
const char* const kDropConvertorIfExists = "DROP TABLE IF EXISTS temp.[#convertor]";

// Maps what follows the four digits of the sheet. With a row from 'ab' to 'cd', the reference
// '1234ab' gets the MTBQ '1234cd'. The primary key lets kConvertGermanGrids find at most one row
// per reference, and a second insert of the same fromRef fails.
const char* const kCreateConvertor =
    "CREATE TEMP TABLE [#convertor] (fromRef VARCHAR(3)" HOST_COLLATE
    " PRIMARY KEY, toref VARCHAR(3)" HOST_COLLATE ")";

const char* const kInsertConvertor = "INSERT INTO [#convertor] VALUES (?1, ?2)";

// The join on the quadrant part finds the one convertor row by its key; the
// conditions of the host statement stay as they are.
const char* const kConvertGermanGrids =
    "UPDATE [#interim] SET MTBQ = LEFT([#interim].MTBQ, 4) || c.toref, OUTPUTSYS = ?1 "
    "FROM [#convertor] c "
    "WHERE c.fromRef = SUBSTR([#interim].SPATREF, 5) "
    "AND RIGHT([#interim].SPATREF, LEN(c.fromRef)) = c.fromRef "
    "AND LEN([#interim].SPATREF) = LEN(c.fromRef) + 4 "
    "AND [#interim].SPATREFSYS IN ('QYX', 'QQQ') AND [#interim].SPATREFSYS <> ?1";

// Without IF EXISTS this fails when the table is not there, so it belongs after kCreateConvertor.
const char* const kDropConvertor = "DROP TABLE [#convertor]";

// A row without a reference lies on no sheet at all.
const char* const kFilterRegionToGrid =
    "DELETE FROM [#interim] WHERE LEFT(MTBQ, 2) NOT BETWEEN '09' AND '87' "
    "OR SUBSTRING(MTBQ, 3, 2) NOT BETWEEN '00' AND '56' OR MTBQ IS NULL";

// NULL NOT IN a list is NULL, not true, so rows without a reference need the test of their own.
// SQLite accepts an empty list, and the statement would then delete every row.
const char* const kFilterRegionToListBegin =
    "DELETE FROM [#interim] WHERE MTBQ IS NULL OR LEFT(MTBQ, 4) NOT IN (";
const char* const kFilterRegionToListEnd = ")";

// Turns the sixth character from a digit into a letter, 1 to A and 2 to B: '1234123' becomes
// '12341B3'. References of five characters or fewer have no such digit and stay. Run it once only:
// on a second run 'B' counts as 0 and becomes '@'.
const char* const kQyxLetterForm =
    "UPDATE [#interim] SET MTBQ = LEFT(MTBQ, 5) || CHAR(64 + SUBSTRING(MTBQ, 6, 1)) || "
    "SUBSTRING(MTBQ, 7, 1) WHERE OUTPUTSYS = 'QYX' AND LEN(MTBQ) > 5";

// Each distinct reference is applied by one statement; the index keeps that
// statement from reading the whole table each time.
const char* const kIndexInterimReference =
    "CREATE INDEX IF NOT EXISTS temp.[#interim_reference] ON [#interim] (SPATREF, SPATREFSYS)";

// A row without a system is converted from its latitude and longitude as well.
// The sort gathers every row before the first one is returned, so the updates
// and deletes of the walk cannot change what the walk sees. Taking the
// references in the order their rows stand in the table lets each update find
// its rows near those of the one before, which keeps large tables fast.
const char* const kSelectNonGermanReferences =
    "SELECT Lat, Long, SPATREF AS SpatRef, SPATREFSYS AS SpatRefSys FROM [#interim] "
    "WHERE SPATREFSYS IS NULL OR SPATREFSYS NOT IN ('QYX', 'QQQ') "
    "GROUP BY Lat, Long, SPATREF, SPATREFSYS ORDER BY MIN(rowid)";

// IS compares NULL with NULL as equal, so a row without a system is found as well; with = it would
// never match. SPATREF and SPATREFSYS stay unchanged, so the row can still be told from a German
// one after its conversion.
const char* const kSetConvertedReference =
    "UPDATE [#interim] SET MTBQ = ?1, OUTPUTSYS = ?2 WHERE SPATREF IS ?3 AND SPATREFSYS IS ?4";

// Compares with IS for the same reason as kSetConvertedReference, so references without a system
// can be deleted too.
const char* const kDeleteInterimReference =
    "DELETE FROM [#interim] WHERE SPATREF IS ?1 AND SPATREFSYS IS ?2";

// A row whose key has no entry in Index_Taxon_Name keeps the key it has.
const char* const kSynonymsAllRecommended =
    "UPDATE [#interim] SET Taxon_List_Item_Key = ITN.Recommended_Taxon_List_Item_Key "
    "FROM Index_Taxon_Name ITN "
    "WHERE ITN.Taxon_List_Item_Key = [#interim].Taxon_List_Item_Key";

// Takes the preferred name from the taxon list itself and needs no Index_Taxon_Name.
const char* const kSynonymsAllPreferred =
    "UPDATE [#interim] SET Taxon_List_Item_Key = TLI.Preferred_Name "
    "FROM Taxon_List_Item TLI "
    "WHERE TLI.Taxon_List_Item_Key = [#interim].Taxon_List_Item_Key";

// The language is that of the name the row holds now, not of the one it is to receive. Names in
// 'la' keep their key, and so do names with a NULL language, since the comparison is then not
// true.
const char* const kSynonymsNonLatinRecommended =
    "UPDATE [#interim] SET Taxon_List_Item_Key = ITN.Recommended_Taxon_List_Item_Key "
    "FROM Index_Taxon_Name ITN "
    "INNER JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key = ITN.Taxon_List_Item_Key "
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
    "INNER JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key AND T.Language COLLATE DATABASE_DEFAULT <> 'la' "
    "WHERE ITN.Taxon_List_Item_Key = [#interim].Taxon_List_Item_Key";

// Applies the same language test as kSynonymsNonLatinRecommended, but replaces the key by the
// list's preferred name.
const char* const kSynonymsNonLatinPreferred =
    "UPDATE [#interim] SET Taxon_List_Item_Key = TLI.Preferred_Name "
    "FROM Taxon_List_Item TLI "
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key = TLI.Taxon_Version_Key "
    "INNER JOIN Taxon T ON T.Taxon_Key = TV.Taxon_Key AND T.Language COLLATE DATABASE_DEFAULT <> 'la' "
    "WHERE TLI.Taxon_List_Item_Key = [#interim].Taxon_List_Item_Key";

// The column is joined in as a string literal, so the argument must be one; a variable would not
// compile. The text ends inside its WHERE clause, so a further condition can follow with AND, as
// in kSetStatus. Where several measurement rows match one occurrence, SQLite applies one of them
// without defining which.
#define OCCURRENCE_DATA(column)                                                          \
    "UPDATE [#interim] SET " column " = TOD.Data FROM Taxon_Occurrence_Data TOD "        \
    "WHERE TOD.Taxon_Occurrence_Key = [#interim].Taxon_Occurrence_Key "                  \
    "AND TOD.Measurement_Unit_Key = ?1 AND TOD.Measurement_Qualifier_Key = ?2"

// Testing the value in the WHERE clause leaves STATUS at its '*' when the measurement is NULL or
// not one of these codes.
const char* const kSetStatus =
    OCCURRENCE_DATA("STATUS") " AND TOD.Data COLLATE DATABASE_DEFAULT IN ('+', '0', 'I', 'X', 'W', 'Z', 'A', 'E', 'S', 'U', 'K')";

// Found by sample, so each occurrence of the sample gets the value. SQLite does not enforce the
// length in VARCHAR(1), so LEFT does the cutting: 'Oxy' is stored as 'O'.
const char* const kSetRastUn =
    "UPDATE [#interim] SET RAST_UN = LEFT(SD.Data, 1) FROM Sample_Data SD "
    "WHERE SD.Sample_Key = [#interim].Sample_Key "
    "AND SD.Measurement_Unit_Key = ?1 AND SD.Measurement_Qualifier_Key = ?2";

// Must come before kRastUnNormalise, which does not list 'E' and would empty it.
const char* const kRastUnEToO = "UPDATE [#interim] SET RAST_UN = 'O' WHERE RAST_UN = 'E'";

// A measurement row without a value leaves NULL behind; it is empty as well.
const char* const kRastUnNormalise =
    "UPDATE [#interim] SET RAST_UN = '' WHERE RAST_UN IS NULL "
    "OR RAST_UN NOT IN ('N', 'O', 'S', 'W', 'U', '') "
    "OR SPATREFSYS IS NULL OR SPATREFSYS NOT IN ('QYX', 'QQQ')";

// No list of codes here: the value is taken as it stands, and a NULL measurement replaces the
// empty text.
const char* const kSetFeU = OCCURRENCE_DATA("FE_U");
const char* const kSetFeH = OCCURRENCE_DATA("FE_H");
const char* const kSetUsr = OCCURRENCE_DATA("USR");

#undef OCCURRENCE_DATA

// With ?1 = 5, '1234123' becomes '12341'; a shorter MTBQ stays as it is. The rows are chosen by
// their original system, so a converted reference is cut although OUTPUTSYS now names a German
// one. The cut needs the converted MTBQ, so it comes after the conversion.
const char* const kPrecisionCut =
    "UPDATE [#interim] SET MTBQ = LEFT(MTBQ, ?1) "
    "WHERE SPATREFSYS IS NULL OR SPATREFSYS NOT IN ('QYX', 'QQQ')";

// One row per square: grid alone is the key, so the same grid under two output systems would make
// kFillGridCenter fail.
const char* const kCreateGridCenter =
    "CREATE TEMP TABLE [#gridcenter] (grid VARCHAR(8)" HOST_COLLATE " PRIMARY KEY, "
    "outputsys VARCHAR(3)" HOST_COLLATE ", center_x VARCHAR(16)" HOST_COLLATE
    ", center_y VARCHAR(16)" HOST_COLLATE ")";

// Needs #output to be filled. DISTINCT reduces the many records of a square to one row, and both
// centres stay NULL until kSetGridCenter sets them.
const char* const kFillGridCenter =
    "INSERT INTO [#gridcenter] (grid, outputsys) SELECT DISTINCT grid, outputsys FROM [#output]";

// Returns the pair that kSetGridCenter takes back as ?3 and ?4 to find the row.
const char* const kSelectGridCenter = "SELECT grid, outputsys FROM [#gridcenter]";

// The centres are stored as text. A row with a NULL outputsys would not be found, because = is
// never true for NULL.
const char* const kSetGridCenter =
    "UPDATE [#gridcenter] SET center_x = ?1, center_y = ?2 WHERE grid = ?3 AND outputsys = ?4";

const char* const kDropGridCenter = "DROP TABLE [#gridcenter]";

}  // namespace sqlite

namespace tsql {

// Temporary tables live in TempDB, so OBJECT_ID must look there; in the current database it would
// find nothing and the drop would be skipped.
const char* const kDropTempTableFormat =
    "IF OBJECT_ID('TempDB..#%s') IS NOT NULL DROP TABLE #%s";

// SELECT ... INTO creates #interim, so the table must not exist yet and the select list fixes the
// column types. Hence the casts: a bare NULL would become an int column, and an uncast '' would
// leave USR too short for the four characters it must hold.
const char* const kFillInterimOccurrenceKeyAndType =
    "SELECT TD.Taxon_List_Item_Key, S.Spatial_Ref AS MTBQ, S.Spatial_Ref_System AS OUTPUTSYS, "
    "CAST('*' as VARCHAR(1)) AS STATUS, CAST('' as VARCHAR(1)) AS RAST_UN, "
    "CAST('' as VARCHAR(1)) AS FE_U, CAST('' as VARCHAR(1)) AS FE_H, CAST('' as VARCHAR(4)) AS USR, "
    "S.Lat, S.Long, S.Spatial_Ref AS SPATREF, S.Spatial_Ref_System AS SPATREFSYS, "
    "CAST(NULL AS BIGINT) AS selvalue, CAST(NULL AS CHAR(2)) AS aggvalue, "
    "TD.Taxon_Occurrence_Key, S.Sample_Key, S.Vague_Date_Start as date_from, "
    "S.Vague_Date_End as date_to INTO #interim FROM #Report_Output RO "
    "INNER JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key=RO.Occurrence_Key AND TD.Preferred=1 "
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key=RO.Occurrence_Key "
    "INNER JOIN Sample S ON S.Sample_Key=XO.Sample_Key WHERE RO.Type='T' AND S.Lat IS NOT NULL";

// Keep the select list equal to that of kFillInterimOccurrenceKeyAndType: the later statements
// name these columns whichever of the two created the table.
const char* const kFillInterimTaxonOccurrenceKey =
    "SELECT TD.Taxon_List_Item_Key, S.Spatial_Ref AS MTBQ, S.Spatial_Ref_System AS OUTPUTSYS, "
    "CAST('*' as VARCHAR(1)) AS STATUS, CAST('' as VARCHAR(1)) AS RAST_UN, "
    "CAST('' as VARCHAR(1)) AS FE_U, CAST('' as VARCHAR(1)) AS FE_H, CAST('' as VARCHAR(4)) AS USR, "
    "S.Lat, S.Long, S.Spatial_Ref AS SPATREF, S.Spatial_Ref_System AS SPATREFSYS, "
    "CAST(NULL AS BIGINT) AS selvalue, CAST(NULL AS CHAR(2)) AS aggvalue, "
    "TD.Taxon_Occurrence_Key, S.Sample_Key, S.Vague_Date_Start as date_from, "
    "S.Vague_Date_End as date_to INTO #interim FROM #Report_Output RO "
    "INNER JOIN Taxon_Determination TD ON TD.Taxon_Occurrence_Key=RO.Taxon_Occurrence_Key AND TD.Preferred=1 "
    "INNER JOIN Taxon_Occurrence XO ON XO.Taxon_Occurrence_Key=RO.Taxon_Occurrence_Key "
    "INNER JOIN Sample S ON S.Sample_Key=XO.Sample_Key WHERE S.Lat IS NOT NULL";

// Both columns lose their slashes, since the length tests read SPATREF and the sheet is cut from
// MTBQ.
const char* const kRemoveSlashes =
    "UPDATE #interim SET MTBQ = REPLACE(MTBQ, '/', ''), SPATREF = REPLACE(SPATREF, '/', '') "
    "WHERE SPATREFSYS IN ('QYX','QQQ')";

const char* const kDiscardNonGermanGridsBegin = "DELETE FROM #interim WHERE SPATREFSYS NOT IN (";
const char* const kDiscardNonGermanGridsEnd = ")";

// The code is filled in between quotes, so a quote inside it must be doubled first. Five
// characters are sheet and quadrant, as in the sqlite statement.
const char* const kDiscardGermanFinerThanQuadrantFormat =
    "DELETE FROM #interim WHERE SPATREFSYS='%s' AND LEN(SPATREF)>5";

// The opening quote stands at the end of this piece and the closing one at the start of the next,
// so the target system goes between them without quotes.
const char* const kRelabelGermanGridsBegin = "UPDATE o SET o.OUTPUTSYS = '";
const char* const kRelabelGermanGridsEnd = "' FROM #interim o WHERE o.SPATREFSYS IN ('QYX', 'QQQ')";

// A temporary table takes TempDB's collation unless told otherwise. Database_Default gives the
// columns that of the current database, without which the comparison with #interim could fail with
// a collation conflict.
const char* const kCreateConvertor =
    "CREATE TABLE #convertor (fromRef VARCHAR(3) COLLATE Database_Default PRIMARY KEY , "
    "toref VARCHAR(3) COLLATE Database_Default)";

// With 'ab' and 'cd' the three pieces give VALUES('ab','cd').
const char* const kInsertConvertorBegin = "INSERT INTO #convertor VALUES('";
const char* const kInsertConvertorMiddle = "','";
const char* const kInsertConvertorEnd = "')";

// The target system goes in twice, as the new label and in the test that passes over rows already
// in it. The length test keeps a short fromRef from matching the end of a longer reference: for
// '123412', the fromRef '2' fits the last character but needs a length of 5, while '12' needs 6
// and matches.
const char* const kConvertGermanGridsBegin =
    "UPDATE o SET o.MTBQ = LEFT(o.MTBQ, 4) + c.toRef, o.OUTPUTSYS = '";
const char* const kConvertGermanGridsMiddle =
    "' FROM #interim o "
    "INNER JOIN #convertor c ON RIGHT(o.SPATREF, LEN(c.fromRef)) = c.fromRef "
    "AND LEN(o.SPATREF) = LEN(c.fromRef)+4"
    "WHERE o.SPATREFSYS IN ('QYX', 'QQQ') AND o.SPATREFSYS<>'";
const char* const kConvertGermanGridsEnd = "'";

const char* const kDropConvertor = "DROP TABLE #convertor";

// Compares text of two characters each, ends included: '0900' and '8756' stay, '0856' and '0957'
// go.
const char* const kFilterRegionToGrid =
    "DELETE FROM #interim WHERE LEFT(MTBQ, 2) NOT BETWEEN '09' AND '87' "
    "OR SUBSTRING(MTBQ, 3, 2) NOT BETWEEN '00' AND '56' ";

// T-SQL does not accept an empty list, so at least one quoted sheet must go between the two
// pieces.
const char* const kFilterRegionToListBegin = "DELETE FROM #interim WHERE LEFT(MTBQ, 4) NOT IN (";
const char* const kFilterRegionToListEnd = ")";

// The digit is converted to a number by the addition, so '2' gives CHAR(66), 'B'. On a second run
// the letter cannot be converted and the statement fails.
const char* const kQyxLetterForm =
    "UPDATE #interim SET MTBQ = LEFT(MTBQ, 5) +  CHAR(64+ SUBSTRING(MTBQ, 6, 1)) + "
    "SUBSTRING(MTBQ, 7, 1)WHERE OUTPUTSYS = 'QYX' AND LEN(MTBQ)>5";

// DISTINCT returns a reference shared by many rows once for each latitude and longitude, so a
// conversion need not be repeated per row.
const char* const kSelectNonGermanReferences =
    "SELECT DISTINCT Lat, Long, SpatRef, SpatRefSys FROM #interim "
    "WHERE SPATREFSYS NOT IN ('QYX', 'QQQ')";

// These markers have no numbers and are bound by position: MTBQ, OUTPUTSYS, then the reference and
// its system.
const char* const kSetConvertedReference =
    "UPDATE #interim SET MTBQ = ?, OUTPUTSYS = ? WHERE SpatRef = ? AND SpatRefSys = ?";

const char* const kDeleteInterimReference =
    "DELETE FROM #interim WHERE SPATREF = ? AND SPATREFSYS = ?";

// T-SQL joins through the FROM clause, so #interim appears there again. The inner join leaves rows
// without a match unchanged.
const char* const kSynonymsAllRecommended =
    "UPDATE #interim SET #interim.Taxon_List_Item_Key=ITN.Recommended_Taxon_List_Item_Key "
    "FROM #interim INNER JOIN Index_Taxon_Name ITN "
    "ON ITN.Taxon_List_Item_Key=#interim.Taxon_List_Item_Key";

const char* const kSynonymsAllPreferred =
    "UPDATE #interim SET #interim.Taxon_List_Item_Key=TLI.Preferred_Name "
    "FROM #interim INNER JOIN Taxon_List_Item TLI "
    "ON TLI.Taxon_List_Item_Key=#interim.Taxon_List_Item_Key";

// Both joins start from the key now in #interim, so the language tested is that of the recorded
// name, not of the recommended one.
const char* const kSynonymsNonLatinRecommended =
    "UPDATE #interim SET #interim.Taxon_List_Item_Key=ITN.Recommended_Taxon_List_Item_Key "
    "FROM #interim INNER JOIN Index_Taxon_Name ITN "
    "ON ITN.Taxon_List_Item_Key=#interim.Taxon_List_Item_Key "
    "INNER JOIN Taxon_List_Item TLI ON TLI.Taxon_List_Item_Key=#interim.Taxon_List_Item_Key "
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key=TLI.Taxon_Version_Key "
    "INNER JOIN Taxon T ON T.Taxon_Key=TV.Taxon_Key AND T.Language<>'la'";

const char* const kSynonymsNonLatinPreferred =
    "UPDATE #interim SET #interim.Taxon_List_Item_Key=TLI.Preferred_Name "
    "FROM #interim INNER JOIN Taxon_List_Item TLI "
    "ON TLI.Taxon_List_Item_Key=#interim.Taxon_List_Item_Key "
    "INNER JOIN Taxon_Version TV ON TV.Taxon_Version_Key=TLI.Taxon_Version_Key "
    "INNER JOIN Taxon T ON T.Taxon_Key=TV.Taxon_Key AND T.Language<>'la'";

// The first %s is a column name and stands without quotes; the two keys stand within quotes. The
// conditions are in the ON clause, so the statement has no WHERE and kStatusFilter can add one.
const char* const kOccurrenceDataFormat =
    "UPDATE #interim SET %s=TOD.Data FROM #interim INNER JOIN Taxon_Occurrence_Data TOD "
    "ON TOD.Taxon_Occurrence_Key=#interim.Taxon_Occurrence_Key     "
    "AND TOD.Measurement_Unit_Key='%s'     AND TOD.Measurement_Qualifier_Key='%s'";

// The same order of values as kOccurrenceDataFormat, but joined by sample, so one measurement
// reaches each occurrence of that sample.
const char* const kSampleDataFormat =
    "UPDATE #interim SET %s=SD.Data FROM #interim INNER JOIN Sample_Data SD "
    "ON SD.Sample_Key=#interim.Sample_Key     "
    "AND SD.Measurement_Unit_Key='%s'     AND SD.Measurement_Qualifier_Key='%s'";

// Begins with a blank and its own WHERE, and uses the alias TOD, so it fits only behind
// kOccurrenceDataFormat.
const char* const kStatusFilter =
    " WHERE TOD.Data IN ('+','0','I','X','W','Z','A','E','S','U','K')";

// Must run before kRastUnNormalise, which would otherwise empty the 'E' rows.
const char* const kRastUnEToO = "UPDATE #interim SET RAST_UN='O' WHERE RAST_UN='E'";

// Two cases are emptied: a code outside the list, and a value on a row whose original system is
// not German.
const char* const kRastUnNormalise =
    "UPDATE #interim SET RAST_UN='' WHERE RAST_UN NOT IN ('N','O','S','W','U','') "
    "OR SPATREFSYS NOT IN ('QYX','QQQ')";

// %d takes the number of characters to keep, as an int.
const char* const kPrecisionCutFormat =
    "UPDATE #interim SET MTBQ = LEFT(MTBQ, %d) WHERE SPATREFSYS NOT IN ('QYX','QQQ')";

// The collation is declared for the same reason as in #convertor, and grid alone is again the key.
const char* const kCreateGridCenter =
    "CREATE TABLE #gridcenter (grid VARCHAR(8) COLLATE Database_Default PRIMARY KEY , "
    "outputsys VARCHAR(3) COLLATE Database_Default, center_x VARCHAR(16) COLLATE Database_Default, "
    "center_y VARCHAR(16) COLLATE Database_Default)";

// Names its two columns, so the centres start as NULL.
const char* const kFillGridCenter =
    "INSERT INTO #gridcenter (grid, outputsys) SELECT DISTINCT grid, outputsys from #output";

const char* const kSelectGridCenter = "SELECT grid, outputsys FROM #gridcenter";

// Bound by position: the two centres first, then the grid and system that kSelectGridCenter
// returned.
const char* const kSetGridCenter =
    "UPDATE #gridcenter SET center_x = ?, center_y = ? WHERE grid = ? AND outputsys = ?";

// Has no test for the table; kDropTempTableFormat is the form that allows for its absence.
const char* const kDropGridCenter = "DROP TABLE #gridcenter";

}  // namespace tsql

}  // namespace brindle::preparation::statements
