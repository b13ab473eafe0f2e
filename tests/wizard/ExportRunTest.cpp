// Finish: output target, overwrite rules, run values, the run's orchestration
// with fake steps, outcome messages, cancel and errors.
#include "WizardFixture.h"

#include "wizard/SettingsFile.h"

#include <tuple>

namespace brindle::wizard::testing {
namespace {

using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// Each test drives a wizard through btnFinishClick while FakeSteps stands in for the preparation
// and the writer, and a scripted ui answers the save dialog and the questions. A test calls
// ready(), queues the answers, may set steps.hook to act or look inside a running step, and clicks
// Finish. It then compares steps.calls, the messages and the files under folder / "out". FakeSteps
// writes each file with its own name as content, so a replaced file is told from an earlier one by
// its bytes.
class ExportRunTest : public WizardTest {
protected:
    // A wizard on its Region page with valid options.
    TdlgExportWizard& ready(int format, int mode = 0, int grid = 1) {
        // open() gives the wizard held by the fixture's wizard pointer, so the returned reference
        // dangles once a test calls wizard.reset().
        TdlgExportWizard& w = open();
        fillValidOptions(w, format, mode, grid);
        w.pcWizard.clickTab(TdlgExportWizard::kRegionPage);
        // Messages from opening and filling the dialog are dropped here, so tests can compare
        // ui.texts() and ui.messages with exact lists that begin at Finish.
        ui.clear();
        return w;
    }
    // An empty name gives the folder with a trailing separator: out("") ends in "out/", while
    // folder / "out" ends in "out". The tests use the first form for run options and the second
    // for the text of eOutputDir.
    fs::path out(const std::string& name) const { return folder / "out" / name; }
    std::vector<std::string> expectedSettingsLines() const {
        std::vector<std::string> lines;
        // The lines come from the live wizard at the time of the call, so this has to run before
        // wizard.reset(). A setting becomes one line ending in CR LF, such as
        // "rgOutputFileFormat=8\r\n".
        for (const auto& [key, value] : wizard->CurrentSettings()) lines.push_back(key + "=" + value + "\r\n");
        return lines;
    }
    void expectSettingsCopy(const fs::path& file) const {
        std::string expected;
        for (const std::string& line : expectedSettingsLines()) expected += line;
        // The comparison is byte for byte, so order, line ends and a missing last line count too.
        // The expected text is built after the run, from the fields as the run left them.
        EXPECT_EQ(readBytes(file), expected) << file;
    }
    // The dialog as it was before Finish: nothing run, page control shown.
    void expectUntouched(const TdlgExportWizard& w) const {
        // This holds only if no earlier Finish in the same test got as far as the steps, because
        // calls accumulate until a test clears them.
        EXPECT_TRUE(steps.calls.empty());
        EXPECT_TRUE(w.pcWizard.visible());
        EXPECT_TRUE(w.btnFinish.enabled());
        EXPECT_TRUE(w.btnPrev.enabled());
        EXPECT_EQ(w.modalResult(), ModalResult::None);
        // Stopped means that Finish ended at the save dialog, at a question or at a file that
        // cannot be replaced. A failed check of the options leaves NotRun instead.
        EXPECT_EQ(w.LastOutcome(), RunOutcome::Stopped);
    }
};

TEST_F(ExportRunTest, TheRunValuesFollowTheGridSystem) {
    struct Case {
        int grid;
        const char* gridSystem;
        const char* refSystem;
        int precision;
    };
    // For the first four grids the precision equals the item index and the reference system stays
    // QQQ. Item 4 breaks that pattern: it goes with QYX and precision 3, so neither value can be
    // derived from the index alone.
    const Case cases[] = {{0, "MTB", "QQQ", 0},    {1, "MTBQ", "QQQ", 1},   {2, "MTBQQ", "QQQ", 2},
                          {3, "MTBQQQ", "QQQ", 3}, {4, "MTBQYX", "QYX", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gridSystem);
        // Format 0 is dBase, which writes into a folder, so no save dialog has to be queued here.
        TdlgExportWizard& w = ready(0, 0, c.grid);
        w.btnFinishClick();
        ASSERT_EQ(w.LastOutcome(), RunOutcome::Complete);
        const preparation::GridSystem& grid = w.LastRunOptions()->gridSystem();
        EXPECT_EQ(grid.name, c.gridSystem);
        EXPECT_EQ(grid.refSystem, c.refSystem);
        EXPECT_EQ(grid.precision, c.precision);
        EXPECT_EQ(w.LastRunOptions()->outputFolder, out("").string());
        wizard.reset();
        // The tables of this round would make the next one ask about overwriting, so each grid
        // starts with an empty folder.
        fs::remove_all(folder / "out");
        fs::create_directories(folder / "out");
        steps.calls.clear();
    }
}

TEST_F(ExportRunTest, ACsvExportAsksForTheFileRunsAndWritesTheSettingsCopy) {
    TdlgExportWizard& w = ready(1, 1);
    ui.queueSaveFile(out("Brindle.csv").string());
    // The hook runs inside btnFinishClick, after FakeSteps has recorded the call, so these
    // expectations see the dialog in the middle of the run. Checked after the click, they would
    // say nothing about the running state.
    steps.hook = [&](const std::string& call) {
        if (call != "prepare") return;
        // The running dialog: page control hidden, only Cancel enabled.
        EXPECT_FALSE(w.pcWizard.visible());
        EXPECT_FALSE(w.btnFinish.enabled());
        EXPECT_FALSE(w.btnPrev.enabled());
        EXPECT_FALSE(w.btnNext.enabled());
        EXPECT_TRUE(w.btnCancel.enabled());
        // The result is already Ok when the preparation starts. A cancelled run changes it to
        // Cancel later, while a run that fails with an error leaves it at Ok.
        EXPECT_EQ(w.modalResult(), ModalResult::Ok);
    };
    w.btnFinishClick();

    ASSERT_EQ(ui.saveRequests.size(), 1u);
    const platform::SaveFileRequest& request = ui.saveRequests[0];
    EXPECT_EQ(request.title, "Daten speichern");
    EXPECT_EQ(request.initialFolder, out("").string());
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description, "Komma getrennter Text (csv)");
    EXPECT_EQ(request.filters[0].pattern, "*.csv");
    EXPECT_EQ(request.filterIndex, 0);
    EXPECT_EQ(request.defaultExtension, "csv");
    EXPECT_EQ(request.fileName, "Brindle.csv");
    // The wizard asks about an existing file itself, in the words of the format, so a second
    // question from the save dialog would be one too many.
    EXPECT_FALSE(request.askOverwrite);

    // The exclusions and the squares are asked for only after the writer is done. Mode 1 gives
    // "aggregated" and mode 0 gives "finest".
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write csv aggregated", "left out", "squares"}));
    EXPECT_EQ(w.LastRunOptions()->outputFile, out("Brindle.csv").string());
    EXPECT_EQ(w.eOutputDir.text(), (folder / "out").string());
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Export complete"});
    EXPECT_EQ(w.LastOutcome(), RunOutcome::Complete);
    EXPECT_EQ(w.modalResult(), ModalResult::Ok);
    expectSettingsCopy(out("Brindle.csv.settings.ini"));
    // Nothing of the run stays on the host's connection.
    EXPECT_FALSE(host->connection.tableExists("#interim"));
    // FakeSteps creates both temporary tables in Prepare and never drops them, so their absence
    // shows that the run cleaned up the connection.
    EXPECT_FALSE(host->connection.tableExists("#taxa"));
    // The fixed count keeps expectSettingsCopy meaningful: an empty settings list would match an
    // empty file. Adding or removing a setting means changing this number.
    EXPECT_EQ(expectedSettingsLines().size(), 11u);
    // Closing after OK saves the default file with the same content.
    wizard.reset();
    // Destroying the wizard is what writes the default file, so this comparison only works after
    // the reset.
    EXPECT_EQ(readBytes(settingsFile), readBytes(out("Brindle.csv.settings.ini")));
}

TEST_F(ExportRunTest, ACsvNameWithoutAnExtensionGetsCsvAndTheFolderOfTheFile) {
    fs::create_directories(folder / "elsewhere");
    TdlgExportWizard& w = ready(1);
    ui.queueSaveFile((folder / "elsewhere" / "atlas").string());
    w.btnFinishClick();
    EXPECT_EQ(w.LastRunOptions()->outputFile, (folder / "elsewhere" / "atlas.csv").string());
    // The run's folder carries a trailing "/", while the folder shown in the dialog below does
    // not.
    EXPECT_EQ(w.LastRunOptions()->outputFolder, (folder / "elsewhere").string() + "/");
    EXPECT_EQ(w.eOutputDir.text(), (folder / "elsewhere").string());
    EXPECT_TRUE(fs::exists(folder / "elsewhere" / "atlas.csv.settings.ini"));
}

// The save dialog adds the extension only to a name without one; a name with
// another is refused, as on the command line, before anything is asked or written.
TEST_F(ExportRunTest, ANameWithAnotherExtensionIsRefusedWithTheOneTheFormatWants) {
    // The file exists on purpose: if the extension were checked after the overwrite rules, a
    // question would turn up in ui.texts() and the exact comparison below would fail.
    writeBytes(out("notes.txt"), "my notes");
    const std::pair<int, std::string> formats[] = {{1, "csv"}, {2, "shp"}, {3, "gpkg"}, {4, "geojson"}};
    for (const auto& [format, extension] : formats) {
        TdlgExportWizard& w = ready(format);
        ui.queueSaveFile(out("notes.txt").string());
        try {
            w.btnFinishClick();
            ADD_FAILURE() << extension << ": not refused";
        } catch (const EValidation& refused) {
            const std::string text = refused.what();
            // rfind with position 0 can match only at the very start, so a result of 0 means
            // "begins with". The format's name, which follows this prefix, is left unchecked.
            EXPECT_EQ(text.rfind("The output file " + out("notes.txt").string() + " does not end in ." + extension +
                                     ", as a file of the format ",
                                 0),
                      0u)
                << text;
            EXPECT_NE(text.find("Choose a name ending in ." + extension + "."), std::string::npos) << text;
            // Told once, by the run: the error report leaves it out.
            EXPECT_TRUE(refused.told());
            ASSERT_EQ(ui.texts(), std::vector<std::string>{text}) << extension;
            EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
        }
        // Clearing here keeps the refusal of one format out of the exact message list of the next.
        ui.clear();
        EXPECT_TRUE(steps.calls.empty()) << extension;
        // The folder list also shows that no settings copy and no half-written output was left
        // beside the refused file.
        EXPECT_EQ(filesIn(folder / "out"), std::vector<std::string>{"notes.txt"}) << extension;
    }
    EXPECT_EQ(readBytes(out("notes.txt")), "my notes");
}

TEST_F(ExportRunTest, TheHostsRecordsDatabaseIsNeverAnOutputFileNorTheAddinFolderAnOutputFolder) {
    recordsDatabase = folder / "records.db";
    writeBytes(*recordsDatabase, "records");
    // The chosen name is a link and differs from records.db, so comparing names would not find the
    // match; the check has to see which file the link leads to. The message still shows the name
    // the user chose.
    fs::create_symlink(*recordsDatabase, out("atlas.csv"));
    TdlgExportWizard& w = ready(1);
    ui.queueSaveFile(out("atlas.csv").string());
    try {
        w.btnFinishClick();
        ADD_FAILURE() << "the records database was not refused";
    } catch (const EValidation& refused) {
        EXPECT_EQ(std::string(refused.what()), "The export would write " + out("atlas.csv").string() +
                                                   ", which is the records database " + recordsDatabase->string() +
                                                   ". Choose another output.");
    }
    EXPECT_EQ(readBytes(*recordsDatabase), "records");

    // The output folder is a subfolder of the add-in folder, so the check has to cover what lies
    // below it and not just the folder itself.
    fs::create_directories(folder / "addin" / "atlas");
    // The same wizard is switched to dBase, because that format takes its folder from eOutputDir
    // without a save dialog.
    w.rgOutputFileFormat.click(0);
    w.eOutputDir.setText((folder / "addin" / "atlas").string());
    try {
        w.btnFinishClick();
        ADD_FAILURE() << "the add-in folder was not refused";
    } catch (const EValidation& refused) {
        // The folder was set without a trailing "/", yet the message has one, because it shows the
        // folder in the form the run uses.
        EXPECT_EQ(std::string(refused.what()), "The output folder " + (folder / "addin" / "atlas").string() +
                                                   "/ lies in the add-in folder " + (folder / "addin").string() +
                                                   ", whose files Brindle needs. Choose another folder.");
    }
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_TRUE(fs::is_empty(folder / "addin" / "atlas"));
}

TEST_F(ExportRunTest, CancellingTheSaveDialogOrTheOverwriteQuestionChangesNothing) {
    TdlgExportWizard& w = ready(1);
    // An empty optional stands for a save dialog closed with Cancel.
    ui.queueSaveFile(std::nullopt);
    w.btnFinishClick();
    expectUntouched(w);
    EXPECT_TRUE(ui.messages.empty());

    writeBytes(out("Brindle.csv"), "earlier");
    // This is a second Finish on the same wizard, so it also shows that a stopped Finish leaves
    // the dialog ready for another try.
    ui.queueSaveFile(out("Brindle.csv").string());
    ui.queueAnswer(MessageAnswer::Cancel);
    w.btnFinishClick();
    expectUntouched(w);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "CSV File already exists. Are you sure you want to overwrite it?");
    EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(readBytes(out("Brindle.csv")), "earlier");
    EXPECT_EQ(w.eOutputDir.text(), (folder / "out").string());
}

// Each file format asks about its earlier file by the format's own name.
TEST_F(ExportRunTest, AnExistingFileIsReplacedAfterOkToTheQuestionOfItsFormat) {
    // Format 2 is left out because shape files are a set with questions of their own, which the
    // tests further down cover.
    const std::tuple<int, const char*, const char*> formats[] = {
        {1, "Brindle.csv", "CSV File already exists. Are you sure you want to overwrite it?"},
        {3, "Brindle.gpkg", "GeoPackage File already exists. Are you sure you want to overwrite it?"},
        {4, "Brindle.geojson", "GeoJSON File already exists. Are you sure you want to overwrite it?"},
    };
    for (const auto& [format, name, question] : formats) {
        SCOPED_TRACE(name);
        writeBytes(out(name), "earlier");
        TdlgExportWizard& w = ready(format);
        ui.queueSaveFile(out(name).string());
        ui.queueAnswer(MessageAnswer::Ok);
        w.btnFinishClick();
        // FakeSteps writes the file's name as its content, so equality with the name proves that
        // "earlier" was replaced.
        EXPECT_EQ(readBytes(out(name)), name);
        EXPECT_EQ(ui.texts(), (std::vector<std::string>{question, "Export complete"}));
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::Question);
        EXPECT_EQ(ui.messages[0].buttons, MessageButtons::OkCancel);
        wizard.reset();
    }
}

// The archive is the dialog's last item, after the formats of before; its
// settings keep the row after the command line's SVG maps, so no earlier
// settings file changes its meaning.
TEST_F(ExportRunTest, TheDarwinCoreArchiveIsTheLastItemAndItsSettingsNameItAfterTheSvgMaps) {
    TdlgExportWizard& w = ready(7, 1, 1);
    // The item index and the stored number differ for this format: index 7 is saved as 8, and
    // reading 8 back selects index 7. The checks below follow the number in both directions.
    ASSERT_EQ(w.rgOutputFileFormat.items().size(), 8u);
    EXPECT_EQ(w.rgOutputFileFormat.items().back(), "Darwin Core Archive");
    ui.queueSaveFile(out("Brindle.zip").string());
    w.btnFinishClick();
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    ASSERT_EQ(ui.saveRequests[0].filters.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].filters[0].description, "Darwin Core Archive");
    EXPECT_EQ(ui.saveRequests[0].filters[0].pattern, "*.zip");
    EXPECT_EQ(ui.saveRequests[0].fileName, "Brindle.zip");
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write dwca aggregated", "left out", "squares"}));
    const std::string copy = readBytes(out("Brindle.zip.settings.ini"));
    EXPECT_NE(copy.find("rgOutputFileFormat=8\r\n"), std::string::npos) << copy;

    // Opened again from that file, the dialog shows the archive's item.
    wizard.reset();
    // The copy is written after the reset, because closing the wizard with OK saves this same file
    // and would overwrite it.
    writeBytes(settingsFile, copy);
    EXPECT_EQ(open().rgOutputFileFormat.itemIndex(), 7);
}

TEST_F(ExportRunTest, AShapeIndexWithoutItsMainFileStillAsksAndIsReplacedOnlyWhenTheRunCompletes) {
    // With an index present the whole set counts as an existing shape file, so the question is the
    // general one and the .dbf beside it gets no question of its own.
    writeBytes(out("Brindle.shx"), "old index");
    writeBytes(out("Brindle.dbf"), "old table");
    TdlgExportWizard& w = ready(2, 1, 4);
    ui.queueSaveFile(out("Brindle.shp").string());
    steps.hook = [&](const std::string& call) {
        // FakeSteps records the call before it creates its files, so this looks at the folder
        // after the question was accepted and before the writer has any output. The old files must
        // still be there, since a run that fails or is cancelled has to leave them.
        if (call == "write shp aggregated") {
            EXPECT_EQ(readBytes(out("Brindle.shx")), "old index");
            EXPECT_EQ(readBytes(out("Brindle.dbf")), "old table");
            EXPECT_FALSE(fs::exists(out("Brindle.shp")));
        }
    };
    w.btnFinishClick();
    ASSERT_EQ(ui.saveRequests.size(), 1u);
    EXPECT_EQ(ui.saveRequests[0].filters[0].description, "Esri shp file");
    EXPECT_EQ(ui.saveRequests[0].filters[0].pattern, "*.shp");
    EXPECT_EQ(ui.saveRequests[0].defaultExtension, "shp");
    EXPECT_EQ(ui.saveRequests[0].fileName, "Brindle.shp");
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{"Shape File already exists. Are you sure you want to overwrite it?",
                                                    "Export complete"}));
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write shp aggregated", "left out", "squares"}));
    EXPECT_EQ(readBytes(out("Brindle.shx")), "Brindle.shx");
    EXPECT_EQ(readBytes(out("Brindle.dbf")), "Brindle.dbf");
    expectSettingsCopy(out("Brindle.shp.settings.ini"));
    // The exact list shows that the five files of the set and the settings copy are in place and
    // that nothing temporary remains.
    EXPECT_EQ(filesIn(folder / "out"),
              (std::vector<std::string>{"Brindle.cpg", "Brindle.dbf", "Brindle.prj", "Brindle.shp",
                                        "Brindle.shp.settings.ini", "Brindle.shx"}));
}

TEST_F(ExportRunTest, ALoneDbfBesideANewShapeNameIsReplacedOnlyAfterTheWritersOwnQuestion) {
    // Neither Brindle.shp nor Brindle.shx exists, so the table may belong to something else. That
    // is why it gets a warning of its own instead of the usual shape file question.
    writeBytes(out("Brindle.dbf"), "somebody's table");
    const std::string question =
        "Database name Brindle.dbf allready exists.  Do you want to replace it with this new shape file database?";
    TdlgExportWizard& w = ready(2);
    ui.queueSaveFile(out("Brindle.shp").string());
    ui.queueAnswer(MessageAnswer::Cancel);
    w.btnFinishClick();
    expectUntouched(w);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, question);
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(readBytes(out("Brindle.dbf")), "somebody's table");

    // The second attempt starts with an empty message list, so the exact comparison below covers
    // that attempt alone.
    ui.clear();
    ui.queueSaveFile(out("Brindle.shp").string());
    ui.queueAnswer(MessageAnswer::Ok);
    w.btnFinishClick();
    EXPECT_EQ(ui.texts(), (std::vector<std::string>{question, "Export complete"}));
    EXPECT_EQ(readBytes(out("Brindle.dbf")), "Brindle.dbf");
}

TEST_F(ExportRunTest, ShapeFilesThatCannotBeDeletedStopWithTheirMessages) {
    // The main file is kept: the first message.
    writeBytes(out("A.shp"), "old");
    // On POSIX, deleting a file needs write permission on its folder, not on the file. The refusal
    // expected here therefore has to come from the program looking at the file itself.
    fs::permissions(out("A.shp"), fs::perms::owner_read);
    // Only the attribute table is kept: the second message, and nothing is replaced.
    writeBytes(out("B.shp"), "old");
    writeBytes(out("B.dbf"), "old");
    fs::permissions(out("B.dbf"), fs::perms::owner_read);

    TdlgExportWizard& w = ready(2);
    ui.queueSaveFile(out("A.shp").string());
    w.btnFinishClick();
    expectUntouched(w);
    // Only the last message is compared, because the question about the existing file comes before
    // it.
    EXPECT_EQ(ui.texts().back(),
              "The existing files cannot be deleted at this point in time, either because they are already open or "
              "you don't have permission.");
    EXPECT_TRUE(fs::exists(out("A.shp")));

    ui.clear();
    ui.queueSaveFile(out("B.shp").string());
    w.btnFinishClick();
    expectUntouched(w);
    EXPECT_EQ(ui.texts().back(),
              "The existing Shape dBase database file cannot be deleted at this point in time, either because it is "
              "already open or you don't have permission.");
    // B.shp could be replaced but must survive, so the whole set has to be examined before any
    // part of it is touched.
    EXPECT_EQ(readBytes(out("B.shp")), "old");
    EXPECT_TRUE(fs::exists(out("B.dbf")));
}

TEST_F(ExportRunTest, AReadOnlyDataDbfShowsTheDeletionMessageAndRunsNothing) {
    writeBytes(out("DATA.DBF"), "old");
    writeBytes(out("TAXA.DBF"), "old");
    // Only DATA.DBF is read-only; one table that cannot be replaced is enough to stop the run for
    // both.
    fs::permissions(out("DATA.DBF"), fs::perms::owner_read | fs::perms::group_read);
    TdlgExportWizard& w = ready(0);
    w.btnFinishClick();
    expectUntouched(w);
    EXPECT_TRUE(ui.saveRequests.empty());
    // The order matters: the user agrees to overwrite first and only then learns that the files
    // cannot be deleted.
    EXPECT_EQ(ui.texts(),
              (std::vector<std::string>{
                  "The destination folder already contains exported atlas data. Are you sure you want to overwrite it?",
                  "The existing files cannot be deleted at this point in time, either because they are already open "
                  "or you don't have permission."}));
    EXPECT_TRUE(fs::exists(out("DATA.DBF")));
}

TEST_F(ExportRunTest, ADbaseRunWritesBothTablesThenTheCopyThenDropsInterim) {
    writeBytes(out("TAXA.DBF"), "old");
    TdlgExportWizard& w = ready(0, 1);
    w.eOutputDir.setText((folder / "out").string() + "/");
    steps.hook = [&](const std::string& call) {
        // The settings copy must not exist yet when the writer starts; it appears only once the
        // output is complete.
        if (call == "write dbf aggregated") {
            EXPECT_FALSE(fs::exists(out("settings.ini")));
        }
    };
    w.btnFinishClick();
    EXPECT_TRUE(ui.saveRequests.empty());
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write dbf aggregated", "left out", "squares"}));
    EXPECT_FALSE(host->connection.tableExists("#interim"));
    EXPECT_FALSE(host->connection.tableExists("#taxa"));
    EXPECT_EQ(w.LastRunOptions()->outputFolder, out("").string());
    EXPECT_EQ(w.eOutputDir.text(), out("").string());  // the dBase folder stays as typed
    EXPECT_EQ(readBytes(out("TAXA.DBF")), "TAXA.DBF");
    // A dBase run names its copy plain settings.ini in the output folder, while the single-file
    // formats put the output file's name in front.
    expectSettingsCopy(out("settings.ini"));
    EXPECT_EQ(ui.texts().back(), "Export complete");
}

TEST_F(ExportRunTest, WarningsAreListedOnceEachInAlphabeticalOrderAfterExportComplete) {
    TdlgExportWizard& w = ready(0);
    steps.hook = [&](const std::string& call) {
        if (call != "prepare") return;
        // Prepare sets steps.context before it records the call, so the hook can already use it
        // here. The four warnings are two texts in different letter case, and the spelling added
        // first is the one kept: "zone 33" stays lower case and "Bad reference ABC" keeps its
        // capitals.
        steps.context->addRunWarning("zone 33 outside the grid");
        steps.context->addRunWarning("Bad reference ABC");
        steps.context->addRunWarning("bad reference abc");
        steps.context->addRunWarning("Zone 33 outside the grid");
    };
    w.btnFinishClick();
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Export complete");
    EXPECT_EQ(ui.messages[1].text, "Bad reference ABC\nzone 33 outside the grid");
    EXPECT_EQ(ui.messages[1].icon, MessageIcon::None);
}

TEST_F(ExportRunTest, ARunThatWritesNoRowSaysSoAsAWarning) {
    struct Case {
        preparation::ExclusionReport leftOut;
        const char* warning;
    };
    // Written rows are the reported occurrences less those left out. The first case has 2 reported
    // and 2 left out, so 0 remain; the second has 0 reported from the start and needs another
    // explanation.
    const Case cases[] = {
        {preparation::ExclusionReport(2, {{"A", preparation::ExclusionCause::OutsideRegion},
                                          {"B", preparation::ExclusionCause::NoCoordinates}}),
         "No row was written: all 2 occurrences of the report were left out."},
        {preparation::ExclusionReport(0, {}), "The report holds no taxon occurrences, so the files hold no rows."},
    };
    for (const Case& c : cases) {
        TdlgExportWizard& w = ready(0);
        ui.defaultAnswer = MessageAnswer::Ok;  // the second case replaces the first one's tables
        steps.leftOut = c.leftOut;
        w.btnFinishClick();
        ASSERT_GE(ui.messages.size(), 2u);
        // The messages are counted from the end because the second case has an overwrite question
        // in front of them.
        EXPECT_EQ(ui.messages[ui.messages.size() - 2].text, "Export complete");
        EXPECT_EQ(ui.messages.back().text, c.warning);
        EXPECT_EQ(ui.messages.back().icon, MessageIcon::Warning);
        // A run without rows still counts as complete; the warning is its only sign.
        EXPECT_EQ(w.LastOutcome(), RunOutcome::Complete);
        ASSERT_TRUE(w.LastExclusions());
        EXPECT_EQ(w.LastExclusions()->reported(), c.leftOut.reported());
    }
}

TEST_F(ExportRunTest, CancelDuringTheRunFinishesTheStepsKeepsTheEarlierOutputAndReportsCancelled) {
    writeBytes(out("DATA.DBF"), "earlier data");
    writeBytes(out("TAXA.DBF"), "earlier taxa");
    ui.defaultAnswer = MessageAnswer::Ok;
    TdlgExportWizard& w = ready(0);
    steps.hook = [&](const std::string& call) {
        if (call != "prepare") return;
        steps.context->addRunWarning("a warning");
        // Cancel is seen at the next message pump, as a click during the run.
        ui.onPump = [&](int) { w.btnCancelClick(); };
    };
    // Setting the pump handler only after "prepare" fixes the moment of the Cancel.
    // FakeSteps::Write then sets the caption, which pumps and presses Cancel, and after that it
    // still records its call and writes its files. The run stops before it asks for the exclusions
    // and the squares.
    w.btnFinishClick();
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write dbf finest"}));
    EXPECT_FALSE(host->connection.tableExists("#interim"));
    EXPECT_TRUE(w.CancelRequested());
    EXPECT_EQ(ui.texts().back(), "Export was cancelled");
    EXPECT_EQ(w.LastOutcome(), RunOutcome::Cancelled);
    EXPECT_EQ(w.modalResult(), ModalResult::Cancel);
    // Nothing of the cancelled run is put in place, and nothing of it stays behind.
    EXPECT_EQ(readBytes(out("DATA.DBF")), "earlier data");
    EXPECT_EQ(readBytes(out("TAXA.DBF")), "earlier taxa");
    // The fake writer did create both tables after the Cancel, so this list shows that they were
    // written elsewhere and removed instead of being moved over the earlier ones.
    EXPECT_EQ(filesIn(folder / "out"), (std::vector<std::string>{"DATA.DBF", "TAXA.DBF"}));
    wizard.reset();
    EXPECT_FALSE(fs::exists(settingsFile));  // a cancelled dialog saves no defaults
}

TEST_F(ExportRunTest, AnErrorInTheDbaseWriterDropsInterimAndPassesOn) {
    TdlgExportWizard& w = ready(0);
    steps.hook = [](const std::string& call) {
        // The exception leaves through the step itself, before FakeSteps writes a file, as a real
        // writer's failure would.
        if (call == "write dbf finest") throw std::runtime_error("disk full");
    };
    EXPECT_THROW(
        {
            try {
                // The inner try checks the text and throws again, so that EXPECT_THROW can check
                // the type of the same exception.
                w.btnFinishClick();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "disk full");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(steps.calls, (std::vector<std::string>{"prepare", "write dbf finest"}));
    EXPECT_FALSE(host->connection.tableExists("#interim"));
    EXPECT_FALSE(host->connection.tableExists("#taxa"));
    EXPECT_TRUE(filesIn(folder / "out").empty()) << "a failed run leaves no file behind";
    // The run shows the error once and still passes the exception on to the caller.
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"disk full"});
    EXPECT_EQ(w.modalResult(), ModalResult::Ok);
    wizard.reset();
    EXPECT_TRUE(fs::exists(settingsFile));  // closed with OK: the defaults are saved
}

TEST_F(ExportRunTest, AnErrorInTheCsvWriterPassesOnWithoutASettingsCopy) {
    TdlgExportWizard& w = ready(1);
    ui.queueSaveFile(out("Brindle.csv").string());
    steps.hook = [](const std::string& call) {
        if (call == "write csv finest") throw std::runtime_error("cannot write");
    };
    EXPECT_THROW(w.btnFinishClick(), std::runtime_error);
    // The copy describes a finished output, so a failed writer must leave none.
    EXPECT_FALSE(fs::exists(out("Brindle.csv.settings.ini")));
    EXPECT_FALSE(host->connection.tableExists("#interim"));
    EXPECT_FALSE(host->connection.tableExists("#taxa"));
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"cannot write"});
}

TEST_F(ExportRunTest, AFailedCheckOnFinishGoesToTheErrorReportNotTheWizardBox) {
    TdlgExportWizard& w = ready(0);
    // The text has the length of a sheet number but holds a letter, so it fits neither form the
    // message describes.
    w.mmMTBsToInclude.setText("12a4");
    try {
        w.btnFinishClick();
        FAIL() << "no check failed";
    } catch (const EValidation& failed) {
        // A failed check is thrown without a message of its own, so the single message counted
        // below comes from this report. An error the run has already shown is marked as told and
        // would be left out here.
        w.ShowErrorReport(failed);
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Region MTB Squares are not specified in a valid format: '12a4' is neither an MTB sheet (four digits, such "
              "as 3920) nor a block of sheets (such as 3920-4122)");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(steps.calls.empty());
    EXPECT_EQ(w.LastOutcome(), RunOutcome::NotRun);
    EXPECT_TRUE(w.pcWizard.visible());
}

TEST_F(ExportRunTest, TheNonCompatibleGridsCheckRunsOnFinishOnlyInAggregatedMode) {
    TdlgExportWizard& w = ready(0, 0);
    // Index -1 means that no conversion is chosen. At the finest resolution the run completes all
    // the same, so the check must not apply in mode 0.
    w.rgNonGermanGridConversion.setItemIndex(-1);
    w.btnFinishClick();
    EXPECT_EQ(w.LastOutcome(), RunOutcome::Complete);
    wizard.reset();
    steps.calls.clear();
    fs::remove_all(folder / "out");
    fs::create_directories(folder / "out");

    // A new name is used because w refers to the wizard destroyed above.
    TdlgExportWizard& aggregated = ready(0, 1);
    aggregated.rgNonGermanGridConversion.setItemIndex(-1);
    // The setting is the same and only the mode differs, so the exception comes from the check
    // that aggregated mode adds.
    EXPECT_THROW(aggregated.btnFinishClick(), EValidation);
}

}  // namespace
}  // namespace brindle::wizard::testing
