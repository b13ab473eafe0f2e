// The run's options: where its files are written, and the region list.
#include "preparation/RunOptions.h"

#include "platform/I18n.h"
#include "platform/Regional.h"
#include "spatial/GridSquareCentre.h"

#include <algorithm>
#include <set>

namespace brindle::preparation {

// Only the file name is kept under the staging folder, so the final files of a run need distinct
// names even when their folders differ.
std::filesystem::path RunOptions::writtenPath(const std::filesystem::path& finalFile) const {
    if (stagingFolder.empty()) return finalFile;
    return std::filesystem::path(stagingFolder) / finalFile.filename();
}

// Blanks and line breaks go wherever they stand, even inside a number: "39 20" becomes "3920".
std::string CleanMtbList(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ') cleaned += c;
    // Just one closing semicolon is forgiven. "3920;;" becomes "3920;", which splits into "3920"
    // and an empty item that RegionSheets rejects.
    if (!cleaned.empty() && cleaned.back() == ';') cleaned.pop_back();
    return cleaned;
}

// Empty items are kept so that the caller can report them: "3920;;4122" gives three. An empty text
// gives no items rather than one empty item.
std::vector<std::string> splitMtbList(const std::string& cleaned) {
    std::vector<std::string> items;
    if (cleaned.empty()) return items;
    std::size_t start = 0;
    for (;;) {
        const auto end = cleaned.find(';', start);
        items.push_back(cleaned.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

namespace {

constexpr const char* kNoRegionEntry =
    N_("'%s' is neither an MTB sheet (four digits, such as 3920) nor a block of sheets (such as 3920-4122)");
constexpr const char* kEmptyRegionEntry = N_("an entry between two semicolons is empty");

// Exactly four ASCII digits pass, which lets sheetOf index the piece and subtract '0' without
// further checks.
bool isSheetNumber(std::string_view piece) {
    return piece.size() == 4 && std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct Sheet {
    int row, column;
};

// A sheet of the entry, in the series as a typed reference must be.
Sheet sheetOf(std::string_view piece, const std::string& entry) {
    // The message quotes the whole entry, not just the bad half of a block. This test comes before
    // the digits are used.
    if (!isSheetNumber(piece))
        throw platform::ConversionError(platform::formatText(platform::tr(kNoRegionEntry), {entry}));
    spatial::CheckSheetInSeries(piece);
    // The first two digits are the row and the last two the column: "3920" gives row 39, column
    // 20.
    return {(piece[0] - '0') * 10 + (piece[1] - '0'), (piece[2] - '0') * 10 + (piece[3] - '0')};
}

}  // namespace

// Sheets come out in the order of their first mention, and overlapping entries add no duplicates.
// An empty text gives an empty list; a bad entry throws, so no partial list is returned.
std::vector<std::string> RegionSheets(const std::string& text) {
    std::vector<std::string> sheets;
    std::set<std::string> seen;
    const auto add = [&](std::string sheet) {
        if (seen.insert(sheet).second) sheets.push_back(std::move(sheet));
    };
    for (const std::string& entry : splitMtbList(CleanMtbList(text))) {
        if (entry.empty()) throw platform::ConversionError(platform::tr(kEmptyRegionEntry));
        // The split is at the first dash, so in "3920-4122-1" the second piece is "4122-1", which
        // fails the four-digit test.
        const auto dash = entry.find('-');
        if (dash == std::string::npos) {
            // Called for its checks alone; the entry itself is already the sheet's text.
            sheetOf(entry, entry);
            add(entry);
            continue;
        }
        const Sheet a = sheetOf(std::string_view(entry).substr(0, dash), entry);
        const Sheet b = sheetOf(std::string_view(entry).substr(dash + 1), entry);
        // The two corners may come in either order: "3920-4122" and "4122-3920" both give rows 39
        // to 41 and columns 20 to 22, nine sheets, row by row.
        for (int row = std::min(a.row, b.row); row <= std::max(a.row, b.row); ++row)
            for (int column = std::min(a.column, b.column); column <= std::max(a.column, b.column); ++column)
                add(spatial::SheetNumber(row, column));
    }
    return sheets;
}

}  // namespace brindle::preparation
