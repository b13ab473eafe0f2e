// A headless wizard for tests: an in-memory host database with a report table,
// a scripted UI, an empty registry, fake run steps that record what they were
// asked, and a scratch folder for settings and output.
#pragma once

#include "db/SqliteConnection.h"
#include "platform/Registry.h"
#include "platform/ui/ScriptedUi.h"
#include "wizard/ExportWizard.h"
#include "writers/OutputFormats.h"
#include "support/FakeSteps.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brindle::wizard::testing {

namespace fs = std::filesystem;

enum class ReportTable { OccurrenceKeyAndType, TaxonOccurrenceKey, NoKeys };

class FakeHost : public IHostApplication, public IRecorder2000, public IHostDataAccess {
public:
    explicit FakeHost(ReportTable table) : connectionOwner(db::SqliteConnection::openInMemory()) {
        switch (table) {
            case ReportTable::OccurrenceKeyAndType:
                connection.execute("CREATE TEMP TABLE [#Report_Output] (Occurrence_Key CHAR(16), Type CHAR(1))");
                break;
            case ReportTable::TaxonOccurrenceKey:
                connection.execute("CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))");
                break;
            case ReportTable::NoKeys:
                connection.execute("CREATE TEMP TABLE [#Report_Output] (Sample_Key CHAR(16))");
                break;
        }
    }
    std::shared_ptr<IRecorder2000> CreateAutoApplicationSettings() override {
        if (failToCreate) throw std::runtime_error("no automation object");
        return std::shared_ptr<IRecorder2000>(this, [](IRecorder2000*) {});
    }
    IHostDataAccess& GetDataAccess() override { return *this; }
    db::Connection& GetConnection() override { return connection; }

    std::unique_ptr<db::SqliteConnection> connectionOwner;
    db::Connection& connection = *connectionOwner;
    bool failToCreate = false;
};

using brindle_test::FakeSteps;
using brindle_test::readBytes;
using brindle_test::writeBytes;

// The names in a folder, hidden ones too, sorted.
inline std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder / "out");
        settingsFile = folder / "appdata" / "Brindle" / "settings.ini";
    }
    void TearDown() override {
        wizard.reset();
        std::error_code error;
        fs::permissions(folder / "out", fs::perms::all, error);
    }

    WizardEnvironment environment() {
        WizardEnvironment env{ui, *host, registry};
        env.steps = &steps;
        env.settingsFile = settingsFile;
        env.defaultSettingsFile = settingsFile;
        env.addinPath = folder / "addin";
        env.recordsDatabase = recordsDatabase;
        return env;
    }

    // Creates the wizard; fails the test when it refuses to open.
    TdlgExportWizard& open(ReportTable table = ReportTable::OccurrenceKeyAndType) {
        host = std::make_unique<FakeHost>(table);
        wizard = TdlgExportWizard::Create(environment());
        if (!wizard) throw std::runtime_error("the wizard refused to open");
        return *wizard;
    }

    void writeSettings(const std::string& text) {
        fs::create_directories(settingsFile.parent_path());
        writeBytes(settingsFile, text);
    }

    // Options that pass every page check: finest mode, MTBQ, dBase into out/.
    void fillValidOptions(TdlgExportWizard& w, int format = 0, int mode = 0, int grid = 1) {
        w.rgOutputMode.click(mode);
        w.rgSynonymHandling.click(0);
        w.rgOutputFileFormat.click(format);
        w.eOutputDir.setText((folder / "out").string());
        w.rgGridSystem.click(grid);
    }

    brindle_test::ScratchFolder folder;
    fs::path settingsFile;
    // The host's records database file, when a test gives one.
    std::optional<fs::path> recordsDatabase;
    platform::ScriptedUi ui;
    platform::Registry registry;
    FakeSteps steps;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TdlgExportWizard> wizard;
};

}  // namespace brindle::wizard::testing
