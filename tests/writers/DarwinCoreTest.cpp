// The Darwin Core values of the run's data: vague dates as ISO 8601, a
// square's reference and level, the status letters' establishment means,
// and the lines of occurrence.txt.
#include "writers/DarwinCore.h"

#include "shapefile/DateNumbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>
#include <string>

namespace brindle::writers {
namespace {

using preparation::OutputMode;

// Feeds fixed inputs to the functions that turn run data into Darwin Core text and compares the
// strings they return; no database or file is involved. The date tests get their day numbers from
// this helper, whose optional result can stand beside std::nullopt for an open end. Further tests
// cover references and status letters, then the lines built from a list of terms and an array of
// values, and finally the footprint geometry and the EML metadata. The term list depends on the
// output mode, and header and lines must be built from the same list to keep their columns
// aligned.
std::optional<double> day(int year, int month, int dayOfMonth) {
    return shapefile::DateNumber({year, month, dayOfMonth});
}

TEST(DarwinCoreDates, AVagueDateIsTheShortestIsoDateOfItsDaysOrAnIntervalOfThem) {
    struct Case {
        const char* what;
        std::optional<double> first;
        std::optional<double> last;
        const char* expected;
    };
    // Both ends share one precision. Years are used when the span starts on the first and ends on
    // the last day of a year, months when it fills whole months, and days otherwise. So 1 to 29
    // February 2004 is 2004-02, while ending on the 28th, in a leap year, needs both days written
    // out. A missing end becomes two dots, and a single day stays a day even on 1 January.
    const Case cases[] = {
        {"a day", day(2003, 5, 17), day(2003, 5, 17), "2003-05-17"},
        {"a day that begins a year", day(2003, 1, 1), day(2003, 1, 1), "2003-01-01"},
        {"a month", day(2003, 5, 1), day(2003, 5, 31), "2003-05"},
        {"February of a leap year", day(2004, 2, 1), day(2004, 2, 29), "2004-02"},
        {"February but a day of a leap year", day(2004, 2, 1), day(2004, 2, 28), "2004-02-01/2004-02-28"},
        {"a year", day(1950, 1, 1), day(1950, 12, 31), "1950"},
        {"a range of years", day(1950, 1, 1), day(1960, 12, 31), "1950/1960"},
        {"a range of months", day(2003, 5, 1), day(2004, 2, 29), "2003-05/2004-02"},
        {"a range of days", day(2003, 5, 1), day(2003, 5, 7), "2003-05-01/2003-05-07"},
        {"a season across the new year", day(2003, 12, 1), day(2004, 2, 28), "2003-12-01/2004-02-28"},
        {"from a year on", day(1950, 1, 1), std::nullopt, "1950/.."},
        {"up to a year", std::nullopt, day(1949, 12, 31), "../1949"},
        {"from a day on", day(1950, 3, 4), std::nullopt, "1950-03-04/.."},
        {"no date", std::nullopt, std::nullopt, ""},
        {"the first year the files hold", day(1, 1, 1), day(1, 12, 31), "0001"},
    };
    for (const Case& c : cases) EXPECT_EQ(isoDateOf(c.first, c.last), c.expected) << c.what;
}

TEST(DarwinCoreDates, ASquaresDateIsTheSpanOfItsRecordsYears) {
    // Unlike isoDateOf, this ignores month and day, so two dates within their years still give
    // 1950/2003. Equal years collapse to one, and a missing last date leaves the first year alone.
    EXPECT_EQ(yearSpanOf(day(1950, 6, 1), day(2003, 5, 17)), "1950/2003");
    EXPECT_EQ(yearSpanOf(day(2003, 1, 1), day(2003, 12, 31)), "2003");
    EXPECT_EQ(yearSpanOf(day(2003, 5, 17), std::nullopt), "2003");
    EXPECT_EQ(yearSpanOf(std::nullopt, std::nullopt), "");
}

TEST(DarwinCoreReferences, AReferenceHasItsSlashAfterTheSheetAndNamesItsLevel) {
    struct Case {
        const char* reference;
        const char* outputSys;
        const char* slashed;
        const char* level;
    };
    // The first four characters are the sheet, and what follows goes behind the slash. The level
    // depends on the length and on the system: seven digits are a sixteenth quadrant under QQQ but
    // a minute field under QYX. Letter case and padding blanks of the system do not matter. A
    // reference shorter than a sheet is returned unchanged and has no level.
    const Case cases[] = {
        {"3920", "QQQ", "3920", "MTB sheet (TK25)"},
        {"39204", "QQQ", "3920/4", "MTB quadrant (TK25)"},
        {"392041", "QQQ", "3920/41", "MTB quarter quadrant (TK25)"},
        {"3920413", "QQQ", "3920/413", "MTB sixteenth quadrant (TK25)"},
        {"39204B5", "QYX", "3920/4B5", "MTB minute field (TK25)"},
        {"3920425", "qyx ", "3920/425", "MTB minute field (TK25)"},
        {"39204B", "QYX", "3920/4B", "MTB minute field row (TK25)"},
        {"39204  ", "QYX", "3920/4", "MTB quadrant (TK25)"},  // as a CHAR column pads it
        {"392", "QQQ", "392", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slashedReference(c.reference), c.slashed) << c.reference;
        EXPECT_EQ(referenceLevelOf(c.reference, c.outputSys), c.level) << c.reference;
    }
}

TEST(DarwinCoreStatus, EachStatusLetterOfTheTableGivesItsMeansInAnyLetterCaseAndTheOthersNone) {
    for (const EstablishmentMeansOfStatus& row : kEstablishmentMeans) {
        const char lower = static_cast<char>(row.status - 'A' + 'a');
        EXPECT_EQ(establishmentMeansOf(std::string(1, row.status)), row.means) << row.status;
        EXPECT_EQ(establishmentMeansOf(std::string(" ") + lower + " "), row.means) << row.status;
        EXPECT_EQ(degreeOfEstablishmentOf(std::string(" ") + lower + " "), row.degree) << row.status;
    }
    // Fixed expectations beside the loop, which takes its expected values from the table itself
    // and so could not notice a changed entry.
    EXPECT_EQ(establishmentMeansOf("I"), "native");
    EXPECT_EQ(establishmentMeansOf("E"), "introduced");
    EXPECT_EQ(degreeOfEstablishmentOf("E"), "established");
    // IE is made of two letters that are valid alone; the value as a whole must be one letter, so
    // it gives nothing.
    for (const char* none : {"*", "+", "0", "W", "X", "Z", "", "IE"}) {
        EXPECT_EQ(establishmentMeansOf(none), "") << none;
        EXPECT_EQ(degreeOfEstablishmentOf(none), "") << none;
    }
}

TEST(DarwinCoreLines, ATabOrLineBreakInsideAValueBecomesABlankSoEveryLineKeepsItsColumns) {
    const std::vector<const DwcTermFacts*> terms = dwcTermsOf(OutputMode::Finest);
    DwcValues values;
    // valueOf returns a reference into the array, so assigning fills the slot of that term. Slots
    // left alone stay empty but still take up a column.
    valueOf(values, DwcTerm::OccurrenceId) = "KEY1";
    valueOf(values, DwcTerm::ScientificName) = "Bellis\tperennis";
    valueOf(values, DwcTerm::ScientificNameAuthorship) = "L.\r\n";
    valueOf(values, DwcTerm::VernacularName) = "Gänse\nblümchen";
    std::string line;
    appendDwcLine(line, terms, values);
    ASSERT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    // Tabs stand between columns and not after the last, so there is one fewer than there are
    // terms.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), static_cast<long>(terms.size()) - 1);
    // Each control character becomes one blank, so CR LF after the author gives two. The three
    // values are neighbours in the finest term list, which lets one search cover them.
    EXPECT_NE(line.find("\tBellis perennis\tL.  \tGänse blümchen\t"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("KEY1\t", 0), 0u);
    EXPECT_EQ(dwcHeaderLine(terms).rfind("occurrenceID\tbasisOfRecord\t", 0), 0u);
}

TEST(DarwinCoreLines, EachModeHasItsOwnTermsWithTheOccurrenceIdFirst) {
    const auto names = [](OutputMode mode) {
        std::vector<std::string_view> names;
        // Collects string views, so the counts below compare the text of the names and not
        // pointers.
        for (const DwcTermFacts* term : dwcTermsOf(mode)) names.push_back(term->name);
        return names;
    };
    const auto finest = names(OutputMode::Finest);
    const auto aggregated = names(OutputMode::Aggregated);
    EXPECT_EQ(finest.front(), "occurrenceID");
    EXPECT_EQ(aggregated.front(), "occurrenceID");
    for (const char* onlyAggregated : {"footprintWKT", "footprintSRS", "coordinateUncertaintyInMeters", "dynamicProperties"}) {
        EXPECT_EQ(std::count(finest.begin(), finest.end(), onlyAggregated), 0) << onlyAggregated;
        EXPECT_EQ(std::count(aggregated.begin(), aggregated.end(), onlyAggregated), 1) << onlyAggregated;
    }
    EXPECT_EQ(std::count(finest.begin(), finest.end(), "eventID"), 1);
    EXPECT_EQ(std::count(aggregated.begin(), aggregated.end(), "eventID"), 0);
}

TEST(DarwinCoreGeometry, AFootprintsNumbersReadBackAsTheSameDoubles) {
    // The ring is closed by its caller: the last point repeats the first. The negative zero and
    // the very small number test the sign and the exponent form.
    const spatial::LongLat ring[] = {{10.332059668867808, 53.59844610841001}, {0.1, -0.0}, {1e-7, 12}, {10.332059668867808, 53.59844610841001}};
    const std::string wkt = polygonWkt(ring);
    EXPECT_EQ(wkt.rfind("POLYGON ((10.332059668867808 53.59844610841001, 0.1 -0, 1e-07 12, ", 0), 0u) << wkt;
    EXPECT_EQ(wkt.substr(wkt.size() - 2), "))");
    // 0.1 + 0.2 is 0.30000000000000004 as a double and needs 17 significant digits; shorter text
    // would read back as another number.
    for (const double value : {0.1 + 0.2, 53.698434749948, 1.0 / 3}) {
        const std::string text = exactNumberText(value);
        // Starts at zero, which none of the values equals, so text that cannot be parsed fails the
        // comparison.
        double back = 0;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, value) << text;
    }
}

TEST(DarwinCoreMetadata, TheEmlEscapesWhatTheRunGaveItAndNamesEverySetting) {
    // Settings not assigned here keep their defaults, and the method steps describe those too,
    // such as the converted German references.
    preparation::RunOptions options;
    options.mode = OutputMode::Aggregated;
    options.grid = preparation::GridSystemId::MTBQYX;
    options.region = "3920;3921";
    options.discardQqq = true;
    DwcDataset dataset{"urn:brindle:dataset:a&b", "Atlas <Nord>", "2026-12-20", "2026-12-20T04:42:53Z",
                       dwcMethodSteps(options)};
    const std::string eml = dwcEmlXml(dataset);
    EXPECT_NE(eml.find("packageId=\"urn:brindle:dataset:a&amp;b\""), std::string::npos);
    EXPECT_NE(eml.find("<title xml:lang=\"en\">Atlas &lt;Nord&gt;</title>"), std::string::npos);
    EXPECT_NE(eml.find("<pubDate>2026-12-20</pubDate>"), std::string::npos);
    EXPECT_NE(eml.find("<dateStamp>2026-12-20T04:42:53Z</dateStamp>"), std::string::npos);
    for (const char* said : {"Output mode: aggregated", "Grid: MTBQYX (QYX notation", "Synonyms:",
                             "German references of the other notation: converted.",
                             "Quadrant references finer than a quadrant: discarded.", "Region: the MTB sheets 3920;3921."})
        EXPECT_NE(eml.find(said), std::string::npos) << said;
    // With the MTBQYX grid chosen here, the description has no step about minute field references.
    EXPECT_EQ(eml.find("Minute field references"), std::string::npos);
}

}  // namespace
}  // namespace brindle::writers
