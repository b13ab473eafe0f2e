// Zip archives through libzip: the same entries at the same time give the
// same bytes, each entry as given, read back by Python's zipfile; a failure
// names the archive.
#include "writers/ZipArchive.h"

#include "support/IndependentReaders.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace brindle::writers {
namespace {

namespace fs = std::filesystem;
using brindle_test::shellQuote;

// 20 December 2026, 04:42:52 in local time: a DOS time keeps even seconds only.
std::time_t aTime() {
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 20;
    parts.tm_hour = 4;
    parts.tm_min = 42;
    parts.tm_sec = 52;
    // A negative value makes mktime work out for itself whether daylight saving applies, so the
    // wall-clock time holds in whatever zone the test runs.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// Queues text, a file and text again, so the listing can show that order is kept across both kinds
// of entry. The run of 100000 equal characters is there to shrink visibly under deflate.
void write(const fs::path& archive, const fs::path& source) {
    ZipArchive zip(archive, aTime());
    zip.addText("meta.xml", "<archive/>\n");
    zip.addFile("occurrence.txt", source);
    zip.addText("eml.xml", std::string(100000, 'x'));
    zip.close();
}

// The script finds the archive path in sys.argv[1]. A failing script is recorded without stopping
// the test, and its output is still returned for the caller to compare.
std::string python(const std::string& script, const fs::path& archive) {
    const auto result = brindle_test::runPython(script, {archive.string()});
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

TEST(ZipArchive, TheSameEntriesAtTheSameTimeGiveTheSameBytesInTheOrderAdded) {
    const brindle_test::ScratchFolder folder;
    folder.write("occurrences", "occurrenceID\nA\tB\n");
    write(folder / "one.zip", folder / "occurrences");
    write(folder / "two.zip", folder / "occurrences");
    EXPECT_EQ(brindle_test::readBytes(folder / "one.zip"), brindle_test::readBytes(folder / "two.zip"));

    const std::string listing = python(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.compress_type == zipfile.ZIP_DEFLATED, '%04d-%02d-%02d %02d:%02d:%02d' % i.date_time,\n"
        "          len(z.read(i.filename)), i.compress_size < i.file_size)\n",
        folder / "one.zip");
    // Sizes are those of the uncompressed bytes: "occurrenceID\n" is 13 and "A\tB\n" is 4, giving
    // 17. The last column is False for the two short entries because deflate gains nothing on so
    // few bytes, though they are still stored as deflated.
    EXPECT_EQ(listing,
              "meta.xml True 2026-12-20 04:42:52 11 False\n"
              "occurrence.txt True 2026-12-20 04:42:52 17 False\n"
              "eml.xml True 2026-12-20 04:42:52 100000 True\n");
    EXPECT_EQ(python("import sys, zipfile; sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('occurrence.txt').decode())",
                     folder / "one.zip"),
              "occurrenceID\nA\tB\n");
    const auto tested = brindle_test::runCommand("unzip -tq " + shellQuote((folder / "one.zip").string()));
    EXPECT_EQ(tested.status, 0) << tested.output;
}

TEST(ZipArchive, AnArchiveThatCannotBeWrittenNamesItsFileAndLeavesNone) {
    const brindle_test::ScratchFolder folder;
    const fs::path nowhere = folder / "missing" / "atlas.zip";
    // The constructor, addText and close all sit inside the try, so the test accepts the error
    // from whichever of them raises it.
    try {
        ZipArchive zip(nowhere, aTime());
        zip.addText("meta.xml", "<archive/>");
        zip.close();
        FAIL() << "written into a folder that does not exist";
    } catch (const FileStreamError& error) {
        EXPECT_NE(std::string(error.what()).find(nowhere.string()), std::string::npos) << error.what();
        EXPECT_EQ(error.file(), nowhere);
    }

    // A source file gone before the archive is closed: nothing half-written stays.
    const fs::path archive = folder / "atlas.zip";
    folder.write("occurrences", "occurrenceID\n");
    {
        ZipArchive zip(archive, aTime());
        zip.addFile("occurrence.txt", folder / "occurrences");
        // The source has to vanish after addFile and before close, so that the failure comes out
        // of close.
        fs::remove(folder / "occurrences");
        EXPECT_THROW(zip.close(), FileStreamError);
    }
    EXPECT_FALSE(fs::exists(archive));
    // rfind with position 0 matches only at the start of a name, so a leftover such as
    // "atlas.zip.part" is caught as well as the archive itself. The block above has ended, so the
    // writer's destructor has already run.
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("atlas.zip", 0), std::string::npos) << entry.path();
}

TEST(ZipArchive, AStopAskedForWhileItCompressesLeavesNoArchive) {
    const brindle_test::ScratchFolder folder;
    folder.write("occurrences", std::string(4 << 20, 'x'));
    const fs::path archive = folder / "atlas.zip";
    int asked = 0;
    {
        ZipArchive zip(archive, aTime());
        zip.addFile("occurrence.txt", folder / "occurrences");
        // Returning true from the callback asks for the stop, here on the second call. A stop is
        // reported as false from close, not as an exception.
        EXPECT_FALSE(zip.close([&asked] { return ++asked == 2; }));
    }
    EXPECT_EQ(asked, 2);
    for (const auto& entry : fs::directory_iterator(folder.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("atlas.zip", 0), std::string::npos) << entry.path();

    ZipArchive zip(archive, aTime());
    zip.addFile("occurrence.txt", folder / "occurrences");
    // The counter goes on from 2 and never turns negative, so this run is not stopped. Ending
    // above 3 means the callback was asked at least twice here.
    EXPECT_TRUE(zip.close([&asked] { return ++asked < 0; }));
    EXPECT_GT(asked, 3) << "asked more than once";
    EXPECT_TRUE(fs::exists(archive));
}

}  // namespace
}  // namespace brindle::writers
