// The Darwin Core values an import reads, as the host keeps them: names and
// authorities, vague dates, MTB references, datums and status letters.
#include "dwc/TermMapping.h"

#include "db/RecordsWriter.h"
#include "geodll/geodll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace brindle::dwc;
using brindle::db::dayNumber;

struct NameCase {
    const char* scientificName;
    const char* authorship;
    const char* rank;
    // In order: the name without authorities, the authority of the whole name, and the attribute
    // that marks an aggregate or a wide or narrow sense.
    TaxonName expected;
};

TEST(TermMappingTest, TheAuthorityIsSplitOffTheNameUnlessItIsGivenApart) {
    // Only the authority after the last epithet belongs to the name: in "Quercus robur L. subsp.
    // robur" the "L." is the species' and is dropped, leaving none. An authority given apart and
    // repeated in the name is not doubled. "de" starts an authority although it is lower case like
    // an epithet. The aggregate may come from "agg." or from the rank alone, "s.l." is spaced as
    // "s. l.", and runs of blanks shrink to one.
    const NameCase cases[] = {
        {"Bellis perennis L.", "", "", {"Bellis perennis", "L.", ""}},
        {"Bellis perennis", "L.", "species", {"Bellis perennis", "L.", ""}},
        {"Bellis perennis L.", "L.", "species", {"Bellis perennis", "L.", ""}},
        {"Quercus robur subsp. robur L.", "", "", {"Quercus robur subsp. robur", "L.", ""}},
        {"Quercus robur L. subsp. robur", "", "", {"Quercus robur subsp. robur", "", ""}},
        {"Quercus robur L. subsp. pedunculiflora (K. Koch) Menitsky", "", "",
         {"Quercus robur subsp. pedunculiflora", "(K. Koch) Menitsky", ""}},
        {"Alliaria petiolata (M. Bieb.) Cavara & Grande", "", "", {"Alliaria petiolata", "(M. Bieb.) Cavara & Grande", ""}},
        {"Ranunculus auricomus var. fallax Wimm. & Grab.", "", "", {"Ranunculus auricomus var. fallax", "Wimm. & Grab.", ""}},
        {"Rubus L.", "", "genus", {"Rubus", "L.", ""}},
        {"Poaceae", "", "family", {"Poaceae", "", ""}},
        {"Taraxacum officinale agg.", "", "", {"Taraxacum officinale", "", "agg."}},
        {"Taraxacum officinale", "", "speciesAggregate", {"Taraxacum officinale", "", "agg."}},
        {"Festuca ovina s. str.", "", "", {"Festuca ovina", "", "s. str."}},
        {"Festuca ovina s.l.", "", "", {"Festuca ovina", "", "s. l."}},
        {"Mentha × piperita L.", "", "", {"Mentha × piperita", "L.", ""}},
        {"Carex davalliana Sm.", "", "", {"Carex davalliana", "Sm.", ""}},
        {"Abies alba de Candolle", "", "", {"Abies alba", "de Candolle", ""}},
        {"  Bellis   perennis  L. ", "", "", {"Bellis perennis", "L.", ""}},
        {"", "L.", "", {"", "L.", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitScientificName(c.scientificName, c.authorship, c.rank), c.expected) << c.scientificName;
}

struct DateCase {
    const char* eventDate;
    const char* year;
    const char* month;
    const char* day;
    // Nullopt means that something was given but cannot be read; a default VagueDate means that no
    // date was given. The importer leaves out the first kind of row and keeps the second.
    std::optional<VagueDate> expected;
};

TEST(TermMappingTest, EventDatesBecomeVagueDatesOfTheirPrecision) {
    const int may3 = dayNumber(2001, 5, 3);
    // The type tells the precision: D a day, O a month, Y a year, doubled for a range. A shortened
    // end takes what it lacks from the start, so 2001-05-03/10 ends on 10 May and 2001-05-03/06-10
    // on 10 June. Ends of unequal precision become days: 2001-05/2001-06-10 runs from 1 May to 10
    // June as DD. A range within one day or one year collapses to the single type. Times of day
    // are dropped.
    const DateCase cases[] = {
        {"2001-05-03", "", "", "", VagueDate{may3, may3, "D"}},
        {"2001-05-03T10:00:00Z", "", "", "", VagueDate{may3, may3, "D"}},
        {"2001-05-03T10:00/12:00", "", "", "", VagueDate{may3, may3, "D"}},
        {"20010503", "", "", "", VagueDate{may3, may3, "D"}},
        {"03.05.2001", "", "", "", VagueDate{may3, may3, "D"}},
        {"2001-05", "", "", "", VagueDate{dayNumber(2001, 5, 1), dayNumber(2001, 5, 31), "O"}},
        {"2001-02", "", "", "", VagueDate{dayNumber(2001, 2, 1), dayNumber(2001, 2, 28), "O"}},
        {"2000-02", "", "", "", VagueDate{dayNumber(2000, 2, 1), dayNumber(2000, 2, 29), "O"}},
        {"2001", "", "", "", VagueDate{dayNumber(2001, 1, 1), dayNumber(2001, 12, 31), "Y"}},
        {"2001-05-03/2001-05-10", "", "", "", VagueDate{may3, dayNumber(2001, 5, 10), "DD"}},
        {"2001-05-03/10", "", "", "", VagueDate{may3, dayNumber(2001, 5, 10), "DD"}},
        {"2001-05-03/06-10", "", "", "", VagueDate{may3, dayNumber(2001, 6, 10), "DD"}},
        {"2001-05/2001-07", "", "", "", VagueDate{dayNumber(2001, 5, 1), dayNumber(2001, 7, 31), "OO"}},
        {"2001/2003", "", "", "", VagueDate{dayNumber(2001, 1, 1), dayNumber(2003, 12, 31), "YY"}},
        {"2001/2001", "", "", "", VagueDate{dayNumber(2001, 1, 1), dayNumber(2001, 12, 31), "Y"}},
        {"2001-05/2001-06-10", "", "", "", VagueDate{dayNumber(2001, 5, 1), dayNumber(2001, 6, 10), "DD"}},
        // eventDate empty: year, month and day.
        {"", "2001", "5", "3", VagueDate{may3, may3, "D"}},
        {"", "2001", "05", "", VagueDate{dayNumber(2001, 5, 1), dayNumber(2001, 5, 31), "O"}},
        {"", "2001", "", "", VagueDate{dayNumber(2001, 1, 1), dayNumber(2001, 12, 31), "Y"}},
        {"", "", "", "", VagueDate{}},
        // eventDate wins over the fields beside it.
        {"2002", "2001", "5", "3", VagueDate{dayNumber(2002, 1, 1), dayNumber(2002, 12, 31), "Y"}},
        // What cannot be read.
        {"2001-13", "", "", "", std::nullopt},
        {"2001-02-30", "", "", "", std::nullopt},
        {"2003/2001", "", "", "", std::nullopt},
        {"May 2001", "", "", "", std::nullopt},
        {"2001-5-3", "", "", "", std::nullopt},
        {"0000", "", "", "", std::nullopt},
        {"", "", "5", "3", std::nullopt},
        {"", "2001", "", "3", std::nullopt},
        {"", "2001", "2", "30", std::nullopt},
        {"", "two thousand", "", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readEventDate(c.eventDate, c.year, c.month, c.day), c.expected)
            << c.eventDate << " | " << c.year << "-" << c.month << "-" << c.day;
}

TEST(TermMappingTest, TheMtbGridIsKnownByItsCommonSpellings) {
    // Case, blanks and hyphens make no difference, and the host's own codes QQQ and QYX count as
    // names too.
    for (const char* name : {"MTB", "mtb", "TK25", "TK 25", "tk-25", "Messtischblatt", "MTB-Quadrant", "MTBQ",
                             "MTBQQQ", "MTB Minutenfeld", "QYX", "qqq", "Topographische Karte 1:25000"})
        EXPECT_TRUE(namesMtbGrid(name)) << name;
    // TK50 differs from TK25 only in its number, so a match on the letters TK alone would be
    // wrong.
    for (const char* name : {"", "UTM", "Gauss-Krüger", "decimal degrees", "TK50", "OSGB"})
        EXPECT_FALSE(namesMtbGrid(name)) << name;
}

struct ReferenceCase {
    const char* text;
    const char* system;
    // Nullopt means that the text names no square, which the importer may still make good with
    // decimal coordinates in the same row.
    std::optional<GridReference> expected;
};

TEST(TermMappingTest, MtbNotationsBecomeTheHostsQqqAndQyxReferences) {
    // After the four digits of the sheet, QQQ takes up to three quadrant digits from 1 to 4. QYX
    // takes one quadrant, a row A to C written as 1 to 3, and a column 1 to 5, so 3920/4B5 becomes
    // 3920425 and 3920/4C, without a column, 392043. A letter shows by itself that a minute field
    // is meant; with digits alone the system has to say so. Hence 3920/425 can be read as QYX but
    // not as plain MTB, where 5 is no quadrant.
    const ReferenceCase cases[] = {
        {"3920", "MTB", GridReference{"3920", "QQQ"}},
        {"3920/4", "MTB", GridReference{"39204", "QQQ"}},
        {"3920/41", "MTB", GridReference{"392041", "QQQ"}},
        {"3920/412", "MTBQQQ", GridReference{"3920412", "QQQ"}},
        {"3920-4", "TK25", GridReference{"39204", "QQQ"}},
        {"3920.41", "TK 25", GridReference{"392041", "QQQ"}},
        {"3920 4", "Messtischblatt", GridReference{"39204", "QQQ"}},
        {" 3920/4 ", "MTB", GridReference{"39204", "QQQ"}},
        {"MTB 3920/4", "MTB", GridReference{"39204", "QQQ"}},
        {"3920/4B5", "MTB", GridReference{"3920425", "QYX"}},
        {"3920/4b5", "MTB", GridReference{"3920425", "QYX"}},
        {"3920/4/A1", "MTB", GridReference{"3920411", "QYX"}},
        {"3920/4C", "MTB", GridReference{"392043", "QYX"}},
        {"3920/425", "QYX", GridReference{"3920425", "QYX"}},
        {"3920/425", "MTB-Minutenfeld", GridReference{"3920425", "QYX"}},
        // A minute field's digits read as quadrants where the system does not say minute field.
        {"3920/423", "MTB", GridReference{"3920423", "QQQ"}},
        {"3920/425", "MTB", std::nullopt},
        {"3920/5", "MTB", std::nullopt},
        {"3920/0", "MTB", std::nullopt},
        {"3920/4D5", "MTB", std::nullopt},
        {"3920/4B6", "MTB", std::nullopt},
        {"3920/4123", "MTB", std::nullopt},
        {"392/4", "MTB", std::nullopt},
        {"", "MTB", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readMtbReference(c.text, c.system), c.expected) << c.text;
    // The way back needs the system as well as the digits: the same 2 is row B in a QYX reference
    // and a quadrant in a QQQ one, which stays as it is.
    EXPECT_EQ(withMinuteRowLetter({"3920425", "QYX"}), "39204B5");
    EXPECT_EQ(withMinuteRowLetter({"392042", "QQQ"}), "392042");
}

struct ProjectedCase {
    const char* text;
    const char* system;
    const char* srs;
    // In order: whether it is UTM, the zone, easting and northing in metres, the reference system
    // of the datum, and the reference text and system that are stored.
    std::optional<ProjectedPoint> expected;
};

TEST(TermMappingTest, GaussKruegerAndUtmCoordinatesAreReadWithTheirZone) {
    const unsigned dhdn = GEODLL_REFSYS_DHDN;
    const unsigned etrs = GEODLL_REFSYS_ETRS89;
    const unsigned wgs = GEODLL_REFSYS_WGS84;
    // A Gauss-Krüger easting of seven digits carries its zone in front: 3512345 is zone 3. With
    // six digits the zone comes from the system's name or the EPSG code, and is put in front:
    // 512345 with EPSG:31468 becomes 4512345. UTM takes its zone from the text, the name or the
    // code, and its datum is ETRS89 unless WGS 84 is named. Only the stored text is rounded to
    // metres, 5801234.6 to 5801235. Without a zone, with zone 61 or with a seven-digit UTM easting
    // there is no result.
    const ProjectedCase cases[] = {
        {"3512345 5801234", "Gauss-Krüger", "", ProjectedPoint{false, 3, 3512345, 5801234, dhdn, "3512345 5801234", "GK3"}},
        {"3512345, 5801234", "Gauß-Krüger", "", ProjectedPoint{false, 3, 3512345, 5801234, dhdn, "3512345 5801234", "GK3"}},
        {"4512345.4 5801234.6", "GK", "", ProjectedPoint{false, 4, 4512345.4, 5801234.6, dhdn, "4512345 5801235", "GK4"}},
        {"512345 5801234", "GK3", "", ProjectedPoint{false, 3, 3512345, 5801234, dhdn, "3512345 5801234", "GK3"}},
        {"512345 5801234", "Gauss-Kruger", "EPSG:31468", ProjectedPoint{false, 4, 4512345, 5801234, dhdn, "4512345 5801234", "GK4"}},
        {"32U 512345 5763241", "UTM", "", ProjectedPoint{true, 32, 512345, 5763241, etrs, "32 512345 5763241", "UTM"}},
        {"32 512345 5763241", "UTM", "", ProjectedPoint{true, 32, 512345, 5763241, etrs, "32 512345 5763241", "UTM"}},
        {"512345 5763241", "ETRS89 / UTM zone 33N", "", ProjectedPoint{true, 33, 512345, 5763241, etrs, "33 512345 5763241", "UTM"}},
        {"512345 5763241", "UTM", "EPSG:32632", ProjectedPoint{true, 32, 512345, 5763241, wgs, "32 512345 5763241", "UTM"}},
        {"32U 512345 5763241", "WGS 84 UTM", "", ProjectedPoint{true, 32, 512345, 5763241, wgs, "32 512345 5763241", "UTM"}},
        {"512345 5801234", "Gauss-Krüger", "", std::nullopt},
        {"3512345", "Gauss-Krüger", "", std::nullopt},
        {"R 3512345 H 5801234", "Gauss-Krüger", "", std::nullopt},
        {"512345 5763241", "UTM", "", std::nullopt},
        {"61U 512345 5763241", "UTM", "", std::nullopt},
        {"32U 1512345 5763241", "UTM", "", std::nullopt},
        {"3512345 5801234", "MTB", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readProjectedCoordinates(c.text, c.system, c.srs), c.expected) << c.text << " | " << c.system;
    // These names only have to be recognised as a projected grid; the zone some of them contain is
    // read by readProjectedCoordinates().
    for (const char* name : {"Gauss-Krüger", "Gauß-Krüger", "Gauss-Krueger", "GK", "GK3", "DHDN / 3-degree Gauss-Kruger zone 3",
                             "UTM", "utm32", "ETRS89 / UTM zone 32N"})
        EXPECT_TRUE(namesProjectedGrid(name)) << name;
    for (const char* name : {"", "MTB", "TK25", "decimal degrees", "OSGB"}) EXPECT_FALSE(namesProjectedGrid(name)) << name;
}

TEST(TermMappingTest, ADatumNamesTheGeodeticLibrarysReferenceSystem) {
    // A missing or unknown datum is taken as WGS 84, while one that is named but not supported
    // gives nullopt, so that its points are not stored as if they were WGS 84. Codes of projected
    // systems stand for the datum beneath them: 32632 for WGS 84, 25832 for ETRS89, 31467 for
    // DHDN.
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        {"", GEODLL_REFSYS_WGS84},
        {"WGS84", GEODLL_REFSYS_WGS84},
        {"WGS 84", GEODLL_REFSYS_WGS84},
        {"EPSG:4326", GEODLL_REFSYS_WGS84},
        {"unknown", GEODLL_REFSYS_WGS84},
        {"EPSG:32632", GEODLL_REFSYS_WGS84},
        {"ETRS89", GEODLL_REFSYS_ETRS89},
        {"EPSG:4258", GEODLL_REFSYS_ETRS89},
        {"EPSG:25832", GEODLL_REFSYS_ETRS89},
        {"ETRS89 / UTM zone 33N", GEODLL_REFSYS_ETRS89},
        {"DHDN", GEODLL_REFSYS_DHDN},
        {"EPSG:4314", GEODLL_REFSYS_DHDN},
        {"EPSG:31467", GEODLL_REFSYS_DHDN},
        {"Potsdam", GEODLL_REFSYS_DHDN},
        {"DHDN / 3-degree Gauss-Kruger zone 3", GEODLL_REFSYS_DHDN},
        {"NAD27", std::nullopt},
        {"EPSG:27700", std::nullopt},
    };
    for (const auto& [datum, expected] : cases) EXPECT_EQ(referenceSystemOf(datum), expected) << datum;
}

struct StatusCase {
    const char* establishmentMeans;
    const char* degreeOfEstablishment;
    std::optional<char> expected;
};

TEST(TermMappingTest, EstablishmentBecomesTheHostsStatusLetterAndTheDegreeDecides) {
    // A degree that is known overrides the means: introduced alone is S, but with established it
    // is E. A degree that is not known leaves the decision to the means, as in native with
    // "unknown value". Of a vocabulary address only the last part counts. Nullopt means that the
    // row is imported without a status.
    const StatusCase cases[] = {
        {"native", "", 'I'},
        {"Native", "", 'I'},
        {"nativeReintroduced", "", 'I'},
        {"introduced", "", 'S'},
        {"http://rs.gbif.org/vocabulary/gbif/establishment_means/introduced", "", 'S'},
        {"naturalised", "", 'E'},
        {"naturalized", "", 'E'},
        {"invasive", "", 'E'},
        {"managed", "", 'K'},
        {"vagrant", "", 'U'},
        {"introducedAssistedColonisation", "", 'A'},
        {"introduced", "casual", 'U'},
        {"introduced", "established", 'E'},
        {"introduced", "cultivated", 'K'},
        {"introduced", "released", 'A'},
        {"", "widespread invasive", 'E'},
        {"", "captive", 'K'},
        {"native", "unknown value", 'I'},
        {"uncertain", "", std::nullopt},
        {"", "", std::nullopt},
        {"something else", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statusLetter(c.establishmentMeans, c.degreeOfEstablishment), c.expected)
            << c.establishmentMeans << " / " << c.degreeOfEstablishment;
}

// The map's rings and the export's STATUS column take only these letters.
TEST(TermMappingTest, EveryLetterOfTheStatusTableIsOneTheExportKeeps) {
    // This is a copy of the letters the map and the export accept and has to be changed together
    // with them.
    const std::string kept = "+0IXWZAESUK";
    for (const auto& rule : statusTable()) {
        EXPECT_NE(kept.find(rule.letter), std::string::npos) << rule.value;
        EXPECT_TRUE(std::string(rule.term) == "establishmentMeans" || std::string(rule.term) == "degreeOfEstablishment");
        // Each rule is fed back through the lookup in the field its term names, with the other
        // left empty. A rule hidden by another one for the same value with a different letter
        // would fail here.
        EXPECT_EQ(statusLetter(std::string(rule.term) == "establishmentMeans" ? rule.value : "",
                               std::string(rule.term) == "degreeOfEstablishment" ? rule.value : ""),
                  rule.letter)
            << rule.value;
    }
}

TEST(TermMappingTest, AbsenceAndTheGermanLanguageAreReadWithoutCase) {
    EXPECT_TRUE(isAbsent("absent"));
    EXPECT_TRUE(isAbsent("ABSENT"));
    EXPECT_FALSE(isAbsent("present"));
    EXPECT_FALSE(isAbsent(""));
    // A region may follow "de" after a hyphen or an underscore. A language that is not stated
    // counts as German, which is how the importer comes to take a common name without a language.
    for (const char* language : {"", "de", "DE", "deu", "ger", "German", "Deutsch", "de-AT", "de_CH"})
        EXPECT_TRUE(isGermanOrUnstated(language)) << language;
    // "dk" and "deu-x" are near misses: neither a first letter d nor a beginning with a German
    // code is enough.
    for (const char* language : {"en", "eng", "English", "fr", "dk", "deu-x"})
        EXPECT_FALSE(isGermanOrUnstated(language)) << language;
}

}  // namespace
