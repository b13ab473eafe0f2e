// The wizard's form, construction, navigation, handlers and page checks, headless.
#include "WizardFixture.h"

#include "platform/Folders.h"
#include "platform/Regional.h"
#include "preparation/RunOptions.h"
#include "run/Validation.h"

namespace brindle::wizard::testing {
namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

// With no settings file present, the controls keep the state the form starts with. Two radio
// groups start at -1, meaning no choice: the output mode and the grid system. These are the two
// selections a user still has to make before the pages pass their checks, so a default creeping in
// here would silently skip a question.
TEST_F(WizardTest, ANewWizardWithoutSettingsShowsTheFormsInitialStateOnPageOne) {
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.caption(), "Brindle");
    EXPECT_EQ(w.rgOutputMode.itemIndex(), -1);
    EXPECT_EQ(w.rgSynonymHandling.itemIndex(), 0);
    EXPECT_EQ(w.rgOutputFileFormat.itemIndex(), 0);
    EXPECT_EQ(w.rgGridSystem.itemIndex(), -1);
    EXPECT_EQ(w.rgNonGermanGridConversion.itemIndex(), 1);
    EXPECT_EQ(w.rgResolveConflicts.itemIndex(), 0);
    EXPECT_TRUE(w.rgGermanGridConversions.items().empty());
    // The conversion radio group and the box gbGermanGridConversions take turns: with no grid
    // system chosen the group is empty and hidden, and the box shows in its place.
    EXPECT_FALSE(w.rgGermanGridConversions.visible());
    EXPECT_TRUE(w.gbGermanGridConversions.visible());
    EXPECT_FALSE(w.chkDiscardQYX.checked());
    EXPECT_FALSE(w.chkDiscardQQQ.checked());
    EXPECT_FALSE(w.lblOutputFinestInstruct.visible());
    // The aggregated instruction is visible although no mode is selected yet. The labels change
    // only once a mode is picked, so the form's own starting visibility shows through here.
    EXPECT_TRUE(w.lblOutputAggregatedInstruct.visible());
    EXPECT_FALSE(w.tsNonCompatibleGrids.tabVisible());
    EXPECT_EQ(w.eOutputDir.text(), platform::documentsFolder().string());
    EXPECT_TRUE(w.mmMTBsToInclude.lines().empty());

    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kOutputPage);
    EXPECT_TRUE(w.btnNext.enabled());
    EXPECT_FALSE(w.btnPrev.enabled());
    EXPECT_FALSE(w.btnFinish.visible());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(w.AddinPath(), folder / "addin");
}

// The report kind comes from probing the columns of the fake host's report table, so each kind
// needs its own host and its own wizard.
TEST_F(WizardTest, TheReportProbeFindsTheReportKindByItsKeyColumns) {
    EXPECT_EQ(open(ReportTable::OccurrenceKeyAndType).ReportKind(), preparation::ReportKind::OccurrenceKeyAndType);
    // The fixture owns the wizard, so the first one is destroyed before the second opens. A
    // reference returned by the earlier open() is dangling from here on.
    wizard.reset();
    EXPECT_EQ(open(ReportTable::TaxonOccurrenceKey).ReportKind(), preparation::ReportKind::TaxonOccurrenceKey);
}

// A report without keys is an expected outcome: Create shows a message and returns a null pointer
// instead of throwing, so a caller has to test the result before using it.
TEST_F(WizardTest, AReportWithoutOccurrenceKeysIsRefusedWithItsMessageAndTheSettingsAreSaved) {
    host = std::make_unique<FakeHost>(ReportTable::NoKeys);
    EXPECT_EQ(TdlgExportWizard::Create(environment()), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The Brindle is only available for reports that include a taxon occurrence key in the data");
    EXPECT_EQ(ui.messages[0].caption, "Brindle");
    EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
    // A construction that ended at the probe leaves no result: its destruction saves.
    EXPECT_TRUE(fs::exists(settingsFile));
}

// Unlike the missing key columns, a host that cannot create its settings object is an error. The
// exception leaves Create unchanged in type, and no message box appears, so reporting it is up to
// the caller.
TEST_F(WizardTest, AHostWithoutASettingsObjectPassesItsErrorOn) {
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    host->failToCreate = true;
    EXPECT_THROW(TdlgExportWizard::Create(environment()), std::runtime_error);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WizardTest, TheAddinPathComesFromTheHostsRegistryWhenNoneIsGiven) {
    registry.writeString(platform::kHostMachineKey, "Addin Path", "/opt/recorder/addins/");
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    WizardEnvironment env = environment();
    // An unset optional, not an empty path, is what sends the wizard to the registry value written
    // above.
    env.addinPath.reset();
    wizard = TdlgExportWizard::Create(env);
    ASSERT_NE(wizard, nullptr);
    // The trailing slash belongs to the comparison: std::filesystem::path treats
    // "/opt/recorder/addins/" and "/opt/recorder/addins" as different, so the registry text has to
    // arrive without being normalised.
    EXPECT_EQ(wizard->AddinPath(), fs::path("/opt/recorder/addins/"));
}

// Finest mode hides the non-compatible grids tab, so the path is Output, Grid, Region and the same
// in reverse. The buttons follow the active page: Finish appears on Region only, where Next is
// disabled.
TEST_F(WizardTest, FinestModeSkipsTheHiddenTabBothWaysAndFinishShowsOnlyOnRegion) {
    TdlgExportWizard& w = open();
    // The numbers are the output format and then the output mode, here 0 for finest; a third one,
    // where given, is the grid system.
    fillValidOptions(w, 0, 0);
    EXPECT_TRUE(w.lblOutputFinestInstruct.visible());
    EXPECT_FALSE(w.lblOutputAggregatedInstruct.visible());

    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_TRUE(w.btnPrev.enabled());
    EXPECT_FALSE(w.btnFinish.visible());
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kRegionPage);
    EXPECT_TRUE(w.btnFinish.visible());
    EXPECT_FALSE(w.btnNext.enabled());
    w.btnNextClick();  // nothing beyond the last page
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kRegionPage);
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_FALSE(w.btnFinish.visible());
    EXPECT_TRUE(w.btnNext.enabled());
    EXPECT_TRUE(ui.messages.empty());
}

// Aggregated mode (index 1) makes the hidden tab visible, which puts a fourth page between Grid
// and Region in both directions. Navigation reads the tab's visibility at each step, so a later
// change of mode takes effect without reopening the wizard.
TEST_F(WizardTest, AggregatedModeShowsTheNonCompatibleGridsPageBetweenGridAndRegion) {
    TdlgExportWizard& w = open();
    fillValidOptions(w, 0, 1);
    EXPECT_TRUE(w.tsNonCompatibleGrids.tabVisible());
    EXPECT_TRUE(w.lblOutputAggregatedInstruct.visible());
    EXPECT_FALSE(w.lblOutputFinestInstruct.visible());

    w.btnNextClick();
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kNonCompatibleGridsPage);
    EXPECT_FALSE(w.btnFinish.visible());
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kRegionPage);
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kNonCompatibleGridsPage);
    // Back to finest mode: the page is skipped again.
    w.btnPrevClick();
    // Two steps back lead from the non-compatible grids page over Grid to Output, where the mode
    // is chosen.
    w.btnPrevClick();
    // click() runs the handler as a user's click would, and that handler hides the tab again. Two
    // Next clicks then reach Region, where aggregated mode would need three.
    w.rgOutputMode.click(0);
    EXPECT_FALSE(w.tsNonCompatibleGrids.tabVisible());
    w.btnNextClick();
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kRegionPage);
}

// One way of breaking a validly filled output page, with the message it must produce. The spoil
// member is a std::function and not a function pointer because some of the lambdas capture the
// fixture to reach its scratch folder.
struct OutputPageCase {
    const char* name;
    std::function<void(TdlgExportWizard&)> spoil;
    const char* message;
};

// The output page is checked in a fixed order, mode, synonyms, folder, format, and the check stops
// at the first failure. One click therefore gives one message, even where several fields are
// wrong.
TEST_F(WizardTest, NextOnTheOutputPageShowsTheFirstFailingCheckAndStays) {
    const std::vector<OutputPageCase> cases = {
        {"no mode", [](TdlgExportWizard& w) { w.rgOutputMode.setItemIndex(-1); }, "Please select an output mode"},
        {"no synonyms", [](TdlgExportWizard& w) { w.rgSynonymHandling.setItemIndex(-1); },
         "Please select how synonyms are handled"},
        {"missing folder", [this](TdlgExportWizard& w) { w.eOutputDir.setText((folder / "nowhere").string()); },
         "Please specify a valid directory to output data into"},
        {"empty folder", [](TdlgExportWizard& w) { w.eOutputDir.setText({}); },
         "Please specify a valid directory to output data into"},
        {"a file, not a folder",
         [this](TdlgExportWizard& w) {
             // The path exists but names a file, so a check for mere existence would let it
             // through. The page has to ask for a directory.
             writeBytes(folder / "file", "x");
             w.eOutputDir.setText((folder / "file").string());
         },
         "Please specify a valid directory to output data into"},
        {"no format", [](TdlgExportWizard& w) { w.rgOutputFileFormat.setItemIndex(-1); },
         "Please select an output file format"},
        {"no mode and no format (mode first)",
         [](TdlgExportWizard& w) {
             // Both ends of the check order are broken at once. Only the mode's message may
             // appear, which pins the order as well as the stop after the first failure.
             w.rgOutputMode.setItemIndex(-1);
             w.rgOutputFileFormat.setItemIndex(-1);
         },
         "Please select an output mode"},
    };
    TdlgExportWizard& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Refilling undoes what the previous case spoiled, so each message can be traced to a
        // single case. The page needs no resetting, since a refused Next leaves the wizard on
        // Output.
        fillValidOptions(w);
        c.spoil(w);
        // Cleared after spoiling, so that what is compared below comes from the click alone.
        ui.clear();
        w.btnNextClick();
        EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kOutputPage);
        // An ASSERT, because the lines below index messages[0] and must not run on an empty list.
        ASSERT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(ui.messages[0].caption, "Brindle");
    }
}

TEST_F(WizardTest, NextOnTheGridPageNeedsAGridSystem) {
    TdlgExportWizard& w = open();
    fillValidOptions(w);
    w.btnNextClick();
    // The selection is removed only after the Output page has been left, so the refusal can come
    // from the Grid page's own check.
    w.rgGridSystem.setItemIndex(-1);
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please select a grid system"});
    // Previous validates the page being left as well.
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kGridPage);
    // The second refusal adds a second message: one from Next, one from Previous. The grid system
    // is still unselected, so going back is blocked until it is chosen.
    EXPECT_EQ(ui.texts().size(), 2u);
}

// Jumping by tab validates the page being left and not the pages jumped over. A missing grid
// system can therefore go unnoticed until Finish, which checks again; removing that later check
// would let a run start without a grid.
TEST_F(WizardTest, ClickingTheRegionTabFromOutputChecksOnlyTheOutputPage) {
    TdlgExportWizard& w = open();
    w.rgGridSystem.setItemIndex(-1);
    // An invalid Output page refuses the change with its message.
    EXPECT_FALSE(w.pcWizard.clickTab(TdlgExportWizard::kRegionPage));
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kOutputPage);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please select an output mode"});

    ui.clear();
    w.rgOutputMode.click(0);
    // With the mode clicked and an existing folder entered, the Output page is valid, while the
    // grid system stays at -1 on purpose.
    w.eOutputDir.setText((folder / "out").string());
    EXPECT_TRUE(w.pcWizard.clickTab(TdlgExportWizard::kRegionPage));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(w.btnFinish.visible());
    EXPECT_FALSE(w.btnNext.enabled());
    // The grid check waits for Finish, where it fails through the error report.
    EXPECT_THROW(
        {
            try {
                w.btnFinishClick();
            } catch (const EValidation& failed) {
                // The text is checked inside the inner handler because EXPECT_THROW looks only at
                // the type of the exception.
                EXPECT_STREQ(failed.what(), "Please select a grid system");
                // Rethrown so that the surrounding EXPECT_THROW still sees the exception; without
                // it the macro would report that nothing was thrown.
                throw;
            }
        },
        EValidation);
    // Finish reports by exception, whereas Next, Previous and the tabs report by message box, so
    // the list of messages stays empty here.
    EXPECT_TRUE(ui.messages.empty());
    // A hidden tab cannot be clicked.
    EXPECT_FALSE(w.pcWizard.clickTab(TdlgExportWizard::kNonCompatibleGridsPage));
}

// A region is sheets of the MTB series and blocks of them, as recorders write
// it; a wrong entry is named with what it should be.
TEST_F(WizardTest, TheRegionPageAcceptsSheetsAndBlocksOfSheetsAndNamesAWrongEntry) {
    // Builds the expected refusal around the entry as the parser sees it, after blanks and line
    // breaks are gone.
    const auto noEntry = [](const std::string& entry) {
        return "'" + entry + "' is neither an MTB sheet (four digits, such as 3920) nor a block of sheets (such as 3920-4122)";
    };
    const std::string empty = "an entry between two semicolons is empty";
    // Each case goes through both the yes-or-no check and the parser, so the two cannot drift
    // apart. A sheet number is two digits of row and two of column. A block covers the rectangle
    // between its corners: 4021-3920 spans rows 39 to 40 and columns 20 to 21, giving 3920, 3921,
    // 4020 and 4021 in ascending order.
    struct Case {
        const char* text;
        std::vector<std::string> sheets;
        std::string message;  // empty: taken, giving the sheets
    };
    const Case cases[] = {
        {"", {}, ""},
        {"1234; 5618; ", {"1234", "5618"}, ""},
        {"1234;\r\n5618;", {"1234", "5618"}, ""},
        {"\t0900 ;8756", {"0900", "8756"}, ""},
        {"3920-3922", {"3920", "3921", "3922"}, ""},
        {"4021-3920", {"3920", "3921", "4020", "4021"}, ""},  // either corner first
        {"3920 - 4020; 3920", {"3920", "4020"}, ""},          // each sheet once
        {"1234;;5618", {}, empty},
        {";1234", {}, empty},
        {"1234;;", {}, empty},
        {"123", {}, noEntry("123")},
        {"3920;12a4", {}, noEntry("12a4")},
        {"12345", {}, noEntry("12345")},
        {"1234\n5618", {}, noEntry("12345618")},  // a line break is no separator
        {"3920-", {}, noEntry("3920-")},
        {"3920-3921-3922", {}, noEntry("3920-3921-3922")},
        // Whole numbers that are no sheet numbers.
        {"$FFF", {}, noEntry("$FFF")},
        {"0x1F", {}, noEntry("0x1F")},
        {"-123", {}, noEntry("-123")},
        {"+123", {}, noEntry("+123")},
        {"3920;$F50", {}, noEntry("$F50")},
        // Sheets outside the grid, refused as the centre of a square refuses them.
        {"0500", {}, "'0500' is not a valid MTB grid reference: the sheet row 05 lies outside the MTB sheets, rows 09 to 87"},
        {"3920-3960", {}, "'3960' is not a valid MTB grid reference: the sheet column 60 lies outside the MTB sheets, "
                          "columns 00 to 56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The check takes a text exactly when the case expects no message, so the wizard cannot
        // accept a region that the run then refuses to expand.
        EXPECT_EQ(run::IsValidMtbList(c.text), c.message.empty());
        try {
            EXPECT_EQ(preparation::RegionSheets(c.text), c.sheets);
            // Reached only if the parser did not throw. A case that expects a message fails here,
            // where it would otherwise pass unnoticed if its sheet list happened to match.
            EXPECT_EQ(c.message, "");
        } catch (const platform::ConversionError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }

    TdlgExportWizard& w = open();
    fillValidOptions(w);
    w.btnNextClick();
    // The second Next goes straight to Region, which relies on the filled options leaving the
    // wizard in finest mode.
    w.btnNextClick();
    w.mmMTBsToInclude.setText("3920;39/20");
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.activePageIndex(), TdlgExportWizard::kRegionPage);
    // The page puts its own sentence in front of the parser's, so the user learns both which field
    // is wrong and which entry in it.
    EXPECT_EQ(ui.texts(),
              std::vector<std::string>{"Region MTB Squares are not specified in a valid format: " + noEntry("39/20")});
}

// CleanMtbList drops blanks, tabs and line breaks and then one closing semicolon. From "1234;;" it
// keeps "1234;", and that remaining semicolon is how an empty entry is still noticed later.
// IsInteger takes signs, leading blanks and the hexadecimal prefixes $, x and 0x, but needs at
// least one digit after a prefix, and refuses 4294967296, which is 2 to the power of 32 and too
// large for 32 bits.
TEST(WizardChecks, CleanMtbListAndIsIntegerFollowThePlatformsRules) {
    EXPECT_EQ(preparation::CleanMtbList(" 1234 ;\t5678;\r\n"), "1234;5678");
    EXPECT_EQ(preparation::CleanMtbList("1234;;"), "1234;");
    for (const char* text : {"1234", "-123", "+123", "$1F0", "0x1F", "x1F", "  42"}) EXPECT_TRUE(run::IsInteger(text)) << text;
    for (const char* text : {"", "12a4", "4294967296", "x", "1 2", "0x"}) EXPECT_FALSE(run::IsInteger(text)) << text;
}

TEST_F(WizardTest, TheGridSystemChoosesTheGermanGridControls) {
    struct Case {
        int grid;
        std::vector<std::string> items;
    };
    // The order alternates between grid systems with and without conversions, so that each step
    // has to fill or empty the group and swap the visible control. In ascending order, 0 and 1
    // would leave the form as it started and prove little.
    const std::vector<Case> cases = {
        {4, {"Convert MTBQQ and MTBQQQ data resulting in some imprecise data", "Discard MTBQQ and MTBQQQ data"}},
        {0, {}},
        {2, {"Convert MTBQYX data resulting in some imprecise data", "Discard MTBQYX data"}},
        {1, {}},
        {3, {"Convert MTBQYX data resulting in some imprecise data", "Discard MTBQYX data"}},
    };
    TdlgExportWizard& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        w.rgGridSystem.click(c.grid);
        EXPECT_EQ(w.rgGermanGridConversions.items(), c.items);
        // New items come with the first one selected; an emptied group falls back to -1.
        EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), c.items.empty() ? -1 : 0);
        EXPECT_EQ(w.rgGermanGridConversions.visible(), !c.items.empty());
        EXPECT_EQ(w.gbGermanGridConversions.visible(), c.items.empty());
    }
}

// Assigning an index acts like a click only if the selection really changes. That matters because
// the grid system's handler refills the conversion group and selects its first item: running it
// again for the same grid would throw away the user's choice.
TEST_F(WizardTest, SettingAnIndexThroughCodeRunsTheClickHandlerOnlyForANewSelection) {
    TdlgExportWizard& w = open();
    w.rgGridSystem.setItemIndex(4);
    // Moved off the first item on purpose, since a needless run of the handler would set it back
    // to 0 and so become visible.
    w.rgGermanGridConversions.setItemIndex(1);
    w.rgGridSystem.setItemIndex(4);  // same item: no click, the choice stays
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 1);
    w.rgGridSystem.setItemIndex(9);  // beyond the last item: the last, unchanged
    EXPECT_EQ(w.rgGridSystem.itemIndex(), 4);
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 1);
    // Index 3 is a real change, so the handler runs and the conversion returns from 1 to 0.
    w.rgGridSystem.setItemIndex(3);
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 0);
}

TEST_F(WizardTest, CancelRequestsCancelAndClosingLeavesTheSettingsFileAlone) {
    writeSettings("rgOutputMode=1\r\n");
    {
        TdlgExportWizard& w = open();
        // Differs from the stored mode, so a save on closing would show up as a changed file.
        w.rgOutputMode.click(0);
        w.btnCancelClick();
        EXPECT_TRUE(w.CancelRequested());
        EXPECT_EQ(w.modalResult(), ModalResult::Cancel);
        // Destruction is the moment at which a wizard saves its settings. After Cancel it must
        // not, or the abandoned choices would replace the stored ones.
        wizard.reset();
    }
    EXPECT_EQ(readBytes(settingsFile), "rgOutputMode=1\r\n");
}

TEST_F(WizardTest, TheFolderButtonTakesTheChosenFolderAndKeepsTheTextWhenCancelled) {
    TdlgExportWizard& w = open();
    w.eOutputDir.setText("/start/here");
    // An empty optional stands for a folder dialog that was cancelled.
    ui.queueFolder(std::nullopt);
    w.btnSelectDirClick();
    EXPECT_EQ(w.eOutputDir.text(), "/start/here");
    ui.queueFolder(std::string("/chosen/folder"));
    w.btnSelectDirClick();
    EXPECT_EQ(w.eOutputDir.text(), "/chosen/folder");
    // The dialog is opened at the folder in the text box. The second request starts at /start/here
    // again because the cancelled first one left the text untouched.
    EXPECT_EQ(ui.folderRequests, (std::vector<std::string>{"/start/here", "/start/here"}));
}

TEST_F(WizardTest, TheControlsBecomeTheRunsTypedOptions) {
    using namespace preparation;
    TdlgExportWizard& w = open();
    // Format 1, mode 1 and grid system 4 become Csv, Aggregated and MTBQYX below. The grid system
    // has to come first, because choosing it fills the conversion group that the next line clicks.
    fillValidOptions(w, 1, 1, 4);
    w.rgGermanGridConversions.click(1);
    w.chkDiscardQQQ.setChecked(true);
    w.rgSynonymHandling.click(1);
    w.rgResolveConflicts.click(1);
    w.mmMTBsToInclude.setText("1234;\n5618 ;");
    // Kept as a copy of its own, so the changes made to the controls further down cannot reach it;
    // the later calls read the controls again.
    const RunOptions o = w.FrozenOptions();
    EXPECT_EQ(o.mode, OutputMode::Aggregated);
    EXPECT_EQ(o.format, OutputFormat::Csv);
    EXPECT_EQ(o.synonyms, SynonymHandling::PreferredOnly);
    EXPECT_EQ(o.grid, GridSystemId::MTBQYX);
    EXPECT_EQ(o.otherGermanNotation, GridHandling::Discard);
    EXPECT_EQ(o.nonGermanGrids, GridHandling::Discard);
    EXPECT_EQ(o.conflicts, ConflictResolution::DiscardLarger);
    EXPECT_TRUE(o.discardQqq);
    EXPECT_FALSE(o.discardQyx);
    EXPECT_EQ(o.regionSheets, (std::vector<std::string>{"1234", "5618"}));

    // A group without a selection takes its first choice, as the run always did.
    w.rgGermanGridConversions.setItemIndex(-1);
    w.rgOutputFileFormat.setItemIndex(-1);
    EXPECT_EQ(w.FrozenOptions().otherGermanNotation, GridHandling::Convert);
    EXPECT_EQ(w.FrozenOptions().format, OutputFormat::Dbf);
}

TEST_F(WizardTest, AViewHearsOfEveryChangeAHandlerMakes) {
    TdlgExportWizard& w = open();
    // Declared before the subscriptions and therefore destroyed after them, because their
    // callbacks write into it.
    std::vector<std::string> heard;
    const auto listen = [&heard](const std::string& name) {
        // The name is captured by value since the returned callback outlives the call to listen,
        // while the list is shared by reference.
        return [&heard, name](ControlChange change) { heard.push_back(name + ":" + std::to_string(static_cast<int>(change))); };
    };
    // A subscription lasts as long as its object, so each result is kept in a variable; a
    // discarded one would end at once.
    Subscription items = w.rgGermanGridConversions.subscribe(listen("german"));
    Subscription box = w.gbGermanGridConversions.subscribe(listen("box"));
    Subscription tab = w.tsNonCompatibleGrids.subscribe(listen("tab"));
    w.rgGridSystem.click(4);   // the radio group shows, the box hides, the items come, the first is selected
    w.rgOutputMode.click(1);   // the hidden tab shows
    const auto visible = std::to_string(static_cast<int>(ControlChange::Visible));
    const auto itemsChange = std::to_string(static_cast<int>(ControlChange::Items));
    const auto value = std::to_string(static_cast<int>(ControlChange::Value));
    const auto tabChange = std::to_string(static_cast<int>(ControlChange::TabVisible));
    // The order is part of the expectation. The box hides before the group shows, and the items
    // arrive before the selection, so a view never hears of a selected index whose item it does
    // not have yet.
    EXPECT_EQ(heard, (std::vector<std::string>{"box:" + visible, "german:" + visible, "german:" + itemsChange,
                                               "german:" + value, "tab:" + tabChange}));

    // A subscription that ends hears nothing more, and one that outlives its control is harmless.
    heard.clear();
    items.reset();
    w.rgGridSystem.click(0);
    // Choosing grid system 0 also hides and empties the conversion group, but its listener has
    // gone, so only the box is heard.
    EXPECT_EQ(heard, (std::vector<std::string>{"box:" + visible}));
    // The box and tab subscriptions are still alive here and end only when the test returns, after
    // their controls have been destroyed.
    wizard.reset();
}

}  // namespace
}  // namespace brindle::wizard::testing
