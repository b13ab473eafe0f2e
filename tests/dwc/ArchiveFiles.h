// Darwin Core Archives the tests make themselves, in the shapes real ones
// come in, each checked by Python's zipfile and xml.etree before use.
#pragma once

#include "support/RunCommand.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace brindle_test {

using ArchiveMembers = std::vector<std::pair<std::string, std::string>>;

// A zip of the members, through libzip; then Python's zipfile tests it and lists its names.
inline void writeZip(const std::filesystem::path& file, const ArchiveMembers& members) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << zip_strerror(archive);
    }
    ASSERT_EQ(zip_close(archive), 0);
    std::string expected;
    for (const auto& [name, bytes] : members) expected += name + "\n";
    const CommandResult checked = runCommand(
        std::string(BRINDLE_PYTHON) +
        " -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
        "print(\"\\n\".join(z.namelist()))' " + shellQuote(file.string()));
    ASSERT_EQ(checked.status, 0) << checked.output;
    ASSERT_EQ(checked.output, expected);
}

// The members as files of a folder.
inline void writeFolder(const std::filesystem::path& folder, const ArchiveMembers& members) {
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : members) writeBytes(folder / name, bytes);
}

// meta.xml of an occurrence core: its attributes, the file, the id column and the fields.
struct CoreDescription {
    std::string attributes{};  // fieldsTerminatedBy="\t" …
    std::string location = "occurrence.txt";
    std::string fields{};      // <field …/> elements
    std::string rowType = "http://rs.tdwg.org/dwc/terms/Occurrence";
};

// The text, which Python's xml.etree must read as an archive with an occurrence core.
inline std::string metaXml(const CoreDescription& core) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<archive xmlns=\"http://rs.tdwg.org/dwc/text/\" metadata=\"eml.xml\">\n"
        "  <core " + core.attributes + " rowType=\"" + core.rowType + "\">\n"
        "    <files><location>" + core.location + "</location></files>\n"
        "    <id index=\"0\"/>\n" + core.fields +
        "  </core>\n</archive>\n";
    const ScratchFolder folder;
    writeBytes(folder / "meta.xml", xml);
    const CommandResult parsed = runCommand(
        std::string(BRINDLE_PYTHON) +
        " -c 'import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "n = \"{http://rs.tdwg.org/dwc/text/}\"; print(r.tag == n + \"archive\", r.find(n + \"core\") is not None)' " +
        shellQuote((folder / "meta.xml").string()));
    EXPECT_EQ(parsed.output, "True True\n") << xml;
    return xml;
}

inline std::string field(int index, const std::string& term) {
    return "    <field index=\"" + std::to_string(index) + "\" term=\"http://rs.tdwg.org/dwc/terms/" + term + "\"/>\n";
}

inline std::string defaultField(const std::string& term, const std::string& value) {
    return "    <field term=\"http://rs.tdwg.org/dwc/terms/" + term + "\" default=\"" + value + "\"/>\n";
}

}  // namespace brindle_test
