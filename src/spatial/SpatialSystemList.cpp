/*
 * Loads the XML spatial system definitions of a folder into a list and looks systems up by code.
 * The constructor takes the files in name order, parses each one, builds a system from a fitting
 * root element and stores it beside its code. An error leaves the constructor as an exception, so
 * a list exists complete or not at all. FindSystem scans the entries in that same order, which
 * lets the file names decide between repeated codes.
 */
#include "spatial/SpatialSystemList.h"

#include "platform/I18n.h"
#include "platform/TextCompare.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GridloreException.h"

#include <pugixml.hpp>

#include <algorithm>

namespace brindle::spatial {
namespace {

constexpr const char* kDefinitionRoot = "spatialrefsystem";
constexpr const char* kNotWellFormed =
    N_("The spatial system definition file %s is not well-formed XML: %s (at byte %s).");
constexpr const char* kUnreadableFolder = N_("The folder %s of the spatial system definitions cannot be read: %s");

// "*.xml" as the Windows file search matches it: the extension in any letter case.
bool isDefinitionFileName(const std::filesystem::path& path) {
    return platform::equalsIgnoringCase(path.extension().string(), ".xml");
}

// Files sorted by name, so the first of two definitions with one code is always the same one.
std::vector<std::filesystem::path> definitionFiles(const std::filesystem::path& folder) {
    // The iterator would report an empty path as not existing, and the list would come out empty
    // instead of holding the current directory's definitions.
    const std::filesystem::path searched = folder.empty() ? std::filesystem::path(".") : folder;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(searched, error);
    if (error) {
        // A folder that does not exist holds no definitions, as an empty search finds none.
        if (error == std::errc::no_such_file_or_directory) return files;
        throw EGridloreException(
            platform::formatText(platform::tr(kUnreadableFolder), {searched.string(), error.message()}));
    }
    for (const auto& entry : it) {
        std::error_code statError;
        // With statError passed, an entry whose type cannot be read counts as no regular file and
        // is skipped instead of throwing.
        if (entry.is_regular_file(statError) && isDefinitionFileName(entry.path())) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
    return files;
}

}  // namespace

TSpatialSystemList::TSpatialSystemList(const std::filesystem::path& folder, GeodeticCalls& library,
                                       platform::Feedback& feedback) {
    pugi::xml_document document;
    for (const auto& file : definitionFiles(folder)) {
        const pugi::xml_parse_result parsed = document.load_file(file.c_str());
        if (!parsed)
            throw EGridloreException(platform::formatText(
                platform::tr(kNotWellFormed), {file.string(), parsed.description(), std::to_string(parsed.offset)}));
        // root points into document, which the next load_file replaces, so the node is good for
        // this pass only.
        const pugi::xml_node root = document.document_element();
        // Well-formed XML with another root element is passed over silently, while malformed XML
        // above ends the load.
        if (std::string_view(root.name()) != kDefinitionRoot) continue;
        auto system = std::make_unique<TSpatialSystem>(root, library, feedback, file.string());
        // A missing code attribute gives an empty string; the system is listed all the same.
        std::string code = root.attribute("code").value();
        entries_.emplace_back(std::move(code), std::move(system));
    }
}

TSpatialSystemList::~TSpatialSystemList() = default;

TSpatialSystem* TSpatialSystemList::FindSystem(std::string_view code) const {
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
        return platform::equalsIgnoringCase(entry.first, code);
    });
    return found == entries_.end() ? nullptr : found->second.get();
}

}  // namespace brindle::spatial
