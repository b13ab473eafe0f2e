// A headless wizard for tests: an in-memory host database with a report table,
// a scripted UI, an empty registry, fake run steps that record what they were
// asked, and a scratch folder for settings and output.
#pragma once

#include "db/Connection.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"
#include "wizard/ExportWizard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace brindle::wizard::testing {

namespace fs = std::filesystem;

enum class ReportTable { OccurrenceKeyAndType, TaxonOccurrenceKey, NoKeys };

class FakeHost : public IHostApplication, public IRecorder2000, public IHostDataAccess {
public:
    explicit FakeHost(ReportTable table) : connection(db::Connection::openInMemory()) {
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

    db::Connection connection;
    bool failToCreate = false;
};

// Records every call with the caption shown at that moment; hooks let a test
// act inside a step (press Cancel, add warnings, fail).
class FakeSteps : public TExportSteps {
public:
    struct Dbf : TDbfOutput {
        explicit Dbf(FakeSteps& owner) : owner(owner) {}
        ~Dbf() override { owner.calls.push_back("dbf freed"); }
        void WriteDataTable(bool aggregated) override {
            owner.record(aggregated ? "dbf data aggregated" : "dbf data finest");
            writeFile("DATA.DBF");
        }
        void WriteTaxaTable() override {
            owner.record("dbf taxa");
            writeFile("TAXA.DBF");
        }
        void Close() override { owner.record("dbf close"); }
        void writeFile(const char* name) {
            std::ofstream(fs::path(owner.context->values().outputFolder) / name) << name;
        }
        FakeSteps& owner;
    };

    void Prepare(preparation::RunContext& run) override {
        context = &run;
        record("prepare");
    }
    void WriteCsv(preparation::RunContext& run, bool aggregated) override {
        record(aggregated ? "csv aggregated" : "csv finest");
        std::ofstream(run.values().outputFile) << "csv";
    }
    void WriteShape(preparation::RunContext& run, bool aggregated) override {
        record(aggregated ? "shape aggregated" : "shape finest");
        std::ofstream(run.values().outputFile) << "shp";
    }
    std::unique_ptr<TDbfOutput> OpenDbfOutput(preparation::RunContext&) override {
        record("dbf open");
        return std::make_unique<Dbf>(*this);
    }
    void DropInterim(preparation::RunContext&) override { record("drop interim"); }

    void record(const std::string& call) {
        calls.push_back(call);
        captionAt.push_back(wizard ? wizard->lblExportProgress.Caption : "");
        if (hook) hook(call);
    }

    TdlgExportWizard* wizard = nullptr;
    preparation::RunContext* context = nullptr;
    std::vector<std::string> calls;
    std::vector<std::string> captionAt;
    // Called after each call is recorded, with its name.
    std::function<void(const std::string&)> hook;
};

inline std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::temp_directory_path() / ("brindle-wizard-" + std::to_string(random()));
        fs::create_directories(folder / "out");
        settingsFile = folder / "appdata" / "Brindle" / "settings.ini";
    }
    void TearDown() override {
        wizard.reset();
        std::error_code error;
        fs::permissions(folder / "out", fs::perms::all, error);
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(folder, error);
    }

    TWizardEnvironment environment() {
        TWizardEnvironment env{ui, *host, registry, steps};
        env.settingsFile = settingsFile;
        env.defaultSettingsFile = settingsFile;
        env.addinPath = folder / "addin";
        return env;
    }

    // Creates the wizard; fails the test when it refuses to open.
    TdlgExportWizard& open(ReportTable table = ReportTable::OccurrenceKeyAndType) {
        host = std::make_unique<FakeHost>(table);
        wizard = TdlgExportWizard::Create(environment());
        if (!wizard) throw std::runtime_error("the wizard refused to open");
        steps.wizard = wizard.get();
        return *wizard;
    }

    void writeSettings(const std::string& text) {
        fs::create_directories(settingsFile.parent_path());
        writeBytes(settingsFile, text);
    }

    // Options that pass every page check: finest mode, MTBQ, dBase into out/.
    void fillValidOptions(TdlgExportWizard& w, int format = 0, int mode = 0, int grid = 1) {
        w.rgOutputMode.Click(mode);
        w.rgSynonymHandling.Click(0);
        w.rgOutputFileFormat.Click(format);
        w.eOutputDir.Text = (folder / "out").string();
        w.rgGridSystem.Click(grid);
    }

    fs::path folder;
    fs::path settingsFile;
    platform::ScriptedUi ui;
    platform::Registry registry;
    FakeSteps steps;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TdlgExportWizard> wizard;
};

}  // namespace brindle::wizard::testing
