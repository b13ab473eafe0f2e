// Grid-square centres; see GridCentres.h.
#include "preparation/GridCentres.h"

#include "db/Connection.h"
#include "db/Statements.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "preparation/RunContext.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GridSquareCentre.h"

#include <vector>

namespace brindle::preparation {

namespace {

constexpr std::size_t kCentreWidth = 16;  // VARCHAR(16) of center_x and center_y

struct GridRow {
    std::string grid;  // as stored, and stored so again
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

void BuildGridCentres(RunContext& run) {
    using db::GridSquareColumn;
    auto& connection = run.connection();
    const auto& sql = run.sql().gridCentres;
    connection.execute(sql.create);

    // Read first: the walk must not see its own rows.
    std::vector<GridRow> rows;
    // A run of parts has its squares from all its parts.
    const std::string_view squares = run.parts().empty() ? sql.select : run.sql().parts.selectPartSquares;
    for (auto set = connection.query(squares); !set.eof(); set.next())
        rows.push_back({set.field(db::at(GridSquareColumn::Grid)).asText(),
                        set.field(db::at(GridSquareColumn::OutputSys)).asText()});

    spatial::GeodeticCalls& library = run.geodesy();
    // One transaction for all the rows: each statement on its own would end a
    // transaction of its own, whose cost grows with the temporary tables.
    db::Transaction transaction(connection);
    for (const auto& row : rows) {
        const auto centre = spatial::GridSquareCentre(platform::withoutBlanksAround(row.grid), spatial::NotationOfSystem(row.outputsys));
        const auto latLong = spatial::CentreToOutputLatLong(library, centre.X, centre.Y);
        connection.execute(sql.insert, {row.grid, row.outputsys, centreText(latLong.Long), centreText(latLong.Lat)});
    }
    transaction.commit();
}

}  // namespace brindle::preparation
