/*
 * Writes dBase tables into a scratch folder and checks them byte by byte, both through TSVODbf,
 * fed from a field list, and through DbfTableWriter, fed with column descriptions and rows of
 * values. A table goes through the same steps in either case: the columns are settled, the file is
 * created, records are appended, and Close completes it. The file is mostly read back after Close,
 * because the record count and the end marker are settled there. Some tests also hand the finished
 * file to a separate dBase reader, so that the writer is not judged only by the offsets written
 * down here.
 */
#include "shapefile/SVODbfUnit.h"

#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "shapefile/ShapefileErrors.h"
#include "OutputFields.h"
#include "TestSupport.h"
#include "support/RegionalScope.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace brindle::shapefile;
using namespace brindle::shapefile::test;
using brindle::platform::RecordingFeedback;

namespace {

// A record of the field list's store with the given cell values, in field order.
TSVODataRecord& AddRecord(TSVODataFields& fields, std::initializer_list<FieldValue> values) {
    // The cells are set through the field list and not through the record, so this relies on Add
    // making the new record the current one. Values go to the columns by position; there must not
    // be more values than fields.
    auto& record = fields.Records().Add();
    int i = 0;
    for (const auto& value : values) fields.Fields(i++).SetValue(value);
    return record;
}

class DbfWriter : public ScratchFolder {
protected:
    // A fixed creation date keeps the header the same on every run: its date bytes are 124, 3 and
    // 5.
    DbfWriter() : dbf(ui) { dbf.CreationDate = CivilDate{2024, 3, 5}; }
    std::string Record(const std::string& bytes, std::size_t index) {
        // The table's own header gives the two lengths, at offsets 8 and 10. With a header of 65
        // and records of 16 bytes, record 1 starts at 65 + 16 = 81. The result includes the
        // leading flag byte, so the first column begins at position 1.
        const std::size_t header = Le16(bytes, 8), length = Le16(bytes, 10);
        return bytes.substr(header + index * length, length);
    }

    // Must stand before dbf, which is constructed with it and destroyed before it.
    RecordingFeedback ui;
    TSVODbf dbf;
    TSVODataFields fields;
};

}  // namespace

TEST(DbfColumnNames, NamesKeepUpperCaseLettersAndUnderscoresUpToTen) {
    // Letters are raised to upper case and spaces become underscores, while digits and letters
    // outside A to Z are dropped, not replaced: "Größe" loses two letters. The cut comes after
    // that, so "Taxon name 2" gives exactly ten characters. A name with nothing usable gives an
    // empty column name.
    const std::pair<const char*, const char*> cases[] = {
        {"TAXNAME_D", "TAXNAME_D"}, {"SAMPLE_KEY", "SAMPLE_KEY"}, {"Taxon name 2", "TAXON_NAME"},
        {"Größe", "GRE"},           {"lat2long", "LATLONG"},       {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"},
        {"123", ""},
    };
    for (const auto& [field, column] : cases) EXPECT_EQ(TSVODbf::ColumnName(field), column) << field;
}

TEST_F(DbfWriter, ATableWithoutRecordsIsHeaderDescriptorsAndTerminatorOnly) {
    DefineFields(fields, std::span(kOutputFields).first(2));
    dbf.SetFields(fields);
    ASSERT_TRUE(dbf.CreateTable(folder / "empty.dbf"));
    dbf.Close();

    const std::string bytes = readBytes(folder / "empty.dbf");
    ASSERT_EQ(bytes.size(), 32u + 2 * 32 + 1);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x03\x7C\x03\x05", 4));  // version, 2024-1900, March, 5
    EXPECT_EQ(Le32(bytes, 4), 0u);
    EXPECT_EQ(Le16(bytes, 8), 97);
    // One flag byte comes before the column widths, 15 and 16, which makes 32.
    EXPECT_EQ(Le16(bytes, 10), 1 + 15 + 16);
    EXPECT_EQ(bytes.substr(12, 20), std::string(20, '\0'));
    // Descriptor of ID: name padded with zeros, "N", zeros, length 15, decimals 0, zeros.
    std::string id(32, '\0');
    // Replacing as many characters as the name has keeps the descriptor at 32 bytes. The type
    // letter stands at offset 11, the width at 16 and the decimals at 17.
    id.replace(0, 2, "ID");
    id[11] = 'N';
    id[16] = 15;
    EXPECT_EQ(bytes.substr(32, 32), id);
    std::string key(32, '\0');
    key.replace(0, 7, "TLI_KEY");
    key[11] = 'C';
    key[16] = 16;
    EXPECT_EQ(bytes.substr(64, 32), key);
    // Without records the header terminator is the last byte: no end marker follows it.
    EXPECT_EQ(bytes.back(), '\x0D');

    EXPECT_TRUE(DbfreadReads(folder / "empty.dbf", "ID:N:15 TLI_KEY:C:16\n"));
}

TEST_F(DbfWriter, TheShapeOutputTablesHaveTheirHeaderAndRecordLengths) {
    struct Case {
        std::size_t columns;
        std::uint16_t headerLength;
        std::uint16_t recordLength;
    };
    // The header takes 32 bytes, 32 more for each column and one terminator: 32 + 13 * 32 + 1 =
    // 449, and 32 + 9 * 32 + 1 = 321.
    for (const Case c : {Case{13, 449, 571}, Case{9, 321, 549}}) {
        // A fresh list in each round keeps the columns of the first case out of the second. The
        // same dbf serves both, since it can start a new table once the last one is closed.
        TSVODataFields own;
        DefineFields(own, std::span(kOutputFields).first(c.columns));
        dbf.SetFields(own);
        const fs::path file = folder / ("t" + std::to_string(c.columns) + ".dbf");
        ASSERT_TRUE(dbf.CreateTable(file));
        auto& record = own.Records().Add();
        // Only the first cell gets a value; the empty ones still take up their full width in the
        // record.
        own.Fields(0).SetAsInteger(1);
        dbf.AppendRecord(record);
        dbf.Close();
        const std::string bytes = readBytes(file);
        EXPECT_EQ(Le16(bytes, 8), c.headerLength);
        EXPECT_EQ(Le16(bytes, 10), c.recordLength);
        EXPECT_EQ(bytes.size(), c.headerLength + c.recordLength + 1u);
        EXPECT_EQ(bytes[c.headerLength - 1], '\x0D');
    }
}

TEST_F(DbfWriter, RecordsArePaddedCutAndAlignedByType) {
    const brindle_test::RegionalScope point{'.', ','};
    DefineFields(fields, std::span(kOutputFields).first(3));  // ID N15, TLI_KEY C16, TAXNAME C200
    dbf.SetFields(fields);
    ASSERT_TRUE(dbf.CreateTable(folder / "t.dbf"));
    // Ten characters more than TAXNAME holds, so that the text has to be cut.
    const std::string longName(210, 'x');
    dbf.AppendRecord(AddRecord(fields, {std::int64_t{7}, std::string("ABCDEFGHIJ"), longName}));
    dbf.AppendRecord(AddRecord(fields, {std::int64_t{-12}, std::string("  padded  "), std::string("Gänseblümchen")}));
    dbf.AppendRecord(AddRecord(fields, {std::monostate(), std::string("   "), std::string()}));
    dbf.Close();

    const std::string bytes = readBytes(folder / "t.dbf");
    EXPECT_EQ(Record(bytes, 0),
              " " + std::string(14, ' ') + "7" + "ABCDEFGHIJ" + std::string(6, ' ') + std::string(200, 'x'));
    // Numbers are aligned right and texts left, and the spaces around "padded" are gone before it
    // is filled up to 16. The name takes 13 bytes in Windows-1252, one for each letter, which
    // leaves 187 of 200; counted in UTF-8 it would take 15.
    EXPECT_EQ(Record(bytes, 1), " " + std::string(12, ' ') + "-12" + "padded" + std::string(10, ' ') +
                                    "G\xE4nsebl\xFC" "mchen" + std::string(187, ' '));
    // A null number, a text of spaces and an empty text are all stored as spaces. The reader below
    // therefore gives None for the number and empty texts for the other two.
    EXPECT_EQ(Record(bytes, 2), std::string(1 + 15 + 16 + 200, ' '));

    EXPECT_TRUE(DbfreadReads(folder / "t.dbf",
                             "ID:N:15 TLI_KEY:C:16 TAXNAME:C:200\n"
                             "7|ABCDEFGHIJ|" + longName.substr(0, 200) + "\n"
                             "-12|padded|Gänseblümchen\n"
                             "None||\n"));
}

// Records are buffered and the count is written at close: an open table never claims
// a record it does not hold, and a closed one ends in one marker after its last record.
TEST_F(DbfWriter, TheCountAndTheEndOfFileMarkerComeAtCloseAfterTheLastRecordOnly) {
    DefineFields(fields, std::span(kOutputFields).first(1));
    dbf.SetFields(fields);
    ASSERT_TRUE(dbf.CreateTable(folder / "t.dbf"));
    const fs::path file = folder / "t.dbf";
    const std::size_t header = 32 + 32 + 1, length = 16;

    dbf.AppendRecord(AddRecord(fields, {std::int64_t{1}}));
    dbf.AppendRecord(AddRecord(fields, {std::int64_t{2}}));
    std::string bytes = readBytes(file);  // read while the table is open
    // Has to hold before the subtraction below: with a file shorter than the header the unsigned
    // difference would wrap to a huge number and the count would pass unchecked.
    ASSERT_GE(bytes.size(), header);
    EXPECT_LE(Le32(bytes, 4), (bytes.size() - header) / length);

    dbf.Close();
    bytes = readBytes(file);
    EXPECT_EQ(bytes.size(), header + 2 * length + 1);
    EXPECT_EQ(bytes.substr(header), " " + std::string(14, ' ') + "1" + " " + std::string(14, ' ') + "2" + "\x1A");
    EXPECT_EQ(Le32(bytes, 4), 2u);
    dbf.Close();
    EXPECT_EQ(readBytes(file), bytes);  // closing again writes nothing more
}

TEST_F(DbfWriter, OtherTypesWriteLogicalNumericAndDateColumns) {
    const brindle_test::RegionalScope point{'.', ','};
    // The widths given as 0 come out as 1 for the logical, 15 for the number and 8 for the date,
    // while SMALL keeps its 6.
    const FieldSpec specs[] = {{"FLAG", FieldTypes::ftBoolean, 0}, {"AREA", FieldTypes::ftFloat, 0},
                               {"SEEN", FieldTypes::ftDate, 0}, {"SMALL", FieldTypes::ftSmallint, 6}};
    DefineFields(fields, specs);
    fields.Fields(1).SetDecimals(2);
    dbf.SetFields(fields);
    ASSERT_TRUE(dbf.CreateTable(folder / "t.dbf"));
    // "F" when the upper-case text occurs within "0F,FALSE,NO": so also "n" and "e".
    const std::pair<const char*, char> logical[] = {{"false", 'F'}, {"No", 'F'}, {"0", 'F'}, {"n", 'F'},
                                                    {"yes", 'T'},   {"1", 'T'},  {"True", 'T'}};
    // Only the flag differs between these seven records, so any of them can stand for the other
    // columns. The date loses its hyphens in the file.
    for (const auto& [text, letter] : logical)
        dbf.AppendRecord(AddRecord(fields, {std::string(text), 12.345, std::string("2024-03-05"), std::int64_t{-5}}));
    dbf.AppendRecord(AddRecord(fields, {std::monostate(), std::monostate(), std::monostate(), std::monostate()}));
    dbf.Close();

    const std::string bytes = readBytes(folder / "t.dbf");
    for (std::size_t i = 0; i < std::size(logical); ++i)
        EXPECT_EQ(Record(bytes, i).substr(1, 1), std::string(1, logical[i].second)) << logical[i].first;
    EXPECT_EQ(Record(bytes, 0), " F" + std::string(10, ' ') + "12.35" + "20240305" + "    -5");
    // AREA is the second column, so its descriptor starts at 32 + 32, and the decimals are at
    // offset 17 within it.
    EXPECT_EQ(bytes[32 + 32 + 17], 2);  // AREA: N with 2 decimals
    // Record 7 is the one of nulls. A null logical is a space and not "F", which lets a reader
    // tell unknown from false.
    EXPECT_EQ(Record(bytes, 7), std::string(1 + 1 + 15 + 8 + 6, ' '));

    EXPECT_TRUE(DbfreadReads(folder / "t.dbf",
                             "FLAG:L:1 AREA:N:15 SEEN:D:8 SMALL:N:6\n"
                             "False|12.35|2024-03-05|-5\nFalse|12.35|2024-03-05|-5\nFalse|12.35|2024-03-05|-5\n"
                             "False|12.35|2024-03-05|-5\nTrue|12.35|2024-03-05|-5\nTrue|12.35|2024-03-05|-5\n"
                             "True|12.35|2024-03-05|-5\nNone|None|None|None\n"));
}

TEST_F(DbfWriter, AFieldOfWidthZeroIsAOneByteColumn) {
    auto& field = fields.AddField();
    field.SetName("A");
    field.SetWidth(0);
    dbf.SetFields(fields);
    ASSERT_TRUE(dbf.CreateTable(folder / "t.dbf"));
    dbf.AppendRecord(AddRecord(fields, {std::string("xyz")}));
    dbf.Close();
    const std::string bytes = readBytes(folder / "t.dbf");
    EXPECT_EQ(bytes[32 + 16], 1);
    EXPECT_EQ(Le16(bytes, 10), 2);
    EXPECT_EQ(Record(bytes, 0), " x");
}

TEST_F(DbfWriter, MisuseAndBadFilesFailWithTheirMessages) {
    DefineFields(fields, std::span(kOutputFields).first(1));
    dbf.SetFields(fields);
    auto& record = fields.Records().Add();

    // An empty name is reported to the user and answered with false, whereas the file errors
    // further down are thrown. Callers have to handle both.
    EXPECT_FALSE(dbf.CreateTable(""));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"File name not available."});
    EXPECT_FALSE(dbf.IsOpen());
    try {
        dbf.AppendRecord(record);
        ADD_FAILURE() << "appended without a table";
    } catch (const DbfTableError& e) {
        EXPECT_STREQ(e.what(), "DBase file is not open.");
    }

    // An existing file is never replaced.
    writeBytes(folder / "old.dbf", "old");
    EXPECT_THROW(dbf.CreateTable(folder / "old.dbf"), FileError);
    EXPECT_EQ(readBytes(folder / "old.dbf"), "old");
    EXPECT_THROW(dbf.CreateTable(folder / "missing" / "t.dbf"), FileError);

    // A width a descriptor cannot hold is refused before a file is made.
    fields.Fields(0).SetWidth(300);
    try {
        dbf.CreateTable(folder / "wide.dbf");
        ADD_FAILURE() << "created a column of width 300";
    } catch (const DbfTableError& e) {
        EXPECT_STREQ(e.what(), "The column \"ID\" has the width 300; a dBase column takes 1 to 255.");
    }
    EXPECT_FALSE(fs::exists(folder / "wide.dbf"));
}

class DbfCodec : public ScratchFolder {};

TEST_F(DbfCodec, WritesAnyTableInTheChosenCodePageAndReportsWriteFailures) {
    DbfTableWriter table;
    DbfTableWriter::Options options;
    options.mode = BinaryFile::Mode::Replace;
    options.codePage = DbfCodePage::Oem;
    writeBytes(folder / "TAXA.DBF", "an older table");
    table.Create(folder / "TAXA.DBF", {{"TLI_KEY", 'C', 16, 0}, {"TAXNAMED", 'C', 20, 0}, {"N", 'N', 5, 1}},
                 options);
    const DbfValue row[] = {std::string_view("NBNSYS0000000001"), std::string_view("Gänseblümchen"), 2.25};
    table.AppendRecord(row);
    // A row must have a value for each column; two values for three columns are refused, and the
    // table can still be closed with the record it has.
    EXPECT_THROW(table.AppendRecord(std::span(row).first(2)), DbfTableError);
    table.Close();
    const std::string bytes = readBytes(folder / "TAXA.DBF");
    // The nine spaces are seven that fill the name up to 20 and two that push "2.2" to the right
    // end of its five.
    EXPECT_EQ(bytes.substr(Le16(bytes, 8), Le16(bytes, 10)),
              " NBNSYS0000000001G\x84nsebl\x81mchen" + std::string(9, ' ') + "2.2");  // CP850; 2.25 rounds to even

    const auto dump = RunCommand(std::string(BRINDLE_DBFDUMP) + " -h -m -r " + Quote(folder / "TAXA.DBF"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("Title=`TAXNAMED', Width=20, Decimals=0"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("TLI_KEY: NBNSYS0000000001"), std::string::npos) << dump.output;

    // A device that takes no bytes: the write fails with the file's name.
    DbfTableWriter full;
    try {
        // Only Create stands in the try block, so the header has to reach the device during this
        // call and not wait in the buffer until Close.
        full.Create("/dev/full", {{"A", 'C', 1, 0}}, options);
        ADD_FAILURE() << "wrote to /dev/full";
    } catch (const FileError& e) {
        EXPECT_EQ(e.operation(), FileError::Operation::Write);
        EXPECT_NE(std::string(e.what()).find("/dev/full"), std::string::npos);
    }
}

// The buffer fills while the file cannot grow: the append that finds it full fails
// with the file's name and the system's reason, and the table is cut back to the
// records it holds whole, counted as such.
TEST_F(DbfCodec, AnAppendThatCannotWriteTheFullBufferFailsAndLeavesOnlyWholeRecords) {
    const std::uint64_t header = DbfTableWriter::HeaderLengthFor(1), length = 256;
    const std::uint64_t fits = 700;  // fewer than one buffer holds
    const std::string text(255, 'x');
    const DbfValue row[] = {std::string_view(text)};
    DbfTableWriter table;
    DbfTableWriter::Options options;
    options.mode = BinaryFile::Mode::Replace;
    std::uint64_t appended = 0;
    {
        // The 100 spare bytes leave room for part of record 701 but not for its 256. The writer
        // thus has a torn record to cut away, and space for the end marker after the 700 whole
        // ones.
        const FileSizeLimit limit(header + fits * length + 100);
        table.Create(folder / "t.dbf", {{"TEXT", 'C', 255, 0}}, options);
        try {
            // The bound of two buffers only stops the loop if no append fails. The count rises
            // after an append returns, so the one that throws is not in it.
            for (; appended < 2 * BinaryFile::kBufferSize / length; ++appended) table.AppendRecord(row);
            ADD_FAILURE() << "appended past the size limit";
        } catch (const FileError& e) {
            EXPECT_EQ(e.operation(), FileError::Operation::Write);
            EXPECT_EQ(e.errorNumber(), EFBIG);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write file \"" + (folder / "t.dbf").string() + "\": " + "the file has reached the largest size allowed for it");
        }
    }
    EXPECT_GT(appended, fits);  // buffered beyond what the file could take
    EXPECT_FALSE(table.IsOpen());
    // The count falls back to what the file holds. Records accepted into the buffer earlier can be
    // lost with the failure, so a caller must go by RecordCount and not by its own tally.
    EXPECT_EQ(table.RecordCount(), fits);
    // The failure has already closed the table, and closing it again is harmless.
    EXPECT_NO_THROW(table.Close());

    const std::string bytes = readBytes(folder / "t.dbf");
    EXPECT_EQ(bytes.size(), header + fits * length + 1);
    EXPECT_EQ(Le32(bytes, 4), fits);
    EXPECT_EQ(bytes.back(), '\x1A');
    std::string expected = "TEXT:C:255\n";
    for (std::uint64_t i = 0; i < fits; ++i) expected += text + "\n";
    EXPECT_TRUE(DbfreadReads(folder / "t.dbf", expected));
}

// The writer remembers converted texts: a text must come out the same when it comes
// again, after more texts than it keeps, and in the code page of each new table.
TEST_F(DbfCodec, ConvertedTextsStayRightWhenRepeatedPastWhatIsKeptAndInANewCodePage) {
    DbfTableWriter table;
    DbfTableWriter::Options options;
    options.mode = BinaryFile::Mode::Replace;
    const std::size_t distinct = 5000;  // more than the writer keeps
    table.Create(folder / "ansi.dbf", {{"NAME", 'C', 12, 0}}, options);
    for (const std::size_t round : {0, 1}) {
        for (std::size_t i = 0; i < distinct; ++i) {
            // The second round runs backwards, from 4999 down to 0. It starts with the texts
            // converted last, which may still be kept, and ends with those longest out of use.
            // Each text lives for one pass only, so the writer cannot rely on the caller's memory
            // for what it keeps.
            const std::string text = "Ä" + std::to_string(round == 0 ? i : distinct - 1 - i);
            const DbfValue row[] = {std::string_view(text)};
            table.AppendRecord(row);
        }
    }
    options.codePage = DbfCodePage::Oem;
    table.Create(folder / "oem.dbf", {{"NAME", 'C', 12, 0}}, options);  // closes the first
    // This was the last text of the first table, so its Windows-1252 form is the likeliest to be
    // still remembered; here it must be converted afresh.
    const DbfValue row[] = {std::string_view("Ä0")};
    table.AppendRecord(row);
    table.Close();

    const std::string ansi = readBytes(folder / "ansi.dbf");
    const std::size_t header = Le16(ansi, 8), length = 13;
    ASSERT_EQ(ansi.size(), header + 2 * distinct * length + 1);
    for (std::size_t n = 0; n < 2 * distinct; ++n) {
        // Undoes the order of writing: record 4999 and record 5000 both hold number 4999, and
        // record 9999 holds 0.
        const std::size_t i = n < distinct ? n : 2 * distinct - 1 - n;
        std::string expected = " \xC4" + std::to_string(i);  // Windows-1252
        expected.resize(length, ' ');
        ASSERT_EQ(ansi.substr(header + n * length, length), expected) << "record " << n;
    }
    const std::string oem = readBytes(folder / "oem.dbf");
    // The literal is split because a hex escape takes in all hex digits that follow, and the "0"
    // would become part of it.
    EXPECT_EQ(oem.substr(Le16(oem, 8), length), " \x8E" "0" + std::string(10, ' '));  // CP850
}
