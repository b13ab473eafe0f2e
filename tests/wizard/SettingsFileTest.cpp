// The settings file: its text form, loading into the controls, saving.
#include "WizardFixture.h"

#include "platform/Folders.h"
#include "platform/Regional.h"
#include "wizard/SettingsFile.h"

namespace brindle::wizard::testing {
namespace {

// The complete text saved from an untouched form, with %DIR% standing for the output folder. Tests
// derive their expected files from it, so a change to a control's starting value, to the order of
// the keys or to the line ends has to be made here as well.
const std::string kAllDefaultsWritten =
    "rgOutputMode=-1\r\n"
    "rgOutputFileFormat=0\r\n"
    "rgSynonymHandling=0\r\n"
    "eOutputDir=%DIR%\r\n"
    "rgGridSystem=-1\r\n"
    "rgNonGermanGridConversion=1\r\n"
    "rgGermanGridConversions=-1\r\n"
    "rgResolveConflicts=0\r\n"
    "chkDiscardQYX=0\r\n"
    "chkDiscardQQQ=0\r\n"
    "mmMTBsToInclude=\r\n";

// Replaces the first occurrence only. If the text to be replaced is missing, find gives npos and
// std::string::replace throws std::out_of_range, so a misspelt key fails the test instead of
// leaving the text as it was.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

// A line ends at CR LF, at LF or at a lone CR, and is split at its first equals sign. So
// "rggridsystem=3=x" yields the value "3=x", and the later line for the same key is ignored. A key
// with nothing after the sign gives an empty string, while a missing key, or a line without the
// sign, gives no value; the loader can tell the two apart.
TEST(SettingsText, AKeyIsReadFromItsFirstLineWithLetterCaseIgnored) {
    const SettingsFile file = SettingsFile::Parse(
        "no equals sign\r\nOTHER=1\nrggridsystem=3=x\rrgGridSystem=4\r\neOutputDir=\r\n");
    EXPECT_EQ(file.Value("rgGridSystem"), "3=x");
    EXPECT_EQ(file.Value("eOutputDir"), "");
    EXPECT_EQ(file.Value("OTHER"), "1");
    EXPECT_EQ(file.Value("missing"), std::nullopt);
    EXPECT_EQ(file.Value("no equals sign"), std::nullopt);
}

// Hand-edited files: "key = value" and indented lines mean what they say.
TEST(SettingsText, BlanksAroundTheKeyAndTheValueAreDropped) {
    const SettingsFile file = SettingsFile::Parse("  rgGridSystem = 4 \r\n\teOutputDir\t=\t/data/atlas\t\r\nrgOutputMode=  \r\n");
    EXPECT_EQ(file.Value("rgGridSystem"), "4");
    EXPECT_EQ(file.Value("eOutputDir"), "/data/atlas");
    // A value made only of blanks becomes an empty string and still counts as present.
    EXPECT_EQ(file.Value("rgOutputMode"), "");
}

TEST(SettingsText, AFileWithTheUtf8ByteOrderMarkIsReadAsUtf8) {
    const brindle_test::ScratchFolder folder;
    // The byte order mark has to be removed before the first line is split, or it would become
    // part of the first key and rgGridSystem would not be found. The lone \xC3 before the line end
    // starts a UTF-8 sequence that is never completed, and is read as a question mark.
    folder.write("marked.ini", "\xEF\xBB\xBFrgGridSystem=4\r\neOutputDir=/data/Gr\xC3\xBCnland\xC3\r\n");
    const SettingsFile file = SettingsFile::Read(folder / "marked.ini");
    EXPECT_EQ(file.Value("rgGridSystem"), "4");
    EXPECT_EQ(file.Value("eOutputDir"), "/data/Grünland?");  // an ill-formed byte as anywhere else
    // Without the mark the file is in the ANSI code page.
    folder.write("plain.ini", "eOutputDir=/data/Gr\xFCnland\r\n");
    // The single byte \xFC is ü in the ANSI code page; the caller receives it as UTF-8, the same
    // text as from the marked file.
    EXPECT_EQ(SettingsFile::Read(folder / "plain.ini").Value("eOutputDir"), "/data/Grünland");
}

// A value the file cannot hold would read back as something else: a line break
// even as another setting, which wins because it comes first.
TEST(SettingsText, AValueTheFileCannotHoldIsRefusedBeforeTheFileIsWritten) {
    // Values paired with the reason given for refusing them. Where several characters cannot be
    // held, as in the fifth value, only the first is named. The lone \xC3 of the last value is no
    // complete UTF-8 character and is quoted as the bare byte.
    const struct {
        std::string value;
        std::string why;
    } refused[] = {
        {"/data/atlas\nrgGridSystem=4", "the settings file holds one value per line, and it holds a line break"},
        {"/data/atlas\r", "the settings file holds one value per line, and it holds a line break"},
        {" /data/atlas", "it begins or ends with a blank, which reading the settings file drops"},
        {"/data/atlas\t", "it begins or ends with a blank, which reading the settings file drops"},
        {"/data/\xE5\x9C\xB0\xE5\x9B\xBE",
         "the settings file is written in the code page WINDOWS-1252, which cannot hold the character '\xE5\x9C\xB0'"},
        {"/data/\xC3", "the settings file is written in the code page WINDOWS-1252, which cannot hold the character '\xC3'"},
    };
    const brindle_test::ScratchFolder folder;
    const fs::path file = folder / "copy.ini";
    for (const auto& c : refused) {
        SCOPED_TRACE(c.value);
        try {
            // The refused value comes second, after one that could be written. A writer that
            // checked entry by entry while writing would already have created the file, which the
            // check after the catch would notice.
            WriteSettingsFile(file, {{"rgOutputMode", "0"}, {"eOutputDir", c.value}});
            ADD_FAILURE() << "written";
        } catch (const SettingsValueError& error) {
            EXPECT_EQ(error.what(), "The setting eOutputDir cannot be saved with the value '" + c.value + "': " + c.why);
        }
        EXPECT_FALSE(fs::exists(file));
    }
    // What the code page holds is written as it is, and reads back the same.
    const SettingsEntries held = {{"eOutputDir", "/data/Grünland €"}, {"mmMTBsToInclude", ""}, {"x", "a = b"}};
    WriteSettingsFile(file, held);
    const SettingsFile back = SettingsFile::Read(file);
    for (const auto& [key, value] : held) EXPECT_EQ(back.Value(key), value) << key;
}

// Integers may have leading blanks, a sign or the hexadecimal prefix $. For booleans a number
// other than zero is true, and the words True and False are taken in any letter case. These
// conversions are wider than what a check box setting allows: a number such as 5 converts, but is
// refused by the range check when the wizard opens.
TEST(SettingsText, ConversionsTakeWholeNumbersAndBooleanWords) {
    EXPECT_EQ(SettingToInt("4"), 4);
    EXPECT_EQ(SettingToInt(" -1"), -1);
    EXPECT_EQ(SettingToInt("$2"), 2);
    EXPECT_THROW(SettingToInt("two"), platform::ConversionError);
    EXPECT_THROW(SettingToInt(""), platform::ConversionError);
    EXPECT_TRUE(SettingToBool("-1"));
    EXPECT_TRUE(SettingToBool("2"));
    EXPECT_FALSE(SettingToBool("0"));
    EXPECT_TRUE(SettingToBool("TRUE"));
    EXPECT_FALSE(SettingToBool("false"));
    EXPECT_THROW(SettingToBool("yes"), platform::ConversionError);
}

TEST_F(WizardTest, SavingWritesElevenCrlfLinesInOrderInTheAnsiCodePage) {
    TdlgExportWizard& w = open();
    w.eOutputDir.setText("/data/Müller");
    w.mmMTBsToInclude.setText("1234;\r\n5678");
    w.chkDiscardQYX.setChecked(true);
    w.SaveSettings(folder / "copy.ini");
    // The expected file differs from the defaults in three places: ü becomes the single byte \xFC,
    // a ticked box is written as -1, and the memo's line break disappears, joining its two lines
    // into "1234;5678".
    const std::string expected = replaced(replaced(replaced(kAllDefaultsWritten, "%DIR%", "/data/M\xFCller"),
                                                   "chkDiscardQYX=0", "chkDiscardQYX=-1"),
                                          "mmMTBsToInclude=", "mmMTBsToInclude=1234;5678");
    EXPECT_EQ(readBytes(folder / "copy.ini"), expected);
}

TEST_F(WizardTest, WithoutASettingsFileClosingWritesTheDefaultFile) {
    // The test means something only if no file is there beforehand, since any file found would be
    // loaded instead of the defaults.
    ASSERT_FALSE(fs::exists(settingsFile));
    open();
    wizard.reset();
    EXPECT_EQ(readBytes(settingsFile), replaced(kAllDefaultsWritten, "%DIR%", platform::documentsFolder().string()));
}

// Besides the controls compared one by one, the second save has to match the first byte for byte,
// which also covers the settings without an expectation of their own, such as the synonym and
// conflict choices.
TEST_F(WizardTest, ASavedFileLoadsBackIntoTheSameControls) {
    {
        TdlgExportWizard& w = open();
        fillValidOptions(w, 2, 1, 3);
        // The second conversion is chosen because the grid system's handler selects the first one.
        // It comes back as 1 only if loading applies the grid system before the conversion.
        w.rgGermanGridConversions.click(1);
        w.rgSynonymHandling.click(1);
        w.rgResolveConflicts.click(1);
        w.rgNonGermanGridConversion.click(0);
        w.chkDiscardQQQ.setChecked(true);
        w.eOutputDir.setText("/data/Grünland");
        w.mmMTBsToInclude.setText("1234;5678");
        // Destroying the wizard writes the settings file that the second one opens with.
        wizard.reset();
    }
    const std::string written = readBytes(settingsFile);
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.rgOutputFileFormat.itemIndex(), 2);
    EXPECT_EQ(w.rgOutputMode.itemIndex(), 1);
    EXPECT_EQ(w.rgGridSystem.itemIndex(), 3);
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 1);
    EXPECT_EQ(w.eOutputDir.text(), "/data/Grünland");
    w.SaveSettings(folder / "again.ini");
    EXPECT_EQ(readBytes(folder / "again.ini"), written);
}

TEST_F(WizardTest, TheStoredGridSystemFillsTheGermanGridGroupBeforeItsOwnValue) {
    // The conversion stands before the grid system in the file. Applied in that order, the 1 would
    // meet an empty group, and the grid system's handler would then select item 0, so the loader
    // has to follow its own order and not the file's.
    writeSettings("rgGermanGridConversions=1\r\nrgGridSystem=4\r\n");
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.rgGermanGridConversions.items(),
              (std::vector<std::string>{"Convert MTBQQ and MTBQQQ data resulting in some imprecise data",
                                        "Discard MTBQQ and MTBQQQ data"}));
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 1);
    EXPECT_TRUE(w.rgGermanGridConversions.visible());
    EXPECT_FALSE(w.gbGermanGridConversions.visible());
}

TEST_F(WizardTest, AGridSystemWithoutConversionsLeavesTheStoredConversionUnselected) {
    // A conversion of 1 is within its allowed range, but grid system 0 offers no conversions to
    // select from. The group stays at -1 and the opening goes on, without an error. The two check
    // boxes show that a word and a number are both accepted as ticked.
    writeSettings("rgGridSystem=0\r\nrgGermanGridConversions=1\r\nchkDiscardQYX=True\r\nchkDiscardQQQ=-1\r\n");
    TdlgExportWizard& w = open();
    EXPECT_TRUE(w.rgGermanGridConversions.items().empty());
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), -1);
    EXPECT_TRUE(w.gbGermanGridConversions.visible());
    EXPECT_FALSE(w.rgGermanGridConversions.visible());
    EXPECT_TRUE(w.chkDiscardQYX.checked());
    EXPECT_TRUE(w.chkDiscardQQQ.checked());
}

TEST_F(WizardTest, AStoredAggregatedModeOpensWithTheNonCompatibleGridsTab) {
    // The key is in capitals to show that loading ignores letter case too. Setting the index runs
    // the same handler as a click, which is what shows the tab and swaps the labels.
    writeSettings("RGOUTPUTMODE=1\r\n");
    TdlgExportWizard& w = open();
    EXPECT_TRUE(w.tsNonCompatibleGrids.tabVisible());
    EXPECT_TRUE(w.lblOutputAggregatedInstruct.visible());
    EXPECT_FALSE(w.lblOutputFinestInstruct.visible());
}

TEST_F(WizardTest, AFileWithoutAnOutputFolderOpensWithAnEmptyOneThatTheCheckRejects) {
    // Once a settings file exists, a key missing from it does not bring back the documents folder
    // as the default. The mode is given so that its check, which comes first, passes and the
    // folder's message is the one shown.
    writeSettings("rgOutputMode=0\r\n");
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.eOutputDir.text(), "");
    w.btnNextClick();
    EXPECT_EQ(ui.texts(), std::vector<std::string>{"Please specify a valid directory to output data into"});
}

// A value outside its control's range once opened the dialog with another
// choice than the file's: the last item, or a ticked box for 5.
TEST_F(WizardTest, AValueOutsideItsRangeEndsTheOpeningNamingTheAllowedValues) {
    // A single settings line, and the part of the message that lists what its control accepts.
    struct Case {
        const char* line;
        const char* allowed;
    };
    // The dialog offers no SVG maps, which the command line writes as format 7.
    for (const Case& c : {Case{"rgOutputFileFormat=9", "-1 (none) to 6 and 8"},
                          Case{"rgOutputFileFormat=7", "-1 (none) to 6 and 8"},
                          Case{"rgGridSystem=99", "-1 (none) to 4"},
                          Case{"rgOutputMode=7", "-1 (none) to 1"}, Case{"rgSynonymHandling=-5", "-1 (none) to 1"},
                          Case{"rgGermanGridConversions=2", "-1 (none) to 1"},
                          Case{"chkDiscardQYX=5", "-1, 0, 1, True and False"},
                          Case{"chkDiscardQQQ=0.5", "-1, 0, 1, True and False"}}) {
        SCOPED_TRACE(c.line);
        // Replaces the whole file for each case, so nothing is left over from the previous
        // attempt, which may have rewritten it on its way out.
        writeSettings(std::string(c.line) + "\r\n");
        host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
        try {
            TdlgExportWizard::Create(environment());
            // ADD_FAILURE records the failure and lets the remaining cases run, where FAIL would
            // end the test.
            ADD_FAILURE() << "the wizard opened";
        } catch (const SettingsValueError& error) {
            const std::string line = c.line;
            const std::string message = error.what();
            // The line is cut at its equals sign. For "rgGridSystem=99" the message has to contain
            // the key rgGridSystem, the quoted value '99' and the allowed range, so that someone
            // editing the file by hand can find and correct the entry.
            EXPECT_NE(message.find(line.substr(0, line.find('='))), std::string::npos) << message;
            EXPECT_NE(message.find("'" + line.substr(line.find('=') + 1) + "' is none of the allowed values"),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find(c.allowed), std::string::npos) << message;
        }
    }
}

// A message quoting such a value once ended at its NUL.
TEST_F(WizardTest, AValueWithANulEndsTheOpeningWithTheWholeValueShown) {
    // The length is given because a string built from the bare literal would end at the NUL, after
    // 35 characters. The first line takes 16 characters, "eOutputDir=/data/at" 19, the NUL 1,
    // "las" 3 and the line end 2, which makes 41; it has to be counted again if the text changes.
    writeSettings(std::string("rgOutputMode=1\r\neOutputDir=/data/at\0las\r\n", 41));
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    try {
        TdlgExportWizard::Create(environment());
        FAIL() << "the wizard opened";
    } catch (const SettingsValueError& error) {
        EXPECT_NE(std::string(error.what()).find("eOutputDir"), std::string::npos) << error.what();
        // The message shows the NUL as a backslash and a zero, so the text after it, "las", stays
        // readable.
        EXPECT_NE(std::string(error.what()).find("'/data/at\\0las' holds a NUL character, which no setting may hold"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(WizardTest, EveryValueInsideItsRangeOpensTheDialogWithIt) {
    // The lines use the different accepted spellings: -1 for no selection, $1 as a hexadecimal
    // number, and 1 and TRUE for ticked boxes. The conversion of 1 depends on grid system 3 having
    // filled its group.
    writeSettings("rgOutputFileFormat=4\r\nrgSynonymHandling=-1\r\nrgOutputMode=$1\r\nrgGridSystem=3\r\n"
                  "rgGermanGridConversions=1\r\nchkDiscardQYX=1\r\nchkDiscardQQQ=TRUE\r\n");
    TdlgExportWizard& w = open();
    EXPECT_EQ(w.rgOutputFileFormat.itemIndex(), 4);
    EXPECT_EQ(w.rgSynonymHandling.itemIndex(), -1);
    EXPECT_EQ(w.rgOutputMode.itemIndex(), 1);
    EXPECT_EQ(w.rgGridSystem.itemIndex(), 3);
    EXPECT_EQ(w.rgGermanGridConversions.itemIndex(), 1);
    EXPECT_TRUE(w.chkDiscardQYX.checked());
    EXPECT_TRUE(w.chkDiscardQQQ.checked());
}

TEST_F(WizardTest, AValueThatDoesNotConvertEndsTheOpeningAndTheFileIsWrittenAnew) {
    // The settings are applied in turn: the mode takes effect, the grid system fails, and the
    // check box after it is not reached. That is why its stored -1 is lost and the rewritten file
    // holds 0.
    writeSettings("rgOutputMode=1\r\nrgGridSystem=two\r\nchkDiscardQYX=-1\r\n");
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    try {
        TdlgExportWizard::Create(environment());
        FAIL() << "the wizard opened";
    } catch (const SettingsValueError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("rgGridSystem"), std::string::npos) << message;
        // The path of the settings file is part of the message, along with the key and the reason
        // for the refusal, since the user may have to open it.
        EXPECT_NE(message.find(settingsFile.string()), std::string::npos) << message;
        EXPECT_NE(message.find("'two' is not a valid integer value"), std::string::npos) << message;
    }
    // Written from the state at that moment: the mode applied, the rest initial.
    const SettingsFile rewritten = SettingsFile::Read(settingsFile);
    EXPECT_EQ(rewritten.Value("rgOutputMode"), "1");
    EXPECT_EQ(rewritten.Value("rgGridSystem"), "-1");
    EXPECT_EQ(rewritten.Value("chkDiscardQYX"), "0");
    // ... so the next opening works.
    EXPECT_NO_THROW(open());
}

TEST_F(WizardTest, ACheckBoxValueThatDoesNotConvertEndsTheOpeningToo) {
    writeSettings("chkDiscardQQQ=maybe\r\n");
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    EXPECT_THROW(TdlgExportWizard::Create(environment()), SettingsValueError);
}

TEST_F(WizardTest, AMemoOfSeveralLinesIsStoredAsOne) {
    TdlgExportWizard& w = open();
    // The line breaks are removed without anything taking their place, so the entries stay apart
    // only through the semicolons already typed. The settings file holds one value per line, which
    // is why the memo cannot keep its own lines.
    w.mmMTBsToInclude.setText("1234;\n5678;\r\n9012");
    const SettingsEntries entries = w.CurrentSettings();
    ASSERT_EQ(entries.size(), 11u);
    // The region is the last of the eleven entries, matching the order in which they are saved.
    EXPECT_EQ(entries.back(), (std::pair<std::string, std::string>{"mmMTBsToInclude", "1234;5678;9012"}));
}

TEST_F(WizardTest, ABatchWizardWithoutASettingsFileNeitherReadsNorWritesTheDefault) {
    writeSettings("rgOutputMode=1\r\n");
    host = std::make_unique<FakeHost>(ReportTable::OccurrenceKeyAndType);
    WizardEnvironment env = environment();
    // An empty path means that there is no settings file at all; it does not fall back to the
    // default one, whose stored mode of 1 would otherwise show up in the control below.
    env.settingsFile.clear();
    env.saveSettingsOnClose = false;
    wizard = TdlgExportWizard::Create(env);
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->rgOutputMode.itemIndex(), -1);
    // Changes a control so that an unwanted save would have something different to write. The file
    // written at the start must still be unchanged after the wizard has gone.
    wizard->rgOutputMode.click(0);
    wizard.reset();
    EXPECT_EQ(readBytes(settingsFile), "rgOutputMode=1\r\n");
}

}  // namespace
}  // namespace brindle::wizard::testing
