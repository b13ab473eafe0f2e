// German grid steps: slashes, the discard of non-German systems, the discard
// and conversion between QQQ and QYX per target, the region and the letter form.
#include "PreparationFixture.h"

#include "preparation/ConversionTables.h"
#include "preparation/GermanGrids.h"
#include "preparation/InterimTable.h"

#include <algorithm>
#include <tuple>

namespace brindle::preparation::testing {
namespace {

// Runs the German grid steps on an #interim table built from a few records and compares what is
// left in it, as text joined by bars. Most tests add records, build the table with
// CreateInterimTable and then call one step directly, or go through processGerman, which runs the
// whole German chain in aggregated mode. The records, the options and the chosen grid stay in the
// fixture, so a second run within a test starts from the same records and keeps the options set
// before it. Building the table again is what brings back rows that an earlier step deleted.
class GermanGridsTest : public PreparationTest {
protected:
    // Builds #interim from the records and runs the German grid steps of aggregated mode.
    void processGerman(const std::string& target) {
        // Grid and mode have to be set before the table is built. In finest mode a QYX square
        // enters MTBQ in letter form, 39203A5, while the conversion tables look for digits such as
        // 315, so the conversions only find their rows after an aggregated build.
        setGrid(target);
        options.mode = OutputMode::Aggregated;
        CreateInterimTable(run());
        ProcessGermanGrids(run());
    }
};

// The slash goes from both columns of a German row, so 3920/123 is 3920123 in MTBQ and in SPATREF.
// The LTLN row keeps its 52/9, since there the slash may be part of the reference.
TEST_F(GermanGridsTest, BuildingInterimTakesTheSlashesFromGermanReferencesOnly) {
    add({.id = "q", .spatialRef = "3920/123"});
    add({.id = "y", .spatialRef = "3920/315", .system = "QYX"});
    add({.id = "o", .spatialRef = "52/9", .system = "LTLN"});
    CreateInterimTable(run());
    // Finest mode's square of a QYX minute field is in letter form from the start.
    EXPECT_EQ(interim("MTBQ, SPATREF"),
              (std::vector<std::string>{"o|52/9|52/9", "q|3920123|3920123", "y|39203A5|3920315"}));
}

TEST_F(GermanGridsTest, DiscardKeepsGermanRowsAndTheSystemsOfCoordsysIni) {
    // The list mixes both line endings, ends in a blank line and holds a code with a quote, which
    // must reach the SQL as part of a literal.
    writeFile(addin.path() / "Brindle" / "coordsys.ini", "GK3\r\nO'K\n\n");
    add({.id = "q", .spatialRef = "3920"});
    add({.id = "y", .spatialRef = "3920", .system = "qyx"});
    // The code matches GK3 of the list without regard to letter case, and the row keeps its own
    // spelling, gk3.
    add({.id = "gk", .spatialRef = "3500000 5800000", .system = "gk3"});
    add({.id = "quote", .spatialRef = "x", .system = "O'K"});
    add({.id = "empty", .spatialRef = "x", .system = "E"});
    add({.id = "ll", .spatialRef = "52N 9E", .system = "LTLN"});
    add({.id = "none", .spatialRef = "x", .system = "UTM"});
    CreateInterimTable(run());
    // NULL and empty text are written into #interim after the build, so that the step meets both.
    // The NULL row is discarded and the row with the empty text stays.
    connection.execute("UPDATE [#interim] SET SPATREFSYS = NULL WHERE Taxon_Occurrence_Key = ?",
                       {occurrenceKey("none")});
    connection.execute("UPDATE [#interim] SET SPATREFSYS = '' WHERE Taxon_Occurrence_Key = ?",
                       {occurrenceKey("empty")});
    // Building the table has already shown a caption; without clearing it the list compared below
    // would hold two.
    feedback.clear();
    DiscardNonGermanGrids(run());
    // A German code is written as the files spell it; any other as the host does.
    EXPECT_EQ(interim("SPATREFSYS"),
              (std::vector<std::string>{"empty|", "gk|gk3", "q|QQQ", "quote|O'K", "y|QYX"}));
    EXPECT_EQ(feedback.captions(), std::vector<std::string>{"Discarding non-German grid data"});
    EXPECT_EQ(feedback.progress(), std::vector<int>{0});
}

TEST_F(GermanGridsTest, MissingCoordsysIniStopsTheRunNamingTheAddinFolder) {
    std::filesystem::remove(addin.path() / "Brindle" / "coordsys.ini");
    add({.id = "q", .spatialRef = "3920"});
    CreateInterimTable(run());
    try {
        // The step has to throw before it deletes, as the row count after the catch shows. FAIL is
        // reached only if it returns normally.
        DiscardNonGermanGrids(run());
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        // The text names the add-in folder with a closing slash, not the Brindle folder below it
        // where the file belongs.
        EXPECT_EQ(std::string(error.what()), "coordsys.ini file missing from " + addin.path().string() + "/");
    }
    EXPECT_EQ(interim("SPATREF").size(), 1u);
}

TEST_F(GermanGridsTest, ShippedCoordsysIniListsOneCodePerLine) {
    const auto codes = readCoordSysCodes((addin.path() / "Brindle" / "coordsys.ini").string());
    // An empty list would let the loop pass without checking a single code, so it ends the test
    // here.
    ASSERT_FALSE(codes.empty());
    for (const auto& code : codes) {
        EXPECT_FALSE(code.empty());
        EXPECT_LE(code.size(), 4u) << code;  // Spatial_Ref_System is VARCHAR(4)
    }
}

// With discardQyx set, QYX references longer than five characters go: y6 and y7. y5 names a
// quadrant, stays and is relabelled QQQ. The QQQ rows keep their full length, because their own
// check box is not set yet.
TEST_F(GermanGridsTest, CoarseTargetsDiscardFinerReferencesAsTheCheckBoxesSay) {
    add({.id = "y5", .spatialRef = "39203", .system = "QYX"});
    add({.id = "y6", .spatialRef = "392031", .system = "QYX"});
    add({.id = "y7", .spatialRef = "3920315", .system = "QYX"});
    add({.id = "q6", .spatialRef = "392031"});
    add({.id = "q7", .spatialRef = "3920312"});
    options.discardQyx = true;
    processGerman("MTBQ");
    EXPECT_EQ(interim(), (std::vector<std::string>{"q6|392031|QQQ", "q7|3920312|QQQ", "y5|39203|QQQ"}));

    // discardQyx is still set from the first run, so now both notations lose their longer
    // references. The limit is five characters for target MTB too, which is why y5 stays although
    // it is finer than a sheet.
    options.discardQqq = true;
    processGerman("MTB");
    EXPECT_EQ(interim(), std::vector<std::string>{"y5|39203|QQQ"});
}

// Only OUTPUTSYS changes here: 3920315 is not translated, although its last digits mean another
// square in QQQ. The sheet, 3920, is the same in both notations. The LTLN row shows that the
// relabelling is limited to German rows.
TEST_F(GermanGridsTest, TargetMtbRelabelsEveryGermanRowQqqKeepingItsLength) {
    add({.id = "y7", .spatialRef = "3920315", .system = "QYX"});
    add({.id = "q7", .spatialRef = "3920312"});
    add({.id = "o", .spatialRef = "52N", .system = "LTLN"});
    processGerman("MTB");
    EXPECT_EQ(interim(), (std::vector<std::string>{"o|52N|LTLN", "q7|3920312|QQQ", "y7|3920315|QQQ"}));
}

TEST_F(GermanGridsTest, TargetsMtbqqAndMtbqqqConvertSevenCharacterQyxReferences) {
    struct Case {
        const char* target;
        const char* reference;
        const char* system;
        const char* expected;  // MTBQ|OUTPUTSYS; nullptr: left out as naming no square
    };
    // The digits after the sheet are quadrant, row and column of a minute field. 115 is the last
    // column of the top row in quadrant 1, so its QQQ square is the upper right one twice over,
    // 122, or 12 at two digits. Six character QYX references have no table row and stay as they
    // are. 195 names a row 9 that does not exist, so the reference is dropped.
    const std::vector<Case> cases = {
        {"MTBQQQ", "3920115", "QYX", "3920122|QQQ"}, {"MTBQQQ", "3920215", "QYX", "3920222|QQQ"},
        {"MTBQQQ", "3920435", "QYX", "3920444|QQQ"}, {"MTBQQQ", "392011", "QYX", "392011|QYX"},
        {"MTBQQQ", "3920/115", "QYX", "3920122|QQQ"}, {"MTBQQQ", "3920123", "QQQ", "3920123|QQQ"},
        {"MTBQQ", "3920135", "QYX", "392014|QQQ"},   {"MTBQQ", "3920325", "QYX", "392034|QQQ"},
        {"MTBQQ", "392013", "QQQ", "392013|QQQ"},    {"MTBQQ", "3920195", "QYX", nullptr}};
    // Each case uses the id "a" again, so the records of the case before and its entry in the
    // report must be gone before add runs.
    for (const auto& c : cases) {
        connection.execute("DELETE FROM Sample");
        connection.execute("DELETE FROM Taxon_Occurrence");
        connection.execute("DELETE FROM Taxon_Determination");
        connection.execute("DELETE FROM [#Report_Output]");
        add({.id = "a", .spatialRef = c.reference, .system = c.system});
        processGerman(c.target);
        EXPECT_EQ(rows("SELECT MTBQ, OUTPUTSYS FROM [#interim]"),
                  c.expected ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << c.target << " " << c.reference;
        // The conversion works through a temporary table, which must not outlive the step, even
        // when no reference matched.
        EXPECT_FALSE(connection.tableExists("#convertor"));
    }
}

// Five characters name a quadrant and have no table row, so q5 stays QQQ. A six character square
// is wider than a minute field and is given one field: 12, the upper right quarter of quadrant 1,
// becomes 114, row 1 and column 4. At seven characters 123 becomes 124.
TEST_F(GermanGridsTest, TargetMtbqyxConvertsQqqReferencesOfSixAndSevenCharacters) {
    add({.id = "q5", .spatialRef = "39201"});
    add({.id = "q6", .spatialRef = "392012"});
    add({.id = "q7", .spatialRef = "3920123"});
    add({.id = "q8", .spatialRef = "3920444"});
    add({.id = "y7", .spatialRef = "3920315", .system = "QYX"});
    processGerman("MTBQYX");
    EXPECT_EQ(interim(), (std::vector<std::string>{"q5|39201|QQQ", "q6|3920114|QYX", "q7|3920124|QYX",
                                                   "q8|3920435|QYX", "y7|3920315|QYX"}));
    // The letters come last, since the conversion works on digits. Row digits 1, 2 and 3 turn into
    // A, B and C, so 3920435 becomes 39204C5, and y7, which needed no conversion, is rewritten as
    // well.
    ApplyQyxLetterForm(run());
    EXPECT_EQ(interim(), (std::vector<std::string>{"q5|39201|QQQ", "q6|39201A4|QYX", "q7|39201B4|QYX",
                                                   "q8|39204C5|QYX", "y7|39203A5|QYX"}));
}

TEST_F(GermanGridsTest, EveryRowOfEachConversionTableConvertsItsReference) {
    for (const auto& [target, from, to] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"MTBQYX", "QQQ", "QYX"}, {"MTBQQQ", "QYX", "QQQ"}, {"MTBQQ", "QYX", "QQQ"}}) {
        // Emptying the report is enough between targets. The ids begin with the name of the
        // target, so the older records stay in their tables without clashing or being reported.
        connection.execute("DELETE FROM [#Report_Output]");
        std::vector<std::string> expected;
        int n = 0;
        for (const auto& row : findGridSystem(target)->conversions()) {
            const std::string id = target + std::to_string(++n);
            add({.id = id, .spatialRef = "3920" + row.fromRef, .system = from});
            expected.push_back(id + "|3920" + row.toref + "|" + to);
        }
        // Both lists are sorted as whole lines. The bar sorts after the digits, so "MTBQYX10|"
        // comes before "MTBQYX1|", which need not be the order of the keys in the table.
        std::sort(expected.begin(), expected.end());
        processGerman(target);
        auto converted = interim();
        std::sort(converted.begin(), converted.end());
        EXPECT_EQ(converted, expected) << target;
    }
}

// The discard takes the rows a conversion would have changed: q7 for a QYX target, y7 for a QQQ
// target. q5 survives both runs because a quadrant is not converted.
TEST_F(GermanGridsTest, DiscardItemRemovesTheOtherNotationBeforeConverting) {
    add({.id = "q5", .spatialRef = "39201"});
    add({.id = "q7", .spatialRef = "3920123"});
    add({.id = "y7", .spatialRef = "3920315", .system = "QYX"});
    options.otherGermanNotation = GridHandling::Discard;
    processGerman("MTBQYX");
    EXPECT_EQ(interim(), (std::vector<std::string>{"q5|39201|QQQ", "y7|3920315|QYX"}));
    // The table is built anew from the same records, so q7, deleted in the first run, is back and
    // now stands in the notation of the target.
    processGerman("MTBQQQ");
    EXPECT_EQ(interim(), (std::vector<std::string>{"q5|39201|QQQ", "q7|3920123|QQQ"}));
}

TEST_F(GermanGridsTest, ConversionTablesHoldTheirRowsInQuadrantOrder) {
    const auto& qyx = ConversionTableMTBQYX();
    // The 80 rows are 16 of two digits followed by 64 of three, so index 16 is 111. Within the
    // first block, 22 stands at 1*4 + 1 = 5. The size is asserted first because the indexes below
    // rely on it.
    ASSERT_EQ(qyx.size(), 80u);
    EXPECT_EQ(qyx[0].fromRef + ">" + qyx[0].toref, "11>111");
    EXPECT_EQ(qyx[5].fromRef + ">" + qyx[5].toref, "22>214");
    EXPECT_EQ(qyx[16].fromRef + ">" + qyx[16].toref, "111>111");
    EXPECT_EQ(qyx[79].fromRef + ">" + qyx[79].toref, "444>435");
    const auto& qqq = ConversionTableMTBQQQ();
    // Four quadrants of three rows and five columns give 60 entries. 122 stands at 0*15 + 1*5 + 1
    // = 6, and in the table for MTBQQ 411 stands at 3*15 = 45.
    ASSERT_EQ(qqq.size(), 60u);
    EXPECT_EQ(qqq[6].fromRef + ">" + qqq[6].toref, "122>132");
    EXPECT_EQ(qqq[59].fromRef + ">" + qqq[59].toref, "435>444");
    const auto& qq = ConversionTableMTBQQ();
    ASSERT_EQ(qq.size(), 60u);
    EXPECT_EQ(qq[14].fromRef + ">" + qq[14].toref, "135>14");
    EXPECT_EQ(qq[45].fromRef + ">" + qq[45].toref, "411>41");
    EXPECT_FALSE(gridSystem(GridSystemId::MTBQ).convertsGermanNotations());
}

TEST_F(GermanGridsTest, AFailingConversionStillDropsTheConvertor) {
    add({.id = "q7", .spatialRef = "3920123"});
    setGrid("MTBQYX");
    CreateInterimTable(run());
    // Without #interim the conversion cannot run its statements and throws. The temporary
    // #convertor must be gone even on that path, or a later run on the same connection would meet
    // it.
    connection.execute("DROP TABLE [#interim]");
    EXPECT_THROW(ConvertGermanGrids(run()), db::DatabaseError);
    EXPECT_FALSE(connection.tableExists("#convertor"));
}

TEST_F(GermanGridsTest, RegionWithoutListKeepsTheGermanPartOfTheGrid) {
    // The sheets 0900 and 8756 are the outermost ones kept here; 0857 and 8757 lie next to them
    // and go. Longer references are judged by their sheet, in either notation.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"0856", false}, {"0900", true}, {"8756", true}, {"8757", false}, {"0857", false},
        {"8800", false}, {"3920123", true}, {"39204C5", true}};
    int n = 0;
    for (const auto& [reference, kept] : cases)
        add({.id = "r" + std::to_string(++n), .spatialRef = reference,
             .system = reference.find('C') != std::string::npos ? "QYX" : "QQQ"});
    CreateInterimTable(run());
    feedback.clear();
    FilterRegion(run());
    std::vector<std::string> expected;
    // The count starts again so that each case gets the id it was added under.
    n = 0;
    for (const auto& [reference, kept] : cases) {
        ++n;
        if (kept) expected.push_back("r" + std::to_string(n) + "|" + reference);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(interim("MTBQ"), expected);
    EXPECT_EQ(feedback.captions(), std::vector<std::string>{"Removing out of range data"});
}

TEST_F(GermanGridsTest, RegionListKeepsOnlyItsSheetsWhateverTheSystem) {
    add({.id = "a", .spatialRef = "1234"});
    add({.id = "b", .spatialRef = "5678/12"});
    add({.id = "c", .spatialRef = "5678315", .system = "QYX"});
    add({.id = "d", .spatialRef = "3920"});
    add({.id = "e", .spatialRef = "1234", .system = "LTLN"});
    // The same two sheets are written with blanks, a tab, a carriage return, on one line or on
    // two, with and without a closing semicolon. Each form must give the same list, and the table
    // is rebuilt because the filter deletes rows.
    for (const std::vector<std::string>& memo :
         {std::vector<std::string>{" 1234;", "\t5678 ;"}, std::vector<std::string>{"1234;5678"},
          std::vector<std::string>{"1234 ;\r", "5678"}}) {
        setRegion(memo);
        CreateInterimTable(run());
        FilterRegion(run());
        // References are compared by their first four characters, so 567812 and 56783A5 both
        // belong to sheet 5678. Row e stays although its system is LTLN.
        EXPECT_EQ(interim("MTBQ"), (std::vector<std::string>{"a|1234", "b|567812", "c|56783A5", "e|1234"}));
    }
}

TEST_F(GermanGridsTest, RegionListItemsAreLiteralsWithQuotesDoubled) {
    add({.id = "a", .spatialRef = "1234"});
    // Put into the statement unchanged, the quote would end the literal early and the filter would
    // fail.
    setRegion({"1234;12'4"});
    CreateInterimTable(run());
    FilterRegion(run());
    EXPECT_EQ(interim("MTBQ"), std::vector<std::string>{"a|1234"});
    // An empty item between two semicolons is kept as an item, but the closing semicolon does not
    // start another one.
    EXPECT_EQ(splitMtbList(CleanMtbList("1234;;5678;")), (std::vector<std::string>{"1234", "", "5678"}));
    EXPECT_TRUE(splitMtbList(CleanMtbList(" \r\n")).empty());
}

// y5 has no row digit and stays as it is; in y6 the sixth character, 2, becomes B. y7 already
// holds 39203C5 from the finest-mode build, so the step must leave an existing letter alone.
TEST_F(GermanGridsTest, LetterFormWritesTheRowDigitOfEveryQyxReference) {
    add({.id = "y5", .spatialRef = "39203", .system = "QYX"});
    add({.id = "y6", .spatialRef = "392032", .system = "QYX"});
    add({.id = "y7", .spatialRef = "3920/335", .system = "QYX"});
    add({.id = "q7", .spatialRef = "3920123"});
    CreateInterimTable(run());
    ApplyQyxLetterForm(run());
    EXPECT_EQ(interim(), (std::vector<std::string>{"q7|3920123|QQQ", "y5|39203|QYX", "y6|39203B|QYX",
                                                   "y7|39203C5|QYX"}));
}

}  // namespace
}  // namespace brindle::preparation::testing
