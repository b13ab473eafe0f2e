// The export job without a face: where its exclusion list may go, how its
// overwrite policy answers, what it gives back, and that nothing of a run
// stays on the host's connection, whatever the end.
#include "db/SqliteConnection.h"
#include "platform/Registry.h"
#include "run/ExportJob.h"
#include "run/Validation.h"
#include "support/FakeSteps.h"
#include "support/RecordingSink.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace brindle::run {
namespace {

namespace fs = std::filesystem;
using brindle_test::readBytes;
using brindle_test::RecordingSink;
using brindle_test::writeBytes;
using preparation::OutputFormat;

// Runs the export job on a scratch folder and an in-memory database, with fake steps in place of
// the real ones, so that the job's own checks, questions and publishing are what is tested. A test
// sets the mode, the steps and the files already there, calls run(), and compares the result, the
// sink and the bytes on disk. Sink and steps last over several runs of one test, so what an
// earlier run left in them has to be cleared first.
class ExportJobTest : public ::testing::Test {
protected:
    // The records file and the script get known bytes, so that a test can read them back and see
    // whether a refused run touched them.
    ExportJobTest() {
        connection.execute("CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))");
        fs::create_directories(out());
        fs::create_directories(addin());
        writeBytes(records(), "the records");
        writeBytes(addin() / "Brindle" / "processing1.sql", "-- a script");
    }

    // Without a name the path ends in a separator, because appending an empty path adds one; the
    // DBF case hands this folder itself to the job as its output.
    fs::path out(const std::string& name = {}) const { return folder.path() / "out" / name; }
    fs::path addin() const { return folder.path() / "addin"; }
    fs::path records() const { return folder.path() / "records.db"; }

    // The policy is Keep unless the caller says otherwise, so a test that runs over existing files
    // has to pass Replace. The output mode comes from the member, which is set before the call.
    ExportResult run(OutputFormat format, const fs::path& output, std::optional<fs::path> excluded = std::nullopt,
                     OverwritePolicy overwrite = OverwritePolicy::Keep) {
        ExportRequest request;
        request.options.format = format;
        request.options.mode = mode;
        request.target = {output, std::move(excluded)};
        request.settingsCopy = "the settings\r\n";
        request.overwrite = overwrite;
        const ExportHost host{connection, preparation::ReportKind::TaxonOccurrenceKey, addin(), registry, records()};
        ExportJob job(host, std::move(request), sink);
        job.useSteps(steps);
        return job.run();
    }

    brindle_test::ScratchFolder folder;
    // The owner has to be declared before the reference below, since members are built in order
    // and the reference binds to what the owner holds.
    std::unique_ptr<db::SqliteConnection> connectionOwner = db::SqliteConnection::openInMemory();
    db::Connection& connection = *connectionOwner;
    platform::Registry registry;
    preparation::OutputMode mode = preparation::OutputMode::Finest;
    RecordingSink sink;
    brindle_test::FakeSteps steps;
};

TEST_F(ExportJobTest, AnExclusionListWhereTheRunMustNotWriteIsRefusedBeforeAnythingRuns) {
    writeBytes(out("atlas.csv"), "earlier");
    fs::create_symlink(records(), folder.path() / "link.db");
    // A hard link shares no part of its name with the records database and resolves to no other
    // path, so only a comparison of the files themselves can find it out.
    fs::create_hard_link(records(), folder.path() / "hard.db");
    struct Case {
        const char* name;
        fs::path list;
        const char* says;
    };
    // The settings copy is named by adding .settings.ini to the whole output name, and
    // ../out/./atlas.csv leaves the folder and comes back to it, so both lists would land on files
    // the export writes itself.
    const Case cases[] = {
        {"the records database", records(), "which is the records database"},
        {"a link to it", folder.path() / "link.db", "which is the records database"},
        {"a hard link to it", folder.path() / "hard.db", "which is the records database"},
        {"the output file", out("atlas.csv"), "a file of the export's own output"},
        {"the settings copy", out("atlas.csv.settings.ini"), "a file of the export's own output"},
        {"the output by another spelling", out("../out/./atlas.csv"), "a file of the export's own output"},
        {"a processing script", addin() / "Brindle" / "processing1.sql", "in the add-in folder"},
        {"a folder that does not exist", folder.path() / "missing" / "left out.csv", "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of texts below has to hold this case's refusal alone, so that a message left
        // out or told twice shows.
        sink.record.clear();
        try {
            // With Replace the existing atlas.csv is no reason to stop, so a refusal can come only
            // from the place of the list.
            run(OutputFormat::Csv, out("atlas.csv"), c.list, OverwritePolicy::Replace);
            ADD_FAILURE() << "not refused";
        } catch (const EValidation& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.says), std::string::npos) << refused.what();
            EXPECT_EQ(refused.step(), platform::RunStep::Options);
            EXPECT_TRUE(refused.told());
            EXPECT_EQ(sink.record.texts(), std::vector<std::string>{refused.what()});
        }
    }
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(sink.starts, 0);
    EXPECT_EQ(readBytes(records()), "the records");
    EXPECT_EQ(readBytes(out("atlas.csv")), "earlier");
    EXPECT_EQ(readBytes(addin() / "Brindle" / "processing1.sql"), "-- a script");
    EXPECT_FALSE(fs::exists(folder.path() / "missing"));
}

// A line break would make the list of written files on standard output lie; a
// name the folder cannot hold once failed only after the whole export.
TEST_F(ExportJobTest, AnOutputNameTheFolderCannotHoldIsRefusedBeforeAnythingRuns) {
    struct Case {
        fs::path output;
        std::optional<fs::path> list;
        std::string says;
    };
    const std::string longest(251, 'a');  // with ".csv" the 255 bytes a name may have
    // The settings copy adds 13 bytes to the output's name. Cutting 12 of the 251 letters leaves
    // 239, with .csv 243 and with .settings.ini 256, one too many; hence the 242 the message
    // offers. The last two cases are too long in themselves: 252 letters and .csv make 256. In the
    // first, the message shows the line break as a backslash and an n.
    const Case cases[] = {
        {out("a\nb.csv"), std::nullopt, "The name " + out("a\\nb.csv").string() + " holds a line break"},
        {out("atlas.csv"), out("left\rout.csv"), "holds a line break"},
        {out(longest.substr(12) + ".csv"), std::nullopt,
         "would have a name of 256 bytes, more than the 255 a file name may have there. Choose an output name of at "
         "most 242 bytes."},
        {out(longest + "a.csv"), std::nullopt, "has 256 bytes, more than the 255"},
        {out("atlas.csv"), out(longest + "a.csv"), "has 256 bytes, more than the 255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.string());
        try {
            run(OutputFormat::Csv, c.output, c.list, OverwritePolicy::Replace);
            ADD_FAILURE() << "not refused";
        } catch (const EValidation& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.says), std::string::npos) << refused.what();
            EXPECT_EQ(refused.step(), platform::RunStep::Options);
        }
    }
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(sink.starts, 0);
    EXPECT_TRUE(fs::is_empty(out()));
    // The longest name whose settings copy fits is written.
    const fs::path fits = out(longest.substr(13) + ".csv");
    // 238 letters and .csv make 242 bytes, and the settings copy's name then has exactly 255. The
    // folder is empty, so Keep has nothing to ask.
    EXPECT_EQ(run(OutputFormat::Csv, fits).outcome, ExportOutcome::Complete);
    EXPECT_TRUE(fs::exists(fits.string() + ".settings.ini"));
}

// Putting the files in place renames them over what stands there: once, with
// overwriting allowed, over a named pipe, a folder or (as root) a device.
TEST_F(ExportJobTest, AnOutputNameThatIsNoFileIsRefusedAndLeftAsItIs) {
    ASSERT_EQ(mkfifo(out("pipe.csv").c_str(), 0600), 0);
    // Here folder.csv itself is free and only the name of its settings copy is taken, so the job
    // has to check each file it will put in place and not just the output.
    fs::create_directories(out("folder.csv.settings.ini"));
    fs::create_directories(out("lists"));
    struct Case {
        fs::path output;
        std::optional<fs::path> list;
        std::string says;
    };
    const Case cases[] = {
        {out("pipe.csv"), std::nullopt, "The output " + out("pipe.csv").string() + " is a named pipe (FIFO), not a file"},
        {out("folder.csv"), std::nullopt, "folder.csv.settings.ini is a folder, not a file"},
        {out("atlas.csv"), out("pipe.csv"), "is a named pipe (FIFO), not a file"},
        {out("atlas.csv"), out("lists"), "lists is a folder, not a file; an export replaces only files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            run(OutputFormat::Csv, c.output, c.list, OverwritePolicy::Replace);
            ADD_FAILURE() << "not refused";
        } catch (const EValidation& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.says), std::string::npos) << refused.what();
        }
    }
    EXPECT_TRUE(steps.calls.empty());
    // Checked by type, as a rename over the pipe would succeed and leave a plain file under its
    // name.
    EXPECT_TRUE(fs::is_fifo(out("pipe.csv")));
    EXPECT_TRUE(fs::is_directory(out("folder.csv.settings.ini")));
}

TEST_F(ExportJobTest, TheExclusionListIsPublishedWithTheOutputInItsOwnFolderToo) {
    // The fake report says that 3 occurrences were reported and lists 1 as left out, which leaves
    // the 2 written that are expected below.
    steps.leftOutList = {{"NBNSYS0000000007", preparation::ExclusionCause::NoCoordinates}};
    steps.leftOut = preparation::ExclusionReport(3, steps.leftOutList);
    fs::create_directories(folder.path() / "lists");
    // The second round finds the output of the first in place, hence Replace, and has to publish
    // into two folders in one run.
    for (const fs::path& list : {out("left out.csv"), folder.path() / "lists" / "left out.csv"}) {
        SCOPED_TRACE(list);
        const ExportResult result = run(OutputFormat::Csv, out("atlas.csv"), list, OverwritePolicy::Replace);
        ASSERT_EQ(result.outcome, ExportOutcome::Complete);
        // The order counts as well: the format's files first, then the settings copy, and the list
        // last.
        EXPECT_EQ(result.published,
                  (std::vector<fs::path>{out("atlas.csv"), out("atlas.csvt"), out("atlas.csv.settings.ini"), list}));
        const std::string bytes = readBytes(list);
        EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), "Taxon_Occurrence_Key,Step,Reason");
        EXPECT_NE(bytes.find("NBNSYS0000000007,"), std::string::npos) << bytes;
        EXPECT_EQ(result.exclusions.reported(), 3);
        EXPECT_EQ(result.exclusions.written(), 2);
    }
    // No staging folder is left behind in either folder.
    for (const fs::path& in : {out(), folder.path() / "lists"})
        for (const auto& entry : fs::directory_iterator(in))
            EXPECT_NE(entry.path().filename().string().rfind(".brindle", 0), 0u) << entry.path();
}

TEST_F(ExportJobTest, TheOverwritePolicyAnswersTheOverwriteQuestionsAndNoOther) {
    writeBytes(out("atlas.gpkg"), "earlier");
    writeBytes(out("left out.csv"), "earlier list");

    // Keep: the format's own question, shown answered, and nothing runs.
    ExportResult result = run(OutputFormat::GeoPackage, out("atlas.gpkg"), out("left out.csv"), OverwritePolicy::Keep);
    EXPECT_EQ(result.outcome, ExportOutcome::Stopped);
    // The output's question comes first and Cancel ends the run there, so the list's question is
    // not asked though that file exists too.
    EXPECT_EQ(sink.answers,
              std::vector<std::string>{"GeoPackage File already exists. Are you sure you want to overwrite it? -> Cancel"});
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(readBytes(out("atlas.gpkg")), "earlier");

    // Replace: both the output's and the list's questions, shown answered.
    sink.answers.clear();
    result = run(OutputFormat::GeoPackage, out("atlas.gpkg"), out("left out.csv"), OverwritePolicy::Replace);
    EXPECT_EQ(result.outcome, ExportOutcome::Complete);
    EXPECT_EQ(sink.answers,
              (std::vector<std::string>{
                  "GeoPackage File already exists. Are you sure you want to overwrite it? -> OK",
                  "The file " + out("left out.csv").string() + " already exists. Are you sure you want to overwrite it? -> OK"}));
    // The fake steps write a file's name as its content, so the bytes show that the old file was
    // replaced.
    EXPECT_EQ(readBytes(out("atlas.gpkg")), "atlas.gpkg");

    // Ask: the sink asks, with the question's kind; a question of a step goes
    // to the sink whatever the policy.
    sink.answers.clear();
    sink.record.clear();
    // The hook runs inside the Prepare step, so the question goes through the feedback that the
    // job gives its steps, the way on which the policy must not answer it.
    steps.hook = [this](const std::string& call) {
        if (call == "prepare") steps.context->feedback().ask({"Go on without the table?", "Brindle"});
    };
    result = run(OutputFormat::GeoPackage, out("atlas.gpkg"), std::nullopt, OverwritePolicy::Replace);
    EXPECT_EQ(result.outcome, ExportOutcome::Complete);
    ASSERT_FALSE(sink.record.messages.empty());
    EXPECT_EQ(sink.record.messages[0].text, "Go on without the table?");
    EXPECT_TRUE(sink.record.messages[0].question);
    EXPECT_EQ(sink.record.messages[0].kind, platform::QuestionKind::Other);
    // The two ways stay apart: the policy's answer is noted in answers, the step's question in the
    // record.
    EXPECT_EQ(sink.answers.size(), 1u);  // the output's question, by the policy
}

TEST_F(ExportJobTest, NothingOfARunStaysOnTheConnectionWhateverTheEnd) {
    struct Case {
        const char* name;
        OutputFormat format;
        const char* output;
        std::function<void(brindle_test::FakeSteps&, RecordingSink&)> arrange;
        ExportOutcome outcome;  // Stopped stands for a failure here
    };
    const Case cases[] = {
        {"dbf complete", OutputFormat::Dbf, "", {}, ExportOutcome::Complete},
        {"csv complete", OutputFormat::Csv, "atlas.csv", {}, ExportOutcome::Complete},
        {"shp cancelled", OutputFormat::Shapefile, "atlas.shp",
         [](brindle_test::FakeSteps& steps, RecordingSink& sink) {
             // The hook is kept after arrange has returned, so it may hold only references to
             // things that last as long as the fixture, such as the sink.
             steps.hook = [&sink](const std::string& call) {
                 if (call == "prepare") sink.record.requestCancel();
             };
         },
         ExportOutcome::Cancelled},
        {"geojson failed", OutputFormat::GeoJson, "atlas.geojson",
         [](brindle_test::FakeSteps& steps, RecordingSink&) {
             // A plain runtime_error, thrown in any call whose name begins with write; the job has
             // to turn it into a platform::Error that carries the Writing step.
             steps.hook = [](const std::string& call) {
                 if (call.rfind("write", 0) == 0) throw std::runtime_error("disk full");
             };
         },
         ExportOutcome::Stopped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without fresh steps the hook of the case before could still act, and front() below would
        // show the first case's call.
        steps = brindle_test::FakeSteps();
        // A new record also drops the cancel that the Shapefile case requested, which would
        // otherwise reach into the GeoJSON run.
        sink.record = platform::RecordingFeedback();
        if (c.arrange) c.arrange(steps, sink);
        const fs::path output = *c.output == '\0' ? out() : out(c.output);
        if (c.outcome == ExportOutcome::Stopped) {
            try {
                run(c.format, output, std::nullopt, OverwritePolicy::Replace);
                ADD_FAILURE() << "the run did not fail";
            } catch (const platform::Error& failed) {
                EXPECT_STREQ(failed.what(), "disk full");
                EXPECT_EQ(failed.step(), platform::RunStep::Writing);
                EXPECT_TRUE(failed.told());
            }
        } else {
            EXPECT_EQ(run(c.format, output, std::nullopt, OverwritePolicy::Replace).outcome, c.outcome);
        }
        EXPECT_EQ(steps.calls.front(), "prepare");
        EXPECT_FALSE(connection.tableExists("#interim"));
        EXPECT_FALSE(connection.tableExists("#taxa"));
    }
}

TEST_F(ExportJobTest, ACompleteRunGivesBackItsFilesWarningsAndInAggregatedModeItsSquares) {
    mode = preparation::OutputMode::Aggregated;
    steps.squares = 42;
    steps.hook = [this](const std::string& call) {
        if (call != "prepare") return;
        // Three warnings go in and two come out: the last differs from the second only in case and
        // is dropped, the first spelling is kept, and the result is sorted, so Bad reference
        // stands before zone although it was added later.
        steps.context->addRunWarning("zone 33 outside the grid");
        steps.context->addRunWarning("Bad reference ABC");
        steps.context->addRunWarning("bad reference abc");
    };
    const ExportResult result = run(OutputFormat::Shapefile, out("atlas.shp"));
    ASSERT_EQ(result.outcome, ExportOutcome::Complete);
    EXPECT_EQ(result.squares, 42);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{"Bad reference ABC", "zone 33 outside the grid"}));
    std::vector<std::string> names;
    for (const fs::path& file : result.published) names.push_back(file.filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"atlas.shp", "atlas.shx", "atlas.dbf", "atlas.prj", "atlas.cpg",
                                               "atlas.shp.settings.ini"}));
    EXPECT_EQ(readBytes(out("atlas.shp.settings.ini")), "the settings\r\n");
    EXPECT_EQ(sink.starts, 1);
    // The warnings are told once, together, after the outcome.
    EXPECT_EQ(sink.record.texts(),
              (std::vector<std::string>{"Export complete", "Bad reference ABC\nzone 33 outside the grid"}));
}

}  // namespace
}  // namespace brindle::run
