// Small records databases for the preparation tests: an in-memory host with the
// records schema, a report, an add-in folder with the shipped Brindle files and
// a run context over them.
#pragma once

#include "db/HostSchema.h"
#include "db/RecordsWriter.h"
#include "db/SqliteConnection.h"
#include "platform/Registry.h"
#include "platform/RecordingFeedback.h"
#include "preparation/NonGermanConversion.h"

#include "preparation/RunContext.h"
#include "preparation/Synonyms.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace brindle::preparation::testing {

namespace fs = std::filesystem;

using brindle_test::ScratchFolder;

inline void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// Answers from a table of "lat|long" texts; every other point lies outside the grid.
class TableConverter : public ReferenceConverter {
public:
    explicit TableConverter(std::map<std::string, std::string> table) : table_(std::move(table)) {}
    std::string LatLongToRef(const std::string& latitude, const std::string& longitude) override {
        calls.push_back(latitude + "|" + longitude);
        const auto at = table_.find(latitude + "|" + longitude);
        return at == table_.end() ? "LTLN: outside" : at->second;
    }
    std::vector<std::string> calls;

private:
    std::map<std::string, std::string> table_;
};

// The MTB quadrant reference (seven characters) of a point, taking latitude and
// longitude as the grid's own graticule; "LTLN" beyond sheet rows and columns 1 to 99.
class GraticuleConverter : public ReferenceConverter {
public:
    std::string LatLongToRef(const std::string& latitude, const std::string& longitude) override {
        const double lat = std::stod(latitude);
        const double lon = std::stod(longitude);
        const int row = 8 + static_cast<int>(std::floor((55.2 - lat) / 0.1));
        const int column = 1 + static_cast<int>(std::floor((lon - 35.0 / 6.0) * 6.0));
        if (row < 1 || row > 99 || column < 1 || column > 99) return "LTLN: beyond the grid";
        double south = 55.1 - (row - 8) * 0.1;
        double west = 35.0 / 6.0 + (column - 1) / 6.0;
        double height = 0.1;
        double width = 1.0 / 6.0;
        char text[8];
        std::snprintf(text, sizeof text, "%02d%02d", row, column);
        std::string reference = text;
        for (int level = 0; level < 3; ++level) {
            height /= 2;
            width /= 2;
            const bool north = lat >= south + height;
            const bool east = lon >= west + width;
            if (north) south += height;
            if (east) west += width;
            reference += static_cast<char>('1' + (north ? 0 : 2) + (east ? 1 : 0));
        }
        return reference;
    }
};

// One record of a fixture: an occurrence with its preferred determination and its own sample.
struct Record {
    std::string id;  // unique per fixture, 1 to 8 characters
    std::string taxon = "TLI0000000000001";
    std::string spatialRef;
    std::string system = "QQQ";
    std::optional<double> lat = 52.0;
    std::optional<double> lon = 9.0;
    int dateStart = 40000;
    int dateEnd = 40000;
};

class PreparationTest : public ::testing::Test {
protected:
    PreparationTest() : writer(connection) {
        db::createRecordsTables(connection);
        db::createRecordsIndexes(connection);
        connection.execute("CREATE TEMP TABLE [#Report_Output] (Taxon_Occurrence_Key CHAR(16))");
        const fs::path shipped = fs::path(BRINDLE_SOURCE_DIR) / "data" / "addin" / "Brindle";
        fs::create_directories(addin.path() / "Brindle");
        for (const auto& entry : fs::directory_iterator(shipped))
            fs::copy_file(entry.path(), addin.path() / "Brindle" / entry.path().filename());
        setUseRecommendedNames(false);
        setGrid("MTBQQQ");
    }

    void setUseRecommendedNames(bool on) {
        registry.writeDword(platform::kHostUserSettingsKey, kUseRecommendedTaxonNames, on ? 1 : 0);
    }
    void setGrid(const std::string& name) { options.grid = findGridSystem(name)->id; }
    // The region memo's lines, as the wizard turns them into the run's sheets.
    void setRegion(const std::vector<std::string>& memoLines) {
        std::string text;
        for (const auto& line : memoLines) text += line;
        options.regionSheets = splitMtbList(CleanMtbList(text));
    }

    // A run on the fixture's database with the options as they stand now; each
    // call starts another run with the same feedback.
    RunContext& run() {
        context_.reset();  // one run at a time holds the connection's interrupt check
        context_ = std::make_unique<RunContext>(
            RunEnvironment{connection, reportKind, addin.path().string() + "/", registry}, options, feedback);
        if (library_ != nullptr) context_->useGeodesy(*library_);
        return *context_;
    }
    // Runs from now on use this geodetic library, which must outlive them.
    void useGeodesy(spatial::GeodeticCalls& library) { library_ = &library; }

    static std::string occurrenceKey(const std::string& id) { return key("OCC", id); }
    static std::string sampleKey(const std::string& id) { return key("SMP", id); }
    static std::string key(const std::string& prefix, const std::string& id) {
        std::string k = prefix + std::string(16 - prefix.size() - id.size(), '0') + id;
        return k;
    }

    // The record's sample, occurrence, preferred determination and report row.
    void add(const Record& r, bool inReport = true) {
        db::SampleRow sample;
        sample.key = sampleKey(r.id);
        sample.spatialRef = r.spatialRef;
        sample.spatialRefSystem = r.system;
        sample.lat = r.lat;
        sample.lon = r.lon;
        sample.dateStart = r.dateStart;
        sample.dateEnd = r.dateEnd;
        writer.addSample(sample);
        writer.addOccurrence(occurrenceKey(r.id), sampleKey(r.id));
        writer.addDetermination(key("DET", r.id), occurrenceKey(r.id), r.taxon, true);
        if (inReport) report(occurrenceKey(r.id));
    }
    void report(const std::string& occurrence) {
        connection.execute("INSERT INTO [#Report_Output] VALUES (?)", {occurrence});
    }
    void addOccurrenceData(const std::string& id, db::MeasurementKeys keys, const std::string& data) {
        writer.addOccurrenceData(key("TOD" + std::to_string(++dataCount_), id), occurrenceKey(id), keys, data);
    }
    void addSampleData(const std::string& id, db::MeasurementKeys keys, const std::string& data) {
        writer.addSampleData(key("SD" + std::to_string(++dataCount_), id), sampleKey(id), keys, data);
    }

    // The rows of a query, fields joined by "|", NULL written as "NULL".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> result;
        for (auto set = connection.query(sql); !set.eof(); set.next()) {
            std::string row;
            for (int i = 0; i < set.fieldCount(); ++i) {
                if (i) row += "|";
                const auto& value = set.field(i);
                row += value.isNull() ? "NULL" : value.asText();
            }
            result.push_back(row);
        }
        return result;
    }
    // "id|MTBQ|OUTPUTSYS" of every #interim row, by id; the id is the end of the occurrence key.
    std::vector<std::string> interim(const std::string& columns = "MTBQ, OUTPUTSYS") {
        return rows("SELECT LTRIM(SUBSTR(Taxon_Occurrence_Key, 4), '0'), " + columns +
                    " FROM [#interim] ORDER BY 1");
    }

    ConverterFactory converter(std::map<std::string, std::string> table) {
        return [table](RunContext&) { return std::make_unique<TableConverter>(table); };
    }

    ScratchFolder addin;
    std::unique_ptr<db::SqliteConnection> connectionOwner = db::SqliteConnection::openInMemory();
    db::Connection& connection = *connectionOwner;
    db::RecordsWriter writer;
    platform::Registry registry;
    ReportKind reportKind = ReportKind::TaxonOccurrenceKey;
    RunOptions options;
    platform::RecordingFeedback feedback;
    // The same feedback, by the name the tests of messages use.
    platform::RecordingFeedback& ui = feedback;

private:
    std::unique_ptr<RunContext> context_;
    spatial::GeodeticCalls* library_ = nullptr;
    int dataCount_ = 0;
};

}  // namespace brindle::preparation::testing
