// A host database with the prepared tables of a run (#interim, #output) on an
// in-memory connection, a run context, a scratch folder, and the independent
// readers the tests check the written files with.
#pragma once

#include "db/Connection.h"
#include "db/HostSchema.h"
#include "platform/Regional.h"
#include "platform/Registry.h"
#include "platform/ScriptedUi.h"
#include "preparation/SimpleRunContext.h"
#include "preparation/Statements.h"
#include "writers/GridCentres.h"
#include "support/RunCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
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
using brindle_test::runCommand;
using brindle_test::shellQuote;

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

inline std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text as Python's json.dumps writes it (ensure_ascii), from UTF-8.
inline std::string json(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char buffer[8];
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20) { std::snprintf(buffer, sizeof buffer, "\\u%04x", c); out += buffer; }
        else if (c < 0x80) out += static_cast<char>(c);
        else {
            // Two- and three-byte sequences are all the fixtures use.
            unsigned code = 0;
            if ((c & 0xE0) == 0xC0) {
                code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
                i += 1;
            } else {
                code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                       (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
                i += 2;
            }
            std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
            out += buffer;
        }
    }
    return out + "\"";
}

// A row as read_back.py prints it: ["a", "b"].
inline std::string jsonRow(const std::vector<std::string>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + json(values[i]);
    return out + "]";
}

// The Python that has dbfread (Debian's), preferring the build's own.
inline std::string pythonWithDbfread() {
    const std::string configured = BRINDLE_PYTHON;
    if (!configured.empty() && runCommand(configured + " -c 'import dbfread'").status == 0) return configured;
    return "/usr/bin/python3";
}

inline std::string readBackScript() {
    return std::string(BRINDLE_SOURCE_DIR) + "/tests/writers/read_back.py";
}

// The rows of a CSV file through Python's csv module, one JSON line per row.
inline std::vector<std::string> readCsv(const fs::path& file, char separator,
                                        const std::string& encoding = "cp1252") {
    const auto result = runCommand(std::string(BRINDLE_PYTHON) + " " + readBackScript() + " csv " +
                                   shellQuote(file.string()) + " " + shellQuote(std::string(1, separator)) +
                                   " " + encoding);
    EXPECT_EQ(result.status, 0) << result.output;
    return lines(result.output);
}

// The fields and then the records of a dBase file through dbfread.
inline std::vector<std::string> readDbf(const fs::path& file, const std::string& encoding = "cp1252") {
    const auto result = runCommand(pythonWithDbfread() + " " + readBackScript() + " dbf " +
                                   shellQuote(file.string()) + " " + encoding);
    EXPECT_EQ(result.status, 0) << result.output;
    return lines(result.output);
}

class WriterTest : public ::testing::Test {
protected:
    WriterTest()
        : connection(db::Connection::openInMemory()), run(connection, ui, fs::path(BRINDLE_ADDIN_DIR)) {}

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::temp_directory_path() /
                 (std::string("brindle-writers-") + info->test_suite_name() + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        db::createRecordsTables(connection);
        connection.execute(preparation::statements::sqlite::kCreateInterim);
        run.mutableValues().outputFolder = folder.string() + "/";
        platform::setRegionalSettings({'.', ','});
    }
    void TearDown() override {
        platform::setRegionalSettings({'.', ','});
        std::error_code ec;
        fs::remove_all(folder, ec);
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

    // Stands in for BuildGridCentres: the centres the test gives, by grid; a
    // grid of #output without one gets no row.
    GridCentreBuilder centres(std::map<std::string, std::pair<std::string, std::string>> byGrid) {
        return [this, byGrid](preparation::RunContext&) {
            ++centreBuilds;
            connection.execute(preparation::statements::sqlite::kCreateGridCenter);
            for (const auto& [grid, centre] : byGrid)
                connection.execute("INSERT INTO [#gridcenter] VALUES (?, 'QQQ', ?, ?)",
                                   {grid, centre.first, centre.second});
        };
    }

    // Presses Cancel at the given pump of the message loop (1 for the first).
    void cancelAtPump(int pump) {
        ui.onPump = [this, pump](int count) {
            if (count == pump) run.requestCancel();
        };
    }

    fs::path folder;
    db::Connection connection;
    platform::ScriptedUi ui;
    preparation::SimpleRunContext run;
    int centreBuilds = 0;
};

}  // namespace brindle::writers::test
