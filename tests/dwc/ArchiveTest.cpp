// Archives and downloads opened as streams of occurrence records: meta.xml's
// layouts and defaults, zips and folders, GBIF's simple CSV, and what the
// import refuses to open.
#include "dwc/Archive.h"

#include "dwc/ArchiveFiles.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace brindle::dwc;
using namespace brindle_test;

// Each record's values of a few terms, "|"-joined, and its line.
std::vector<std::string> readTerms(const std::filesystem::path& path, const std::vector<Term>& terms) {
    // Any error from open or next passes through to the test, so a file that cannot be read fails
    // it.
    const auto archive = OccurrenceArchive::open(path);
    std::vector<std::string> rows;
    // One Record serves for all rows, so a value left over from the row before would show in the
    // expected strings. The values are copied into row before next fills the record again.
    Record record;
    while (archive->next(record)) {
        // A row reads as line, colon, key, then the terms in the order asked for, as in
        // "2:o1|Bellis perennis L.|52.1". A term without a value leaves nothing between its bars.
        std::string row = std::to_string(record.line()) + ":" + std::string(record.key());
        for (const Term term : terms) row += "|" + std::string(record[term]);
        rows.push_back(row);
    }
    return rows;
}

const std::vector<Term> kTerms{Term::ScientificName, Term::DecimalLatitude, Term::GeodeticDatum, Term::EventDate};

// The indexes must fit the columns of the test data: 0 is the id, which metaXml declares, then
// name, latitude and date. The datum has no index, so its value can come from the default alone.
std::string coreFields() {
    return field(1, "scientificName") + field(2, "decimalLatitude") + field(3, "eventDate") +
           defaultField("geodeticDatum", "ETRS89");
}

struct ShapeCase {
    const char* what;
    std::string attributes;
    std::string data;
    std::vector<std::string> expected;
};

// The same records in the shapes real archives come in, each as a zip and as a folder.
TEST(ArchiveTest, ArchivesOfEveryLayoutGiveTheSameRecords) {
    const std::vector<std::string> two{"2:o1|Bellis perennis L.|52.1|ETRS89|2001-05-03",
                                       "3:o2|Urtica dioica, agg.|51.9|ETRS89|2002"};
    const ShapeCase cases[] = {
        {"tab, unquoted, one header line",
         R"(fieldsTerminatedBy="\t" linesTerminatedBy="\n" fieldsEnclosedBy="" ignoreHeaderLines="1" encoding="UTF-8")",
         "id\tname\tlat\tdate\no1\tBellis perennis L.\t52.1\t2001-05-03\no2\tUrtica dioica, agg.\t51.9\t2002\n", two},
        {"comma, quoted, CRLF",
         R"(fieldsTerminatedBy="," linesTerminatedBy="\r\n" fieldsEnclosedBy="&quot;" ignoreHeaderLines="1")",
         "id,name,lat,date\r\no1,Bellis perennis L.,52.1,2001-05-03\r\n\"o2\",\"Urtica dioica, agg.\",51.9,2002\r\n", two},
        {"pipe, a byte-order mark, no header line", R"(fieldsTerminatedBy="|" fieldsEnclosedBy="")",
         "\xEF\xBB\xBFo1|Bellis perennis L.|52.1|2001-05-03\no2|Urtica dioica, agg.|51.9|2002\n",
         {"1:o1|Bellis perennis L.|52.1|ETRS89|2001-05-03", "2:o2|Urtica dioica, agg.|51.9|ETRS89|2002"}},
        {"several header lines, Windows-1252",
         R"(fieldsTerminatedBy=";" fieldsEnclosedBy="&quot;" ignoreHeaderLines="3" encoding="windows-1252")",
         "Export\n\nid;name;lat;date\no1;\"M\xFChlen-Klee\";52.1;2001-05-03\n",
         {"4:o1|Mühlen-Klee|52.1|ETRS89|2001-05-03"}},
        {"the defaults of the text guide: comma, double quotes, no header",
         "", "o1,\"Bellis perennis L.\",52.1,2001-05-03\n", {"1:o1|Bellis perennis L.|52.1|ETRS89|2001-05-03"}},
    };
    for (const auto& c : cases) {
        const ScratchFolder folder;
        const ArchiveMembers members{{"meta.xml", metaXml({.attributes = c.attributes, .fields = coreFields()})},
                                     {"occurrence.txt", c.data}};
        writeZip(folder / "dwca.zip", members);
        writeFolder(folder / "dwca", members);
        EXPECT_EQ(readTerms(folder / "dwca.zip", kTerms), c.expected) << c.what << " (zip)";
        EXPECT_EQ(readTerms(folder / "dwca", kTerms), c.expected) << c.what << " (folder)";
        // The path of meta.xml itself stands for the folder it lies in.
        EXPECT_EQ(readTerms(folder / "dwca" / "meta.xml", kTerms), c.expected) << c.what << " (meta.xml)";
    }
}

// The location in meta.xml is plain occurrence.txt although the member is dwca/occurrence.txt, so
// it has to be resolved from the folder of meta.xml and not from the root of the zip.
TEST(ArchiveTest, AZipMayKeepTheArchiveInOneFolder) {
    const ScratchFolder folder;
    writeZip(folder / "wrapped.zip",
             {{"dwca/meta.xml", metaXml({.attributes = R"(fieldsTerminatedBy="\t" fieldsEnclosedBy="")",
                                         .fields = field(1, "scientificName")})},
              {"dwca/occurrence.txt", "o1\tBellis perennis L.\n"}});
    EXPECT_EQ(readTerms(folder / "wrapped.zip", {Term::ScientificName}),
              (std::vector<std::string>{"1:o1|Bellis perennis L."}));
}

TEST(ArchiveTest, ADefaultFillsOnlyTheRowsWhoseColumnIsEmpty) {
    const ScratchFolder folder;
    // Written out by hand because field() takes no default and defaultField() no index; this field
    // needs both. Its term also has the short dwc: form in place of the full one.
    const std::string fields = field(1, "scientificName") + "    <field index=\"2\" term=\"dwc:geodeticDatum\" "
                                                            "default=\"WGS84\"/>\n";
    // Row 1 has a datum and keeps DHDN. Row 2 has the column but leaves it empty, and row 3 ends
    // before it; both get WGS84.
    writeFolder(folder / "a", {{"meta.xml", metaXml({.attributes = R"(fieldsTerminatedBy="\t" fieldsEnclosedBy="")",
                                                     .fields = fields})},
                               {"occurrence.txt", "1\tA a\tDHDN\n2\tB b\t\n3\tC c\n"}});
    EXPECT_EQ(readTerms(folder / "a", {Term::ScientificName, Term::GeodeticDatum}),
              (std::vector<std::string>{"1:1|A a|DHDN", "2:2|B b|WGS84", "3:3|C c|WGS84"}));
}

// The key comes from occurrenceID and not from gbifID: the second record has none, so its key is
// empty and not 12. With no meta.xml there are no defaults, so a missing datum stays empty, and
// the date keeps its time part. The verbatim name stands beside scientificName and must not be
// taken for it.
TEST(ArchiveTest, AGbifSimpleCsvIsReadByItsHeaderAlsoZipped) {
    const std::string csv =
        "gbifID\toccurrenceID\tscientificName\tverbatimScientificName\tdecimalLatitude\tgeodeticDatum\teventDate\n"
        "11\turn:x:1\tBellis perennis L.\tBellis perennis\t52.1\t\t2001-05-03T00:00:00\n"
        "12\t\tFagus sylvatica L.\tFagus\t51.0\tWGS84\t\n";
    const std::vector<std::string> expected{"2:urn:x:1|Bellis perennis L.|52.1||2001-05-03T00:00:00",
                                            "3:|Fagus sylvatica L.|51.0|WGS84|"};
    const ScratchFolder folder;
    writeBytes(folder / "0001234-260101.csv", csv);
    EXPECT_EQ(readTerms(folder / "0001234-260101.csv", kTerms), expected);
    writeZip(folder / "0001234-260101.zip", {{"0001234-260101.csv", csv}});
    EXPECT_EQ(readTerms(folder / "0001234-260101.zip", kTerms), expected);
}

// The separator has to be found from the file itself, since the GBIF download above uses tabs
// under the same extension. The full and the prefixed form of a term both work in the header. No
// column gives an occurrenceID, hence the empty key after "2:".
TEST(ArchiveTest, ACommaSeparatedFileWithAHeaderOfTermsIsReadToo) {
    const ScratchFolder folder;
    writeBytes(folder / "records.csv",
               "http://rs.tdwg.org/dwc/terms/scientificName,dwc:eventDate\r\n\"Bellis perennis, L.\",2001\r\n");
    EXPECT_EQ(readTerms(folder / "records.csv", {Term::ScientificName, Term::EventDate}),
              (std::vector<std::string>{"2:|Bellis perennis, L.|2001"}));
}

struct RefusalCase {
    const char* what;
    ArchiveMembers members;
    std::string message;  // after the archive's path
};

TEST(ArchiveTest, WhatCannotBeReadIsRefusedNamingTheFile) {
    const std::string occurrence = "http://rs.tdwg.org/dwc/terms/Occurrence";
    // The broken XML is given as plain text because metaXml has Python parse what it builds and
    // would fail the test itself. Empty data files suffice, as these archives must be refused
    // before a record is read.
    const RefusalCase cases[] = {
        {"an event core",
         {{"meta.xml", metaXml({.rowType = "http://rs.tdwg.org/dwc/terms/Event"})}, {"occurrence.txt", ""}},
         ":meta.xml: its core holds Event rows; the import reads an occurrence core"},
        {"a separator of two characters",
         {{"meta.xml", metaXml({.attributes = R"(fieldsTerminatedBy="||")"})}, {"occurrence.txt", ""}},
         ":meta.xml: fieldsTerminatedBy must be one character, not \"||\""},
        {"an encoding it does not read",
         {{"meta.xml", metaXml({.attributes = R"(encoding="UTF-16")"})}, {"occurrence.txt", ""}},
         "The encoding UTF-16 is not one the import reads (UTF-8, ISO-8859-1, Windows-1252)"},
        {"XML that does not parse", {{"meta.xml", "<archive><core>"}, {"occurrence.txt", ""}},
         ":meta.xml: the XML does not parse at byte 14: Start-end tags mismatch"},
        {"a core file it does not hold", {{"meta.xml", metaXml({})}}, "The archive @ holds no file occurrence.txt"},
        {"no meta.xml and two data files", {{"a.csv", "scientificName\n"}, {"b.txt", "x\n"}},
         "The archive @ holds no meta.xml and not exactly one .csv, .txt or .tsv file"},
    };
    for (const auto& c : cases) {
        const ScratchFolder folder;
        const auto zip = folder / "dwca.zip";
        writeZip(zip, c.members);
        // A message takes one of three forms: a leading colon gets the path of the zip put before
        // it, an @ is replaced by that path, and the one about the encoding names no path and is
        // compared as it stands.
        std::string expected = c.message;
        if (const auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, zip.string());
        if (expected.front() == ':') expected = zip.string() + expected;
        // The text is compared in the handler, so the type of the error is not enough. The failure
        // below is reached when open returns without throwing.
        try {
            OccurrenceArchive::open(zip);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const brindle::platform::Error& error) {
            EXPECT_EQ(std::string(error.what()), expected) << c.what;
        }
    }
}

TEST(ArchiveTest, AFolderArchiveReadsNoCoreFileOutsideItsFolder) {
    // The second location leads to the same file as the first: up from data to dwca, then up again
    // to the scratch folder. The third is absolute, and joining an absolute path to a folder with
    // std::filesystem drops the folder.
    for (const std::string location : {"../occurrence.txt", "data/../../occurrence.txt", "/etc/passwd"}) {
        const ScratchFolder folder;
        // This file exists, with a proper header and record, beside the archive's folder. The
        // relative locations lead to it, so the refusal must come from where it lies and not from
        // a missing file.
        writeBytes(folder / "occurrence.txt", "id\tscientificName\nx1\tBellis perennis\n");
        writeFolder(folder / "dwca", {{"meta.xml", metaXml({.location = location})}});
        try {
            OccurrenceArchive::open(folder / "dwca");
            ADD_FAILURE() << location << ": no error";
        } catch (const brindle::platform::Error& error) {
            // The message repeats the location as meta.xml writes it, not the resolved path.
            EXPECT_EQ(std::string(error.what()),
                      (folder / "dwca" / "meta.xml").string() + ": its core file " + location + " lies outside the archive");
        }
    }
}

TEST(ArchiveTest, AFileWithoutMetaXmlMustNameItsScientificNameColumn) {
    const ScratchFolder folder;
    writeBytes(folder / "plain.csv", "name\tlat\nBellis\t52\n");
    // A folder needs its meta.xml even when it holds a single data file, unlike a zip, whose one
    // .csv is read without it.
    writeFolder(folder / "empty", {{"occurrence.txt", ""}});
    // Three different causes: a header without the needed column, a folder without meta.xml, and a
    // path that does not exist. The messages are complete here, with no marks to fill in.
    for (const auto& [path, message] :
         {std::pair{folder / "plain.csv", (folder / "plain.csv").string() +
                                              " has no meta.xml and its first line names no scientificName column"},
          std::pair{folder / "empty", "The folder " + (folder / "empty").string() + " holds no meta.xml"},
          std::pair{folder / "missing.zip", (folder / "missing.zip").string() + " does not exist"}}) {
        try {
            OccurrenceArchive::open(path);
            ADD_FAILURE() << path << ": no error";
        } catch (const brindle::platform::Error& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// What counts is the part after the last slash or the prefix's colon, with blanks around it
// removed. The vocabulary is dropped, so terms of different vocabularies with the same last part
// give the same name.
TEST(ArchiveTest, TermNamesAreReadInEveryForm) {
    EXPECT_EQ(simpleTermName("http://rs.tdwg.org/dwc/terms/scientificName"), "scientificName");
    EXPECT_EQ(simpleTermName("dwc:eventDate"), "eventDate");
    EXPECT_EQ(simpleTermName(" year "), "year");
    EXPECT_EQ(simpleTermName("http://purl.org/dc/terms/language"), "language");
}

}  // namespace
