// Grid-square centres; see GridCentres.h.
#include "preparation/GridCentres.h"

#include "db/Connection.h"
#include "platform/Regional.h"
#include "preparation/RunContext.h"
#include "preparation/Statements.h"
#include "spatial/GeoDll32.h"
#include "spatial/GridSquareCentre.h"

#include <vector>

namespace brindle::preparation {

namespace sql = statements::sqlite;

namespace {

constexpr std::size_t kCentreWidth = 16;  // VARCHAR(16) of center_x and center_y

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct GridRow {
    std::string grid;       // as stored, the key of the update
    std::string outputsys;
};

}  // namespace

std::string centreText(const std::string& regionalText) {
    std::string text = regionalText;
    const auto at = text.find(platform::regionalSettings().decimalSeparator);
    if (at != std::string::npos) text[at] = '.';
    if (text.size() > kCentreWidth) text.resize(kCentreWidth);
    return text;
}

void BuildGridCentres(RunContext& context) {
    spatial::GeodeticBinding library(context.addinPath(), context.ui());
    BuildGridCentres(context, library);
}

void BuildGridCentres(RunContext& context, spatial::GeodeticCalls& library) {
    auto& connection = context.hostConnection();
    connection.execute(sql::kCreateGridCenter);
    connection.execute(sql::kFillGridCenter);

    // Read first: the walk must not see its own updates of the table.
    std::vector<GridRow> rows;
    for (auto set = connection.query(sql::kSelectGridCenter); !set.eof(); set.next())
        rows.push_back({set.field(0).asText(), set.field(1).asText()});

    for (const auto& row : rows) {
        const auto centre = spatial::GridSquareCentre(trimmed(row.grid),
                                                      spatial::NotationOfSystem(row.outputsys));
        const auto latLong = spatial::CentreToOutputLatLong(library, centre.X, centre.Y);
        connection.execute(sql::kSetGridCenter, {centreText(latLong.Long), centreText(latLong.Lat),
                                                 row.grid, row.outputsys});
    }
}

}  // namespace brindle::preparation
