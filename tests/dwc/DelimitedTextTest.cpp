// Delimited text as archives and downloads write it: separators, quotes,
// line ends, byte-order marks and single-byte encodings, read block by block.
#include "dwc/DelimitedText.h"

#include "platform/Error.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace brindle::dwc;
using Records = std::vector<std::vector<std::string>>;

// The bytes pass through a real file, so opening and block-wise reading are covered too. When
// lines is given, it gets one entry per record and stays parallel to the result. The reader is
// declared after the folder and so is destroyed before the folder its file lies in.
Records readAll(const std::string& bytes, const TextLayout& layout, std::vector<long>* lines = nullptr) {
    const brindle_test::ScratchFolder folder;
    const auto file = folder / "data.txt";
    brindle_test::writeBytes(file, bytes);
    DelimitedReader reader(openFileSource(file), layout);
    Records records;
    std::vector<std::string> fields;
    while (reader.next(fields)) {
        records.push_back(fields);
        // Asked after next() has returned, so line() has to give the line the returned record
        // began on, not the one reached by then.
        if (lines) lines->push_back(reader.line());
    }
    return records;
}

struct TextCase {
    const char* what;
    std::string bytes;
    TextLayout layout;
    Records expected;
};

TEST(DelimitedTextTest, RecordsAreSplitAsTheirLayoutSays) {
    const TextLayout comma{',', '"', '\n', TextEncoding::Utf8};
    // A quote character of '\0' turns quoting off: the quote mark in the tab case below stays in
    // its field as text.
    const TextLayout tab{'\t', '\0', '\n', TextEncoding::Utf8};
    const TextLayout pipe{'|', '"', '\n', TextEncoding::Utf8};
    // Expected fields are UTF-8 whatever the layout's encoding: the Latin-1 byte E4 comes out as
    // the two bytes of ä. In a UTF-8 layout the same byte is ill-formed and becomes one question
    // mark, while the n after it survives. The literal after the byte-order mark is split because
    // the hex escape would otherwise take the following a as another digit.
    const TextCase cases[] = {
        {"comma, quoted and not", "a,\"b,c\",d\n1,2,3\n", comma, {{"a", "b,c", "d"}, {"1", "2", "3"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",x\n", comma, {{"say \"hi\"", "x"}}},
        {"a line break inside quotes", "\"one\ntwo\",x\r\ny,z\r\n", comma, {{"one\ntwo", "x"}, {"y", "z"}}},
        {"CRLF line ends", "a,b\r\nc,d\r\n", comma, {{"a", "b"}, {"c", "d"}}},
        {"no line end at the end", "a,b\nc,d", comma, {{"a", "b"}, {"c", "d"}}},
        {"blank lines are no records", "a,b\n\n\r\nc,d\n\n", comma, {{"a", "b"}, {"c", "d"}}},
        {"empty fields", ",,\n", comma, {{"", "", ""}}},
        {"an empty quoted field is a record", "\"\"\n", comma, {{""}}},
        {"tabs quote nothing", "a\t\"b\tc\n", tab, {{"a", "\"b", "c"}}},
        {"a quote inside an unquoted field", "Hill's \"top\",x\n", comma, {{"Hill's \"top\"", "x"}}},
        {"pipes", "a|\"b|c\"|d\n", pipe, {{"a", "b|c", "d"}}},
        {"a byte-order mark", "\xEF\xBB\xBF" "a,b\n", comma, {{"a", "b"}}},
        {"UTF-8 without a mark", "Gänseblümchen,x\n", comma, {{"Gänseblümchen", "x"}}},
        {"Latin-1", "G\xE4nsebl\xFC" "mchen,x\n", {',', '"', '\n', TextEncoding::Latin1}, {{"Gänseblümchen", "x"}}},
        {"Windows-1252", "\x80 5,\x84Zitat\x93\n", {',', '"', '\n', TextEncoding::Windows1252}, {{"€ 5", "„Zitat“"}}},
        {"a mark in Latin-1 is text", "\xEF,x\n", {',', '"', '\n', TextEncoding::Latin1}, {{"ï", "x"}}},
        {"ill-formed UTF-8", "G\xE4nse,x\n", comma, {{"G?nse", "x"}}},
        {"carriage returns alone end lines", "a,b\rc,d\r", {',', '"', '\r', TextEncoding::Utf8}, {{"a", "b"}, {"c", "d"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readAll(c.bytes, c.layout), c.expected) << c.what;
}

TEST(DelimitedTextTest, ARecordsLineIsWhereItBeginsCountingTheBreaksInsideQuotes) {
    std::vector<long> lines;
    readAll("h1,h2\n\"a\nb\",c\n\nd,e\n", {',', '"', '\n', TextEncoding::Utf8}, &lines);
    EXPECT_EQ(lines, (std::vector<long>{1, 2, 5}));
}

// The reader refills its block between the two quotes of a doubled quote.
TEST(DelimitedTextTest, AFieldAcrossTheEndOfABlockIsReadWhole) {
    const std::size_t block = 1 << 20;
    for (const std::size_t shift : {0, 1, 2}) {
        // The opening quote takes one byte, so the doubled quote starts at offset block - 1 -
        // shift. With shift 0 the block ends between its two marks, with 1 just after them, and
        // with 2 after the q, before the closing quote. This holds only while block equals the
        // reader's own block size.
        std::string filler(block - 2 - shift, 'x');
        const std::string bytes = "\"" + filler + "\"\"q\",z\r\nnext,1\r\n";
        const Records records = readAll(bytes, {',', '"', '\n', TextEncoding::Utf8});
        ASSERT_EQ(records.size(), 2u) << shift;
        EXPECT_EQ(records[0][0], filler + "\"q") << shift;
        EXPECT_EQ(records[0][1], "z");
        EXPECT_EQ(records[1], (std::vector<std::string>{"next", "1"}));
    }
}

TEST(DelimitedTextTest, AQuoteTheFileEndsInsideNamesTheFileAndLine) {
    const brindle_test::ScratchFolder folder;
    const auto file = folder / "broken.csv";
    brindle_test::writeBytes(file, "a,b\nc,\"open\nstill open\n");
    DelimitedReader reader(openFileSource(file), {',', '"', '\n', TextEncoding::Utf8});
    std::vector<std::string> fields;
    ASSERT_TRUE(reader.next(fields));
    try {
        reader.next(fields);
        FAIL() << "no error";
    } catch (const brindle::platform::Error& error) {
        EXPECT_EQ(std::string(error.what()), file.string() + ", line 2: a quoted field is not closed before the file ends");
    }
}

// Case and the hyphen in UTF-8 make no difference. A name outside the list raises an error that
// repeats it and lists the accepted ones, instead of falling back to a default.
TEST(DelimitedTextTest, EncodingsAreKnownByTheirCommonNames) {
    EXPECT_EQ(encodingNamed("UTF-8"), TextEncoding::Utf8);
    EXPECT_EQ(encodingNamed("utf8"), TextEncoding::Utf8);
    EXPECT_EQ(encodingNamed(""), TextEncoding::Utf8);
    EXPECT_EQ(encodingNamed("ISO-8859-1"), TextEncoding::Latin1);
    EXPECT_EQ(encodingNamed("latin1"), TextEncoding::Latin1);
    EXPECT_EQ(encodingNamed("windows-1252"), TextEncoding::Windows1252);
    EXPECT_EQ(encodingNamed("Cp1252"), TextEncoding::Windows1252);
    try {
        encodingNamed("UTF-16");
        FAIL() << "no error";
    } catch (const brindle::platform::Error& error) {
        EXPECT_STREQ(error.what(), "The encoding UTF-16 is not one the import reads (UTF-8, ISO-8859-1, Windows-1252)");
    }
}

}  // namespace
