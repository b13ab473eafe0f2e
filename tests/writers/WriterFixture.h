// A host database with the prepared tables of a run (#interim, #output) on an
// in-memory connection, a run context, a scratch folder, and the independent
// readers the tests check the written files with.
#pragma once

#include "db/HostSchema.h"
#include "db/SqliteConnection.h"
#include "db/Statements.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "preparation/InterimTable.h"

#include "preparation/RunContext.h"
#include "support/IndependentReaders.h"
#include "support/RegionalScope.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace brindle::writers::test {

namespace fs = std::filesystem;

struct Taxon {
    std::string key;
    std::string name;
    db::Value commonName;
    db::Value authority;
    db::Value attribute;
};

// One #interim row; the columns the writers do not read keep fixed values.
struct InterimRow {
    std::string key;
    std::string mtbq = "3920324";
    db::Value lat = 52.03;
    db::Value lon = 9.07;
    std::string status = "*";
    std::string rastUn = "";
    std::string feU = "";
    std::string feH = "";
    std::string usr = "";
    std::string spatref = "52.03N 9.07E";
    std::string spatrefsys = "LTLN";
    std::string outputsys = "QQQ";
    std::string sampleKey = "SAMPLE0000000001";
};

struct OutputRow {
    std::string key;
    std::string grid;
    std::string outputsys = "QQQ";
    std::string status = "*";
    std::string rastUn = "";
};

using brindle_test::CommandResult;
using brindle_test::json;
using brindle_test::jsonRow;
using brindle_test::lines;
using brindle_test::readBytes;
using brindle_test::readCsv;
using brindle_test::readDbf;
using brindle_test::runCommand;
using brindle_test::shellQuote;
using preparation::OutputMode;

class WriterTest : public ::testing::Test {
protected:
    WriterTest() {
        db::createRecordsTables(connection);
        connection.execute(db::statementCatalogue(connection.dialect()).interim.create);
        options.outputFolder = folder.path().string() + "/";
    }

    // A run with the options as they stand now and the run's own centre
    // builder, with #taxa gathered from #interim as the preparation leaves it;
    // each call starts another run with the same feedback.
    preparation::RunContext& run() {
        context_.reset();  // one run at a time holds the connection's interrupt check
        context_ = std::make_unique<preparation::RunContext>(
            preparation::RunEnvironment{connection, preparation::ReportKind::TaxonOccurrenceKey, BRINDLE_ADDIN_DIR,
                                        registry},
            options, feedback);
        // Pumps counted by a test are the row loop's, not a statement's heartbeat.
        if (countsRowPumps_) connection.setInterruptCheck({});
        preparation::GatherRunTaxa(*context_);
        return *context_;
    }
    // The same with a centre builder that stands in for BuildGridCentres: the
    // centres the test gives, by grid; a grid of #output without one gets no row.
    preparation::RunContext& runWithCentres(std::map<std::string, std::pair<std::string, std::string>> byGrid) {
        run().setGridCentreBuilder([this, byGrid](preparation::RunContext& run) {
            ++centreBuilds;
            connection.execute(run.sql().gridCentres.create);
            for (const auto& [grid, centre] : byGrid)
                connection.execute("INSERT INTO [#gridcenter] VALUES (?, 'QQQ', ?, ?)",
                                   {grid, centre.first, centre.second});
        });
        return *context_;
    }

    void addTaxon(const Taxon& t) {
        const std::string version = "TV" + t.key.substr(2);
        connection.execute("INSERT INTO Taxon_Version (Taxon_Version_Key, Taxon_Key, Attribute) VALUES (?, ?, ?)",
                           {version, "TX" + t.key.substr(2), t.attribute});
        connection.execute(
            "INSERT INTO Taxon_List_Item (Taxon_List_Item_Key, Taxon_Version_Key, Taxon_List_Version_Key, "
            "Preferred_Name) VALUES (?, ?, 'LISTVERSION00001', ?)",
            {t.key, version, t.key});
        connection.execute(
            "INSERT INTO Index_Taxon_Name (Taxon_List_Item_Key, Taxon_List_Version_Key, Actual_Name, "
            "Common_Name, Authority) VALUES (?, 'LISTVERSION00001', ?, ?, ?)",
            {t.key, t.name, t.commonName, t.authority});
    }

    void addInterim(const InterimRow& r) {
        connection.execute(
            "INSERT INTO [#interim] (Taxon_List_Item_Key, MTBQ, OUTPUTSYS, STATUS, RAST_UN, FE_U, FE_H, USR, "
            "Lat, Long, SPATREF, SPATREFSYS, Taxon_Occurrence_Key, Sample_Key) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'OCCURRENCE000001', ?)",
            {r.key, r.mtbq, r.outputsys, r.status, r.rastUn, r.feU, r.feH, r.usr, r.lat, r.lon, r.spatref,
             r.spatrefsys, r.sampleKey});
    }

    void createOutput() {
        connection.execute(
            "CREATE TEMP TABLE IF NOT EXISTS [#output] (tlikey CHAR(16), grid VARCHAR(8) COLLATE DATABASE_DEFAULT, "
            "outputsys VARCHAR(3) COLLATE DATABASE_DEFAULT, status VARCHAR(1) COLLATE DATABASE_DEFAULT, "
            "rast_un VARCHAR(1) COLLATE DATABASE_DEFAULT)");
    }

    void addOutput(const OutputRow& r) {
        createOutput();
        connection.execute("INSERT INTO [#output] VALUES (?, ?, ?, ?, ?)",
                           {r.key, r.grid, r.outputsys, r.status, r.rastUn});
    }

    // Presses Cancel at the given pump of the message loop (1 for the first).
    void cancelAtPump(int pump) {
        countsRowPumps_ = true;
        ui.onPump = [this, pump](int count) {
            if (count == pump) feedback.requestCancel();
        };
    }

    brindle_test::ScratchFolder folder;
    brindle_test::RegionalScope point{'.', ','};
    std::unique_ptr<db::SqliteConnection> connectionOwner = db::SqliteConnection::openInMemory();
    db::Connection& connection = *connectionOwner;
    platform::Registry registry;
    preparation::RunOptions options;
    platform::RecordingFeedback feedback;
    // The same feedback, by the name the tests of messages use.
    platform::RecordingFeedback& ui = feedback;
    int centreBuilds = 0;

private:
    std::unique_ptr<preparation::RunContext> context_;
    bool countsRowPumps_ = false;
};

}  // namespace brindle::writers::test
