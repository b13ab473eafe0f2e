// The files of the map formats; see MapFiles.h.
#include "writers/MapFiles.h"

#include "platform/Error.h"

#include <cpl_conv.h>
#include <ogr_srs_api.h>

#include <cmath>
#include <cstdio>

namespace brindle::writers {
namespace {

// Bytes of the name part: with the key and ".png.aux.xml" far below 255.
constexpr std::size_t kNameBytes = 120;

// ASCII for the letters German names and authorities use; none for another character.
const char* spelt(std::string_view character) {
    // Matched on whole UTF-8 characters as safePart cuts them out, so the letters have to be
    // precomposed; a letter followed by a combining accent is not found here.
    static const std::pair<std::string_view, const char*> kSpellings[] = {
        {"ä", "ae"}, {"ö", "oe"}, {"ü", "ue"}, {"Ä", "Ae"}, {"Ö", "Oe"}, {"Ü", "Ue"}, {"ß", "ss"},
        {"é", "e"},  {"è", "e"},  {"ë", "e"},  {"á", "a"},  {"à", "a"},  {"ó", "o"},  {"í", "i"},
        {"ï", "i"},  {"ç", "c"},  {"ñ", "n"},  {"×", "x"},  {"ø", "o"},  {"å", "a"}};
    for (const auto& [from, to] : kSpellings)
        if (character == from) return to;
    return nullptr;
}

// Reads the length of a UTF-8 sequence from its first byte: 0xC3, which opens "ü", has the top
// bits 110 and gives 2. A stray continuation or invalid byte counts as 1, so safePart still moves
// on.
std::size_t characterLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;
}

std::string safePart(const std::string& text, std::size_t limit) {
    std::string safe;
    for (std::size_t i = 0; i < text.size() && safe.size() < limit;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Capped at the bytes left, so a sequence cut off at the end of the text is not read past
        // it.
        const std::size_t length = std::min(characterLength(c), text.size() - i);
        if (std::isalnum(c) != 0 || c == '-') {
            safe += static_cast<char>(c);
        } else if (const char* ascii = length > 1 ? spelt(std::string_view(text).substr(i, length)) : nullptr) {
            safe += ascii;
        } else if (!safe.empty() && safe.back() != '_') {
            safe += '_';
        }
        i += length;
    }
    // A spelling can add two letters at once: at 119 of 120 bytes, "ä" makes 121, which is cut
    // back to 120. The cut can also expose a "_", hence the trimming after it.
    if (safe.size() > limit) safe.resize(limit);
    while (!safe.empty() && safe.back() == '_') safe.pop_back();
    return safe;
}

std::string decimal(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

}  // namespace

// Falls back step by step so that the stem is not empty: name and key, either one alone, or
// "taxon". Different inputs can still give the same stem, which uniqueStems settles.
std::string mapFileStem(const std::string& latinName, const std::string& key) {
    std::string name = safePart(latinName, kNameBytes);
    const std::string safeKey = safePart(key, 64);
    if (name.empty()) return safeKey.empty() ? "taxon" : safeKey;
    return safeKey.empty() ? name : name + "_" + safeKey;
}

std::string worldFileText(const PageLayout& layout, double pixelsPerPoint) {
    // scale() is points per metre, so its product with pixels per point is pixels per metre, and
    // the inverse is the pixel size. A scale of 0.001 at 2 pixels per point gives 500 m.
    const double metresPerPixel = 1 / (layout.scale() * pixelsPerPoint);
    // The centre of the first pixel in page points: 0.25 at 2 pixels per point.
    const double half = 0.5 / pixelsPerPoint;
    // The vertical size is negative because picture rows run downwards while northings grow
    // upwards; the two zeros say that the picture is not rotated.
    return decimal(metresPerPixel) + "\n" + decimal(0) + "\n" + decimal(0) + "\n" + decimal(-metresPerPixel) + "\n" +
           decimal(layout.eastingOf(half)) + "\n" + decimal(layout.northingOf(half)) + "\n";
}

std::string auxXmlText(int epsg) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    std::string wkt;
    if (OSRImportFromEPSG(srs, epsg) == OGRERR_NONE) {
        char* text = nullptr;
        if (OSRExportToWkt(srs, &text) == OGRERR_NONE && text != nullptr) wkt = text;
        CPLFree(text);
    }
    // Released before the throw below, since the raw handle has no owner that would free it.
    OSRDestroySpatialReference(srs);
    if (wkt.empty()) throw platform::Error("The reference system EPSG:" + std::to_string(epsg) + " is unknown to GDAL.");
    // WKT holds quotes, never "<" or "&".
    return "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"1,2\">" + wkt + "</SRS>\n</PAMDataset>\n";
}

// Cairo is C code, so an exception must not pass through it. The first one is kept for finish(),
// and later calls are refused so that nothing is appended after a gap.
cairo_status_t CairoFileSink::write(void* sink, const unsigned char* data, unsigned int length) {
    auto& self = *static_cast<CairoFileSink*>(sink);
    if (self.failure_) return CAIRO_STATUS_WRITE_ERROR;
    try {
        self.stream_.write(std::string_view(reinterpret_cast<const char*>(data), length));
        return CAIRO_STATUS_SUCCESS;
    } catch (...) {
        self.failure_ = std::current_exception();
        return CAIRO_STATUS_WRITE_ERROR;
    }
}

void CairoFileSink::finish(cairo_status_t status) {
    // The kept exception goes first because it says what went wrong with the file; Cairo's status
    // would only report a write error. The stream is closed only when both checks pass.
    if (failure_) std::rethrow_exception(failure_);
    checkCairo(status);
    stream_.close();
}

}  // namespace brindle::writers
