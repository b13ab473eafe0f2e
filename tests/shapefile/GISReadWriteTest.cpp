/*
 * Writes small lists of points as .shp, .shx and .dbf files and checks what lands on disk, byte by
 * byte and again through two outside readers, shpdump and dbfread. Each test starts from a new
 * fixture with its own message recorder, writer and shape list; it adds points, lets Write hand
 * the list and the file name to the writer, then compares status, messages, error lists and files.
 * Failures are provoked with folders in the way, a full device and a file size limit. An answer to
 * a question has to be queued before the write that asks it.
 */
#include "shapefile/GISReadWrite.h"

#include "platform/RecordingFeedback.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <regex>
#include <set>

using namespace brindle::shapefile;
using namespace brindle::shapefile::test;
using brindle::platform::MessageIcon;
using brindle::platform::RecordingFeedback;

namespace {

struct Point {
    double x, y;
    const char* key;
    const char* name;
};

// Counts the entries of /proc/self/fd, so it needs Linux. The folder iterator holds a descriptor
// of its own, which is counted too; that cancels out as long as two results are only compared with
// each other.
int OpenDescriptors() {
    return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// Looks at one level only and lists folders as well as files, so a folder named out.dbf counts as
// "out.dbf". The set makes comparisons independent of the order in which the system returns
// entries.
std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The local time that has the given local date and time of day.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies on that date; a fixed 0 or
    // 1 could shift the result by an hour.
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

class ShapefileWriter : public ScratchFolder {
protected:
    ShapefileWriter() : writer(ui), list(&ui) {
        // Width 0 marks the integer field, which is given no width here; the written table is
        // expected to show it as 15 wide.
        for (auto [name, width] : {std::pair{"ID", 0}, {"TLI_KEY", 16}, {"TAXNAME", 200}}) {
            auto& field = list.Fields().AddField();
            field.SetName(name);
            field.SetFieldType(width == 0 ? FieldTypes::ftInteger : FieldTypes::ftString);
            if (width != 0) field.SetWidth(static_cast<std::uint16_t>(width));
        }
        writer.FileType = sftArcView;
    }

    // The ID is the list's count after Create has added the shape, so numbering starts at 1 and
    // runs on over several calls: a fourth point added after kThreePoints gets ID 4.
    void AddPoints(std::initializer_list<Point> points) {
        for (const auto& p : points) {
            auto& shape = TSVOPointShape::Create(list);
            shape.SetPoint(p.x, p.y);
            shape.FieldByName("ID")->SetAsInteger(list.Count());
            shape.FieldByName("TLI_KEY")->SetValue(p.key);
            shape.FieldByName("TAXNAME")->SetValue(p.name);
        }
    }

    WriteStatus Write(const fs::path& file) {
        // Set again on each call, so a test that has given the writer another list, or none, is
        // back on the fixture's list afterwards.
        writer.SetShapeList(&list);
        writer.ExportFileName = file.string();
        return writer.ExportToFile();
    }

    // Has to stay the first of the three members: writer and list are constructed with a reference
    // or pointer to it, and members are built in the order of declaration and destroyed in
    // reverse.
    RecordingFeedback ui;
    TSVOGISReadWrite writer;
    TSVOShapeList list;
};

// The first point has both minima and the second both maxima, so the extent is 8.5, 50.1 to 13.4,
// 54.3 and the third lies inside it. The third name has letters outside ASCII, to check that the
// text survives the table.
const std::initializer_list<Point> kThreePoints = {
    {8.5, 50.1, "NBNSYS0000000001", "Bellis perennis"},
    {13.4, 54.3, "NBNSYS0000000002", "Quercus robur"},
    {10.25, 52.0, "NBNSYS0000000003", "Gänseblümchen"},
};

// Checks the 100-byte header shared by .shp and .shx. The length counts 16-bit words, so a file of
// 184 bytes is passed as 92. Byte order changes within the header: big-endian up to the length,
// little-endian after it. The coordinates must match exactly, without rounding.
void ExpectHeader(const std::string& bytes, std::int32_t words, std::int32_t shapeType, const TSVOExtent& box) {
    // Ends only this helper when it fails; the calling test runs on, so callers assert the file
    // size themselves first.
    ASSERT_GE(bytes.size(), 100u);
    EXPECT_EQ(Be32(bytes, 0), 9994);
    for (std::size_t at = 4; at < 24; at += 4) EXPECT_EQ(Be32(bytes, at), 0);
    EXPECT_EQ(Be32(bytes, 24), words);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 28)), 1000);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(bytes, 32)), shapeType);
    EXPECT_EQ(LeDouble(bytes, 36), box.XMin);
    EXPECT_EQ(LeDouble(bytes, 44), box.YMin);
    EXPECT_EQ(LeDouble(bytes, 52), box.XMax);
    EXPECT_EQ(LeDouble(bytes, 60), box.YMax);
    for (std::size_t at = 68; at < 100; at += 8) EXPECT_EQ(LeDouble(bytes, at), 0.0);
}

}  // namespace

TEST_F(ShapefileWriter, ThreePointsGiveMainFileIndexAndTableToTheByte) {
    AddPoints(kThreePoints);
    ASSERT_EQ(Write(folder / "out.shp"), WriteStatus::Written);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(writer.Errors().empty());
    EXPECT_TRUE(writer.Active());

    const TSVOExtent box{8.5, 50.1, 13.4, 54.3};
    const std::string shp = readBytes(folder / "out.shp");
    const std::string shx = readBytes(folder / "out.shx");
    // 100 bytes of header plus three records of 28 bytes; the index has three entries of 8 bytes,
    // giving 124.
    ASSERT_EQ(shp.size(), 184u);
    ASSERT_EQ(shx.size(), 124u);
    ExpectHeader(shp, 92, 1, box);
    ExpectHeader(shx, 62, 1, box);
    // From byte 28 on the two headers are the same; before it only the length differs, 92 words
    // against 62.
    EXPECT_EQ(shp.substr(28, 72), shx.substr(28, 72));
    for (std::size_t i = 0; i < 3; ++i) {
        const Point& p = kThreePoints.begin()[i];
        // A record is 8 bytes of record header and 20 of content, and the content length is stored
        // as 10 words. Index offsets are in words too: for i = 2 the entry is 50 + 28 = 78, which
        // is byte 156, the same place as 100 + 28 * 2.
        const std::size_t at = 100 + 28 * i;
        EXPECT_EQ(Be32(shp, at), static_cast<std::int32_t>(i + 1));
        EXPECT_EQ(Be32(shp, at + 4), 10);
        EXPECT_EQ(static_cast<std::int32_t>(Le32(shp, at + 8)), 1);
        EXPECT_EQ(LeDouble(shp, at + 12), p.x);
        EXPECT_EQ(LeDouble(shp, at + 20), p.y);
        EXPECT_EQ(Be32(shx, 100 + 8 * i), static_cast<std::int32_t>(50 + 14 * i));
        EXPECT_EQ(Be32(shx, 104 + 8 * i), 10);
    }
    const std::string dbf = readBytes(folder / "out.dbf");
    EXPECT_EQ(Le32(dbf, 4), 3u);
    // File header, three field descriptors of 32 bytes, one terminator, three records of 232 bytes
    // that each begin with a one-byte deletion flag, and one end mark: 826 bytes.
    EXPECT_EQ(dbf.size(), 32u + 3 * 32 + 1 + 3 * (1 + 15 + 16 + 200) + 1);
    // Also shows that no temporary table is left in the folder.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"out.dbf", "out.shp", "out.shx"}));

    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " -validate " + Quote(folder / "out.shp"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("Shapefile Type: Point   # of Shapes: 3"), std::string::npos) << dump.output;
    EXPECT_NE(dump.output.find("File Bounds: (8.5,50.1,0,0)\n         to  (13.4,54.3,0,0)"), std::string::npos)
        << dump.output;
    EXPECT_NE(dump.output.find("Shape:2 (Point)  nVertices=1, nParts=0\n  Bounds:(10.25,52, 0)"), std::string::npos)
        << dump.output;
    EXPECT_TRUE(DbfreadReads(folder / "out.dbf",
                             "ID:N:15 TLI_KEY:C:16 TAXNAME:C:200\n"
                             "1|NBNSYS0000000001|Bellis perennis\n"
                             "2|NBNSYS0000000002|Quercus robur\n"
                             "3|NBNSYS0000000003|Gänseblümchen\n"));
}

// A write that takes its shapes one at a time, one point filled anew for
// each, gives the bytes of the list that holds them all; a source that fails
// leaves no file.
TEST_F(ShapefileWriter, ShapesGivenOneAtATimeGiveTheFilesOfTheListThatHoldsThem) {
    AddPoints(kThreePoints);
    ASSERT_EQ(Write(folder / "list.shp"), WriteStatus::Written);

    // Takes over the field definitions in the same order, since names, types, widths and order all
    // go into the table that is compared below.
    TSVOShapeList single(&ui);
    for (int i = 0; i < list.Fields().Count(); ++i) {
        const TSVODataField& known = list.Fields().Fields(i);
        auto& field = single.Fields().AddField();
        field.SetName(known.Name());
        field.SetFieldType(known.FieldType());
        field.SetWidth(known.Width());
    }
    auto& point = TSVOPointShape::Create(single);
    // Serves as index and as ID: it is raised before the ID is set, so the first point gets 1,
    // just as AddPoints numbers it.
    std::size_t next = 0;
    const TSVOGISReadWrite::ShapeSource source = [&]() -> const TSVOShapeObject* {
        // A null pointer tells the writer that there are no more shapes.
        if (next == kThreePoints.size()) return nullptr;
        const Point& p = kThreePoints.begin()[next++];
        point.SetPoint(p.x, p.y);
        point.FieldByName("ID")->SetAsInteger(static_cast<std::int32_t>(next));
        point.FieldByName("TLI_KEY")->SetValue(p.key);
        point.FieldByName("TAXNAME")->SetValue(p.name);
        // The same object is returned on each call, so the writer has to be finished with one
        // shape before it asks for the next; a kept pointer would show the values of a later
        // point.
        return &point;
    };
    writer.SetShapeList(&single);
    writer.ExportFileName = (folder / "streamed.shp").string();
    ASSERT_EQ(writer.ExportToFile(source), WriteStatus::Written);
    for (const char* extension : {".shp", ".shx", ".dbf"}) {
        std::string listed = readBytes(folder / (std::string("list") + extension));
        std::string streamed = readBytes(folder / (std::string("streamed") + extension));
        // Bytes 1 to 3 of the table header are copied across so that a midnight between the two
        // writes does not make the files differ.
        if (std::string(extension) == ".dbf") listed.replace(1, 3, streamed.substr(1, 3));  // the day of writing
        EXPECT_TRUE(listed == streamed) << extension;
    }

    // The finished write left this at 3. Without the reset the source would report its end at once
    // and the exception below would never be thrown.
    next = 0;
    const TSVOGISReadWrite::ShapeSource failing = [&]() -> const TSVOShapeObject* {
        // Two points have been handed over by then, so the write is already under way when the
        // source fails.
        if (next == 2) throw std::runtime_error("the third row cannot be read");
        return source();
    };
    writer.ExportFileName = (folder / "failed.shp").string();
    EXPECT_THROW(writer.ExportToFile(failing), std::runtime_error);
    for (const char* extension : {".shp", ".shx", ".dbf"})
        EXPECT_FALSE(fs::exists(folder / (std::string("failed") + extension))) << extension;
}

TEST_F(ShapefileWriter, AListWithoutShapesGivesEmptyFilesWithTheEmptyExtent) {
    ASSERT_EQ(Write(folder / "empty.shp"), WriteStatus::Written);
    const std::string shp = readBytes(folder / "empty.shp");
    ASSERT_EQ(shp.size(), 100u);
    ExpectHeader(shp, 50, 0, TSVOExtent::Empty());
    // Without records both files are only a header of the same length, so they are equal to the
    // last byte. The shape type is then 0, not the 1 of a point file.
    EXPECT_EQ(readBytes(folder / "empty.shx"), shp);
    const std::string dbf = readBytes(folder / "empty.dbf");
    EXPECT_EQ(Le32(dbf, 4), 0u);
    // 129 bytes: a table without records ends after the field terminator, without the end mark
    // that follows the records of a filled one.
    EXPECT_EQ(dbf.size(), 32u + 3 * 32 + 1);

    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " " + Quote(folder / "empty.shp"));
    EXPECT_EQ(dump.status, 0);
    EXPECT_NE(dump.output.find("# of Shapes: 0"), std::string::npos) << dump.output;
    EXPECT_TRUE(DbfreadReads(folder / "empty.dbf", "ID:N:15 TLI_KEY:C:16 TAXNAME:C:200\n"));
}

TEST_F(ShapefileWriter, TheThreeNamesComeFromTheExportFileName) {
    struct Case {
        const char* exportName;
        std::set<std::string> files;
    };
    // Only the last extension is replaced, and whatever its case or kind the new ones are in lower
    // case; a name without an extension gets one added.
    const Case cases[] = {
        {"a.SHP", {"a.shp", "a.shx", "a.dbf"}},
        {"b", {"b.shp", "b.shx", "b.dbf"}},
        {"c.txt", {"c.shp", "c.shx", "c.dbf"}},
        {"d.e.shp", {"d.e.shp", "d.e.shx", "d.e.dbf"}},
    };
    AddPoints({{1, 2, "K", "N"}});
    for (const auto& c : cases) {
        const fs::path sub = folder / c.exportName;
        // Each case has a folder of its own, such as a.SHP.dir, so the listing below shows the
        // files of that case alone.
        fs::create_directories(sub.string() + ".dir");
        const fs::path target = fs::path(sub.string() + ".dir") / c.exportName;
        EXPECT_EQ(Write(target), WriteStatus::Written) << c.exportName;
        EXPECT_EQ(FilesIn(target.parent_path()), c.files) << c.exportName;
    }
}

TEST_F(ShapefileWriter, AnOldTableInTheWayIsReplacedOnlyAfterOk) {
    AddPoints(kThreePoints);
    writeBytes(folder / "out.dbf", "the old table");

    ui.queueAnswer(false);
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Cancelled);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Database name out.dbf allready exists.  Do you want to replace it with this new shape file database?");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(ui.messages[0].question);
    // The question comes before anything is written: after a refusal there is no .shp or .shx
    // either.
    EXPECT_EQ(FilesIn(folder), std::set<std::string>{"out.dbf"});
    EXPECT_EQ(readBytes(folder / "out.dbf"), "the old table");

    ui.clear();
    ui.queueAnswer(true);
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Written);
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"out.dbf", "out.shp", "out.shx"}));
    const auto table = ReadWithDbfread(folder / "out.dbf");
    ASSERT_EQ(table.status, 0) << table.output;
    EXPECT_NE(table.output.find("3|NBNSYS0000000003|Gänseblümchen"), std::string::npos) << table.output;
}

// The temporary name used to be made from the clock alone, so within one moment
// every new try gave the same taken name and the write could never go on.
TEST_F(ShapefileWriter, EachTryForATemporaryTableNameGivesANewName) {
    // Time stands still for the whole test, so a name that differs from the one before cannot owe
    // that to the clock.
    writer.Clock = [] { return LocalTime(2024, 3, 5, 12, 0); };
    // 45356 days (5 March 2024) times half a day: 22678.
    const fs::path first = writer.TemporaryTableName(folder);
    // 22678 is 5896 in hexadecimal, filled up with zeros to eight digits.
    EXPECT_EQ(first, folder / "a00005896.dbf");

    const std::regex form("a[0-9A-F]{8}\\.dbf");
    std::set<fs::path> names{first};
    // Creating the file is what makes the name taken; each further name in the loop is used up in
    // the same way.
    writeBytes(first, "taken");
    for (int i = 0; i < 3; ++i) {
        const fs::path next = writer.TemporaryTableName(folder);
        EXPECT_TRUE(std::regex_match(next.filename().string(), form)) << next;
        EXPECT_FALSE(fs::exists(next));
        EXPECT_TRUE(names.insert(next).second) << "made " << next << " again";
        writeBytes(next, "taken");
    }

    // With those names taken the old table is still replaced, and they stay as they were.
    AddPoints(kThreePoints);
    writeBytes(folder / "out.dbf", "the old table");
    // No answer is queued for the question about the old table, so this relies on the recorder
    // agreeing by default.
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Written);
    EXPECT_EQ(Le32(readBytes(folder / "out.dbf"), 4), 3u);
    for (const auto& name : names) EXPECT_EQ(readBytes(name), "taken");
    // The three files of the write and the four taken names, hence no further temporary file.
    EXPECT_EQ(FilesIn(folder).size(), 3u + names.size());
}

TEST_F(ShapefileWriter, ATableThatCannotTakeTheNewOnesPlaceIsReportedAndTheTemporaryRemoved) {
    AddPoints(kThreePoints);
    fs::create_directories(folder / "out.dbf" / "inside");  // a non-empty folder: no rename onto it
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Failed);
    // The first message is the question whether to replace out.dbf, the second the report that the
    // replacement did not work.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text,
              "Can not save dBASE file.  File may be in use or write protected. Resave the file with another name");
    EXPECT_TRUE(ui.messages[1].question);
    EXPECT_FALSE(writer.Errors().empty());
    // Here out.dbf is still the folder. The .shp and .shx stay although the write has failed; only
    // the temporary table is gone.
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"out.dbf", "out.shp", "out.shx"}));
    EXPECT_TRUE(fs::is_directory(folder / "out.dbf" / "inside"));
}

// A file that could not be created used to end the write as if it had succeeded.
TEST_F(ShapefileWriter, AFileThatCannotBeCreatedIsShownAndTheWriteReportsFailure) {
    AddPoints(kThreePoints);
    struct Case {
        const char* blocked;  // made a folder, so that no file of that name can be created
        const char* suffix;   // end of the "File Error" text
    };
    for (const Case c : {Case{"out.shp", ".  The file may be in use by another program."},
                         Case{"out.shx", ".  The file may be in use by another program."}}) {
        const fs::path sub = folder / c.blocked;
        fs::create_directories(fs::path(sub.string() + ".dir") / c.blocked);
        ui.clear();
        // Taken right before the write, so that any difference afterwards comes from the write
        // itself.
        const int descriptors = OpenDescriptors();
        EXPECT_EQ(Write(fs::path(sub.string() + ".dir") / "out.shp"), WriteStatus::Failed) << c.blocked;
        EXPECT_EQ(OpenDescriptors(), descriptors) << "a file was left open";
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].caption, "File Error");
        EXPECT_TRUE(ui.messages[0].text.starts_with("Cannot create file \""));
        EXPECT_TRUE(ui.messages[0].text.ends_with(c.suffix)) << ui.messages[0].text;
        // One entry in the second round as well: errors of an earlier write do not pile up.
        EXPECT_EQ(writer.Errors(), std::vector<std::string>{ui.messages[0].text});
        EXPECT_TRUE(writer.UnshownErrors().empty()) << "the box has told it";
        EXPECT_FALSE(writer.Dbf().IsOpen());
    }

    // The table cannot be created: its error, without the hint.
    ui.clear();
    // The missing folder would stop all three files, yet the single error names out.dbf, so the
    // table is the first to be created and the write ends there.
    EXPECT_EQ(Write(folder / "missing" / "out.shp"), WriteStatus::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "File Error");
    EXPECT_NE(ui.messages[0].text.find("out.dbf"), std::string::npos);
    EXPECT_FALSE(ui.messages[0].text.ends_with("program."));
}

TEST_F(ShapefileWriter, ReportedErrorsFollowOnErrorShowErrorsToUserAndRaiseErrors) {
    // Without a list the writer is not active; Write puts the list back, and the writer is active
    // again even though the empty file name makes that write fail.
    writer.SetShapeList(nullptr);
    EXPECT_EQ(writer.ExportToFile(), WriteStatus::Failed);
    EXPECT_EQ(writer.Errors(), std::vector<std::string>{"No shape list defined."});
    EXPECT_FALSE(writer.Active());
    EXPECT_TRUE(ui.messages.empty());  // silent with the program's settings

    EXPECT_EQ(Write(""), WriteStatus::Failed);
    EXPECT_EQ(writer.Errors(), std::vector<std::string>{"No export file name given."});
    EXPECT_TRUE(writer.Active());

    // The header cannot be written (a device that takes no bytes): no records follow.
    AddPoints(kThreePoints);
    // Opening /dev/full works and only writing to it fails, so this gets past the creation of the
    // files and reaches the header error.
    fs::create_symlink("/dev/full", folder / "out.shx");
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Failed);
    EXPECT_EQ(writer.Errors(), std::vector<std::string>{"An error occured with the file header."});
    EXPECT_EQ(writer.UnshownErrors(), writer.Errors()) << "recorded only: the caller must tell it";
    EXPECT_TRUE(ui.messages.empty());
    // The table had already been created by then, and it holds no records.
    EXPECT_EQ(Le32(readBytes(folder / "out.dbf"), 4), 0u);
    // Left in place, the table would bring up the replace question in the next write and add a
    // message to those compared. The same goes for the removals further down.
    fs::remove(folder / "out.dbf");

    writer.SetShowErrorsToUser(true);
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Failed);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"An error occured with the file header."});
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(writer.UnshownErrors().empty());
    fs::remove(folder / "out.dbf");

    writer.SetRaiseErrors(true);
    // Raising and showing exclude each other: switching one on clears the other.
    EXPECT_FALSE(writer.ShowErrorsToUser());
    EXPECT_THROW(Write(folder / "out.shp"), FileError);
    EXPECT_FALSE(writer.Dbf().IsOpen());
    fs::remove(folder / "out.dbf");

    // Even a call with false ends raising, as the next check shows.
    writer.SetShowErrorsToUser(false);
    EXPECT_FALSE(writer.RaiseErrors());
    std::vector<std::string> seen;
    writer.OnError = [&](TSVOGISReadWrite&, const std::string& message, std::exception_ptr error, bool& handled) {
        seen.push_back(message);
        EXPECT_TRUE(error != nullptr);
        // Stops the error from being recorded, but the write still returns Failed.
        handled = true;
    };
    EXPECT_EQ(Write(folder / "out.shp"), WriteStatus::Failed);
    EXPECT_EQ(seen, std::vector<std::string>{"An error occured with the file header."});
    EXPECT_TRUE(writer.Errors().empty());  // handled: it goes no further
}

// Files stop growing at a size limit while the table is written: the write is
// reported as failed with the file's name and the system's reason, and no file
// claims more records than it holds whole.
TEST_F(ShapefileWriter, AWriteThatFailsMidwayIsReportedAndNoFileClaimsMoreThanItHolds) {
    AddPoints(kThreePoints);
    AddPoints({{11, 51, "NBNSYS0000000004", "Poa annua"}});
    // 129 bytes of header and 232 per record. The limit is therefore 603 bytes, room for two
    // records and 10 bytes of the third, while the .shp needs only 212 and the .shx 132.
    const std::size_t header = 32 + 3 * 32 + 1, length = 1 + 15 + 16 + 200;
    WriteStatus status;
    {
        // Held in a block of its own so that the limit is lifted before the results are checked
        // and the outside readers run.
        const FileSizeLimit limit(header + 2 * length + 10);  // the .dbf cannot take a third record
        status = Write(folder / "out.shp");
    }

    EXPECT_EQ(status, WriteStatus::Failed);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].caption, "File Error");
    EXPECT_EQ(ui.messages[0].text,
              "Cannot write file \"" + (folder / "out.dbf").string() + "\": " + "the file has reached the largest size allowed for it");
    EXPECT_FALSE(writer.Dbf().IsOpen());

    // The table is cut back to the records that reached it whole.
    const std::string dbf = readBytes(folder / "out.dbf");
    // 594 bytes: the 10 bytes of the third record are cut off and the end mark stands directly
    // after the second.
    EXPECT_EQ(dbf.size(), header + 2 * length + 1);
    EXPECT_EQ(Le32(dbf, 4), 2u);
    EXPECT_EQ(dbf.back(), '\x1A');
    EXPECT_TRUE(DbfreadReads(folder / "out.dbf",
                             "ID:N:15 TLI_KEY:C:16 TAXNAME:C:200\n"
                             "1|NBNSYS0000000001|Bellis perennis\n"
                             "2|NBNSYS0000000002|Quercus robur\n"));
    // The shapefile, small enough for the limit, is whole.
    const std::string shp = readBytes(folder / "out.shp"), shx = readBytes(folder / "out.shx");
    EXPECT_EQ(shp.size(), 100u + 4 * 28);
    // The header counts words, so 106 stands for the 212 bytes.
    EXPECT_EQ(Be32(shp, 24) * 2u, shp.size());
    EXPECT_EQ(shx.size(), 100u + 4 * 8);
    EXPECT_EQ(Be32(shx, 24) * 2u, shx.size());
    const auto dump = RunCommand(std::string(BRINDLE_SHPDUMP) + " -validate " + Quote(folder / "out.shp"));
    EXPECT_EQ(dump.status, 0);
    // The shapefile keeps all four shapes while the table has two records, so after a failed write
    // the files need not match each other.
    EXPECT_NE(dump.output.find("# of Shapes: 4"), std::string::npos) << dump.output;
}
