// The wizard's form, construction, navigation, handlers and page checks, headless.
#include "WizardFixture.h"

#include "platform/Folders.h"
#include "wizard/WizardValidation.h"

namespace brindle::wizard::testing {
namespace {

using platform::MessageAnswer;
using platform::MessageIcon;

TEST_F(WizardTest, a_new_wizard_without_settings_shows_the_forms_initial_state_on_page_one) {
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.Caption, "Brindle");
    EXPECT_EQ(w.rgOutputMode.ItemIndex(), -1);
    EXPECT_EQ(w.rgSynonymHandling.ItemIndex(), 0);
    EXPECT_EQ(w.rgOutputFileFormat.ItemIndex(), 0);
    EXPECT_EQ(w.rgGridSystem.ItemIndex(), -1);
    EXPECT_EQ(w.rgNonGermanGridConversion.ItemIndex(), 1);
    EXPECT_EQ(w.rgResolveConflicts.ItemIndex(), 0);
    EXPECT_TRUE(w.rgGermanGridConversions.Items().empty());
    EXPECT_FALSE(w.rgGermanGridConversions.Visible);
    EXPECT_TRUE(w.gbGermanGridConversions.Visible);
    EXPECT_FALSE(w.chkDiscardQYX.Checked);
    EXPECT_FALSE(w.chkDiscardQQQ.Checked);
    EXPECT_FALSE(w.lblOutputFinestInstruct.Visible);
    EXPECT_TRUE(w.lblOutputAggregatedInstruct.Visible);
    EXPECT_FALSE(w.tsNonCompatibleGrids.TabVisible);
    EXPECT_EQ(w.eOutputDir.Text, platform::documentsFolder().string());
    EXPECT_TRUE(w.mmMTBsToInclude.Lines.empty());

    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kOutputPage);
    EXPECT_TRUE(w.btnNext.Enabled);
    EXPECT_FALSE(w.btnPrev.Enabled);
    EXPECT_FALSE(w.btnFinish.Visible);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(w.addinPath(), folder / "addin");
}

TEST_F(WizardTest, the_report_probe_finds_the_report_kind_by_its_key_columns) {
    EXPECT_EQ(open(ReportTable::OccurrenceKeyAndType).reportKind(), preparation::ReportKind::OccurrenceKeyAndType);
    wizard.reset();
    EXPECT_EQ(open(ReportTable::TaxonOccurrenceKey).reportKind(), preparation::ReportKind::TaxonOccurrenceKey);
}

TEST_F(WizardTest, a_report_without_occurrence_keys_is_refused_with_its_message_and_the_settings_are_saved) {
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

TEST_F(WizardTest, a_host_without_a_settings_object_passes_its_error_on) {
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    host->failToCreate = true;
    EXPECT_THROW(TdlgExportWizard::Create(environment()), std::runtime_error);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WizardTest, the_addin_path_comes_from_the_hosts_registry_when_none_is_given) {
    registry.writeString(platform::kHostMachineKey, "Addin Path", "/opt/recorder/addins/");
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    TWizardEnvironment env = environment();
    env.addinPath.reset();
    wizard = TdlgExportWizard::Create(env);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->addinPath(), fs::path("/opt/recorder/addins/"));
}

TEST_F(WizardTest, finest_mode_skips_the_hidden_tab_both_ways_and_finish_shows_only_on_region) {
    TdlgExportWizard& w = open();
    fillValidOptions(w, 0, 0);
    EXPECT_TRUE(w.lblOutputFinestInstruct.Visible);
    EXPECT_FALSE(w.lblOutputAggregatedInstruct.Visible);

    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_TRUE(w.btnPrev.Enabled);
    EXPECT_FALSE(w.btnFinish.Visible);
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kRegionPage);
    EXPECT_TRUE(w.btnFinish.Visible);
    EXPECT_FALSE(w.btnNext.Enabled);
    w.btnNextClick();  // nothing beyond the last page
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kRegionPage);
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_FALSE(w.btnFinish.Visible);
    EXPECT_TRUE(w.btnNext.Enabled);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(WizardTest, aggregated_mode_shows_the_non_compatible_grids_page_between_grid_and_region) {
    TdlgExportWizard& w = open();
    fillValidOptions(w, 0, 1);
    EXPECT_TRUE(w.tsNonCompatibleGrids.TabVisible);
    EXPECT_TRUE(w.lblOutputAggregatedInstruct.Visible);
    EXPECT_FALSE(w.lblOutputFinestInstruct.Visible);

    w.btnNextClick();
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kNonCompatibleGridsPage);
    EXPECT_FALSE(w.btnFinish.Visible);
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kRegionPage);
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kNonCompatibleGridsPage);
    // Back to finest mode: the page is skipped again.
    w.btnPrevClick();
    w.btnPrevClick();
    w.rgOutputMode.Click(0);
    EXPECT_FALSE(w.tsNonCompatibleGrids.TabVisible);
    w.btnNextClick();
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kRegionPage);
}

struct OutputPageCase {
    const char* name;
    std::function<void(TdlgExportWizard&)> spoil;
    const char* message;
};

TEST_F(WizardTest, next_on_the_output_page_shows_the_first_failing_check_and_stays) {
    const std::vector<OutputPageCase> cases = {
        {"no mode", [](TdlgExportWizard& w) { w.rgOutputMode.SetItemIndex(-1); }, "Please select an output mode"},
        {"no synonyms", [](TdlgExportWizard& w) { w.rgSynonymHandling.SetItemIndex(-1); },
         "Please select how synonyms are handled"},
        {"missing folder", [this](TdlgExportWizard& w) { w.eOutputDir.Text = (folder / "nowhere").string(); },
         "Please specify a valid directory to output data into"},
        {"empty folder", [](TdlgExportWizard& w) { w.eOutputDir.Text.clear(); },
         "Please specify a valid directory to output data into"},
        {"a file, not a folder",
         [this](TdlgExportWizard& w) {
             writeBytes(folder / "file", "x");
             w.eOutputDir.Text = (folder / "file").string();
         },
         "Please specify a valid directory to output data into"},
        {"no format", [](TdlgExportWizard& w) { w.rgOutputFileFormat.SetItemIndex(-1); },
         "Please select an output file format"},
        {"no mode and no format (mode first)",
         [](TdlgExportWizard& w) {
             w.rgOutputMode.SetItemIndex(-1);
             w.rgOutputFileFormat.SetItemIndex(-1);
         },
         "Please select an output mode"},
    };
    TdlgExportWizard& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fillValidOptions(w);
        c.spoil(w);
        ui.clear();
        w.btnNextClick();
        EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kOutputPage);
        ASSERT_EQ(ui.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(ui.messages[0].icon, MessageIcon::None);
        EXPECT_EQ(ui.messages[0].caption, "Brindle");
    }
}

TEST_F(WizardTest, next_on_the_grid_page_needs_a_grid_system) {
    TdlgExportWizard& w = open();
    fillValidOptions(w);
    w.btnNextClick();
    w.rgGridSystem.SetItemIndex(-1);
    w.btnNextClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please select a grid system"});
    // Previous validates the page being left as well.
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kGridPage);
    EXPECT_EQ(ui.texts().size(), 2u);
}

TEST_F(WizardTest, clicking_the_region_tab_from_output_checks_only_the_output_page) {
    TdlgExportWizard& w = open();
    w.rgGridSystem.SetItemIndex(-1);
    // An invalid Output page refuses the change with its message.
    EXPECT_FALSE(w.pcWizard.ClickTab(TdlgExportWizard::kRegionPage));
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kOutputPage);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please select an output mode"});

    ui.clear();
    w.rgOutputMode.Click(0);
    w.eOutputDir.Text = (folder / "out").string();
    EXPECT_TRUE(w.pcWizard.ClickTab(TdlgExportWizard::kRegionPage));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(w.btnFinish.Visible);
    EXPECT_FALSE(w.btnNext.Enabled);
    // The grid check waits for Finish, where it fails through the error report.
    EXPECT_THROW(
        {
            try {
                w.btnFinishClick();
            } catch (const EValidation& failed) {
                EXPECT_STREQ(failed.what(), "Please select a grid system");
                throw;
            }
        },
        EValidation);
    EXPECT_TRUE(ui.messages.empty());
    // A hidden tab cannot be clicked.
    EXPECT_FALSE(w.pcWizard.ClickTab(TdlgExportWizard::kNonCompatibleGridsPage));
}

TEST_F(WizardTest, the_region_page_accepts_only_four_digit_squares_separated_by_semicolons) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"1234; 5678; ", true},
        {"1234;\r\n5678;", true},
        {"\t0900 ;8756", true},
        {"1234;;5678", false},
        {"123", false},
        {"12a4", false},
        {";1234", false},
        {"1234;;", false},
        {"12345", false},
        {"1234\n5678", false},  // a line break is no separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsValidMtbList(c.text), c.valid);
    }

    TdlgExportWizard& w = open();
    fillValidOptions(w);
    w.btnNextClick();
    w.btnNextClick();
    w.mmMTBsToInclude.SetText("1234;;5678");
    w.btnPrevClick();
    EXPECT_EQ(w.pcWizard.ActivePageIndex(), TdlgExportWizard::kRegionPage);
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Region MTB Squares are not specified in a valid format"});
}

TEST(WizardChecks, CleanMtbList_and_IsInteger_follow_the_platforms_rules) {
    EXPECT_EQ(CleanMtbList(" 1234 ;\t5678;\r\n"), "1234;5678");
    EXPECT_EQ(CleanMtbList("1234;;"), "1234;");
    for (const char* text : {"1234", "-123", "+123", "$1F0", "0x1F", "x1F", "  42"}) EXPECT_TRUE(IsInteger(text)) << text;
    for (const char* text : {"", "12a4", "4294967296", "x", "1 2", "0x"}) EXPECT_FALSE(IsInteger(text)) << text;
}

TEST_F(WizardTest, the_grid_system_chooses_the_german_grid_controls) {
    struct Case {
        int grid;
        std::vector<std::string> items;
    };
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
        w.rgGridSystem.Click(c.grid);
        EXPECT_EQ(w.rgGermanGridConversions.Items(), c.items);
        EXPECT_EQ(w.rgGermanGridConversions.ItemIndex(), c.items.empty() ? -1 : 0);
        EXPECT_EQ(w.rgGermanGridConversions.Visible, !c.items.empty());
        EXPECT_EQ(w.gbGermanGridConversions.Visible, c.items.empty());
    }
}

TEST_F(WizardTest, setting_an_index_through_code_runs_the_click_handler_only_for_a_new_selection) {
    TdlgExportWizard& w = open();
    w.rgGridSystem.SetItemIndex(4);
    w.rgGermanGridConversions.SetItemIndex(1);
    w.rgGridSystem.SetItemIndex(4);  // same item: no click, the choice stays
    EXPECT_EQ(w.rgGermanGridConversions.ItemIndex(), 1);
    w.rgGridSystem.SetItemIndex(9);  // beyond the last item: the last, unchanged
    EXPECT_EQ(w.rgGridSystem.ItemIndex(), 4);
    EXPECT_EQ(w.rgGermanGridConversions.ItemIndex(), 1);
    w.rgGridSystem.SetItemIndex(3);
    EXPECT_EQ(w.rgGermanGridConversions.ItemIndex(), 0);
}

TEST_F(WizardTest, cancel_requests_cancel_and_closing_leaves_the_settings_file_alone) {
    writeSettings("rgOutputMode=1\r\n");
    {
        TdlgExportWizard& w = open();
        w.rgOutputMode.Click(0);
        w.btnCancelClick();
        EXPECT_TRUE(w.CancelRequested());
        EXPECT_EQ(w.ModalResult, TModalResult::Cancel);
        wizard.reset();
    }
    EXPECT_EQ(readBytes(settingsFile), "rgOutputMode=1\r\n");
}

TEST_F(WizardTest, the_folder_button_takes_the_chosen_folder_and_keeps_the_text_when_cancelled) {
    TdlgExportWizard& w = open();
    w.eOutputDir.Text = "/start/here";
    ui.queueFolder(std::nullopt);
    w.btnSelectDirClick();
    EXPECT_EQ(w.eOutputDir.Text, "/start/here");
    ui.queueFolder(std::string("/chosen/folder"));
    w.btnSelectDirClick();
    EXPECT_EQ(w.eOutputDir.Text, "/chosen/folder");
    EXPECT_EQ(ui.folderRequests, (std::vector<std::string>{"/start/here", "/start/here"}));
}

TEST_F(WizardTest, the_run_context_shows_the_controls_values) {
    TdlgExportWizard& w = open();
    fillValidOptions(w, 1, 1, 4);
    w.rgGermanGridConversions.Click(1);
    w.chkDiscardQQQ.Checked = true;
    w.rgSynonymHandling.Click(1);
    w.mmMTBsToInclude.SetText("1234;\n5678");
    const preparation::RunOptions& o = w.options();
    EXPECT_EQ(o.outputMode, 1);
    EXPECT_EQ(o.outputFileFormat, 1);
    EXPECT_EQ(o.synonymHandling, 1);
    EXPECT_EQ(o.gridSystem, 4);
    EXPECT_EQ(o.germanGridConversions, 1);
    EXPECT_EQ(o.nonGermanGridConversion, 1);
    EXPECT_TRUE(o.discardQQQ);
    EXPECT_FALSE(o.discardQYX);
    EXPECT_EQ(o.mtbsToInclude, (std::vector<std::string>{"1234;", "5678"}));
    EXPECT_EQ(o.outputDir, (folder / "out").string());
    w.setProgress(140);
    EXPECT_EQ(w.ProgressBar.Position, 100);
}

}  // namespace
}  // namespace brindle::wizard::testing
