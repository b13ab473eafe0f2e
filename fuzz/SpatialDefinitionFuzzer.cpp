// Fuzzes the spatial system definition reader with any bytes as a definition
// file. A definition that loads loads the same from its document written back
// (unless a left-out comment splits a text), and turns a point into a reference
// or the hemisphere form without throwing.
#include "FuzzSupport.h"

#include "platform/Regional.h"
#include "platform/RecordingFeedback.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GridloreException.h"
#include "spatial/ScriptEngine.h"
#include "spatial/SpatialSystem.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using brindle::fuzz::check;
namespace platform = brindle::platform;
namespace spatial = brindle::spatial;

// Gives every pair back unchanged, as an identity transformation would.
class IdentityLibrary : public spatial::GeodeticCalls {
public:
    std::int32_t setlanguage(std::uint32_t) override { return 1; }
    std::uint16_t coordtrans(double sourceX, double sourceY, std::uint32_t, std::uint32_t, double& targetX,
                             double& targetY, std::uint32_t, std::uint32_t, std::uint32_t) override {
        targetX = sourceX;
        targetY = sourceY;
        return 1;
    }
    std::uint16_t coordtrans3(double sourceX, double sourceY, std::uint32_t, std::uint32_t, double& targetX,
                              double& targetY, std::uint32_t, std::uint32_t) override {
        targetX = sourceX;
        targetY = sourceY;
        return 1;
    }
    std::int32_t setusercoordsys1(const spatial::UserProjection&) override { return 1; }
    std::string geterrorcode() override { return {}; }
};

// A script is a program its author runs on purpose, and a script that never
// ends would stop the fuzzer for nothing; the scripts of a definition are
// replaced by this one, so the reader's handling of script definitions is
// fuzzed and the script engine is not.
constexpr const char* kScript = "function CoordsToRef(y, x, separator) { return y + separator + x; }";

void replaceScripts(const pugi::xml_node& root) {
    const pugi::xml_node method = root.child("calcmethod");
    if (std::string_view(method.attribute("type").value()) != "script") return;
    for (const char* name : {"reftocoords", "coordstoref"})
        if (pugi::xml_node script = method.child(name)) script.text().set(name == std::string_view("coordstoref") ? kScript : "");
}

// The loaded definition, or none when the reader refuses it with one of its errors.
std::unique_ptr<spatial::TSpatialSystem> load(const pugi::xml_node& root, spatial::GeodeticCalls& library,
                                              platform::UiServices& ui) {
    try {
        return std::make_unique<spatial::TSpatialSystem>(root, library, ui, "fuzz.xml");
    } catch (const spatial::EGridloreException&) {
    } catch (const platform::ConversionError&) {
    } catch (const spatial::ScriptError&) {
    }
    return nullptr;
}

// Whether two texts of one element follow each other, as around a comment or a
// processing instruction the parser leaves out. The reader takes an element's
// first text; written back, the two become one text, so such a document cannot
// be expected to read the same from its written form.
bool hasSplitText(const pugi::xml_node& node) {
    bool previousText = false;
    for (const pugi::xml_node child : node.children()) {
        const bool text = child.type() == pugi::node_pcdata;
        if (text && previousText) return true;
        if (child.type() == pugi::node_element && hasSplitText(child)) return true;
        previousText = text;
    }
    return false;
}

bool sameDefinition(const spatial::TSpatialSystem& a, const spatial::TSpatialSystem& b) {
    return a.Caption() == b.Caption() && a.Code() == b.Code() && a.EquivalentBaseCode() == b.EquivalentBaseCode() &&
           a.CoordSys() == b.CoordSys() && a.RefSys() == b.RefSys() && a.StripNo() == b.StripNo() &&
           a.XOrigin() == b.XOrigin() && a.YOrigin() == b.YOrigin() && a.hasScriptEngine() == b.hasScriptEngine();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::setRegionalSettings(platform::RegionalSettings{'.', ','});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the list reads a file: pugixml's defaults; a document of another root is no definition.
    pugi::xml_document document;
    if (!document.load_buffer(data, size)) return 0;
    const pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) != "spatialrefsystem") return 0;
    replaceScripts(root);

    IdentityLibrary library;
    platform::RecordingFeedback ui;
    const auto system = load(root, library, ui);
    if (!system) return 0;
    const std::string code = root.attribute("code").value();
    check(system->Code() == code, "the code is the code attribute", code);
    check(system->Caption() == (root.attribute("caption").value()[0] ? root.attribute("caption").value() : code),
          "the caption is the caption attribute, else the code", code);

    if (!hasSplitText(root)) {
        // Raw, so writing adds no blanks between elements that a text could pick up.
        std::ostringstream out;
        document.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        const std::string written = out.str();
        pugi::xml_document again;
        check(bool(again.load_buffer(written.data(), written.size(), pugi::parse_default, pugi::encoding_utf8)),
              "the written document is well-formed", written);
        const auto reloaded = load(again.document_element(), library, ui);
        check(reloaded && sameDefinition(*system, *reloaded), "the written document loads the same definition",
              written);
    }

    for (const auto& [latitude, longitude] : {std::pair{"52.03", "9.07"}, std::pair{"-33.9", "-70.6"}}) {
        try {
            const std::string reference = system->LatLongToRef(latitude, longitude);
            check(!reference.empty(), "a point has a reference or the hemisphere form", code);
        } catch (const std::exception& error) {
            brindle::fuzz::fail("only an unreadable number makes a reference throw", error.what());
        }
    }
    return 0;
}
