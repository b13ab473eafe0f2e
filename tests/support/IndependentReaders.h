// The independent readers every test of a written file goes through: Python's
// csv module and dbfread (read_back.py prints what they read as JSON lines) and
// shapelib's shpdump, so a file is checked by a program that is not ours.
#pragma once

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace brindle_test {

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

// A text as Python's json.dumps writes it (ensure_ascii), from UTF-8.
inline std::string json(const std::string& text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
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

inline std::string readBackScript() { return std::string(BRINDLE_SOURCE_DIR) + "/tests/support/read_back.py"; }

// The rows of a CSV file through Python's csv module, one JSON line per row.
inline std::vector<std::string> readCsv(const std::filesystem::path& file, char separator,
                                        const std::string& encoding = "cp1252") {
    const auto result = runCommand(pythonWithDbfread() + " " + readBackScript() + " csv " + shellQuote(file.string()) +
                                   " " + shellQuote(std::string(1, separator)) + " " + encoding);
    EXPECT_EQ(result.status, 0) << result.output;
    return lines(result.output);
}

// The fields ([name, type, length]) and then the records of a dBase file
// through dbfread, one JSON line each; a value dbfread reads as missing is null.
inline std::vector<std::string> readDbf(const std::filesystem::path& file, const std::string& encoding = "cp1252") {
    const auto result = runCommand(pythonWithDbfread() + " " + readBackScript() + " dbf " +
                                   shellQuote(file.string()) + " " + encoding);
    EXPECT_EQ(result.status, 0) << result.output;
    return lines(result.output);
}

// The same as plain text: "name:type:length" of each field on one line, then
// each record's values joined by "|" (None when missing), as Python prints them.
inline CommandResult readDbfText(const std::filesystem::path& file, const std::string& encoding = "cp1252") {
    return runCommand(pythonWithDbfread() + " " + readBackScript() + " dbf-text " + shellQuote(file.string()) + " " +
                      encoding);
}

// shapelib's shpdump of a shapefile with the given options ("-validate", "-precision 15").
inline CommandResult shpdump(const std::filesystem::path& file, const std::string& options = {}) {
    return runCommand(std::string(BRINDLE_SHPDUMP) + " " + options + " " + shellQuote(file.string()));
}

// shapelib's dbfdump of a dBase file with the given options.
inline CommandResult dbfdump(const std::filesystem::path& file, const std::string& options = {}) {
    return runCommand(std::string(BRINDLE_DBFDUMP) + " " + options + " " + shellQuote(file.string()));
}

}  // namespace brindle_test
