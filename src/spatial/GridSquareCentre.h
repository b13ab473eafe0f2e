// The MTB grid geometry of grid-square centres, and the centre's transformation
// into the geographic system of the output.
#pragma once

#include <string>
#include <string_view>

namespace brindle::spatial {

class GeodeticCalls;

enum class GridNotation {
    Quadrant,  // QQQ: "RRCC", then up to three quadrant digits 1 to 4
    Minute,    // QYX: "RRCC", a quadrant digit, a row letter A to C, a column digit 1 to 5
};

// The notation of a system code: quadrant for "QQQ", minute for anything else.
GridNotation NotationOfSystem(std::string_view outputSys);

struct GridCentre {
    double X = 0;  // longitude in the MTB graticule (DHDN)
    double Y = 0;  // latitude
};

// A grid square in the grid's own graticule: its southern and western edges
// and its size, in degrees of DHDN latitude and longitude.
struct GridCell {
    double south = 0;
    double west = 0;
    double height = 0;
    double width = 0;
};

// The same square in whole steps of the outline lattice (MtbGraticule.h):
// the corners every outline is drawn from.
struct LatticeCell {
    long south = 0;
    long west = 0;
    long height = 0;
    long width = 0;
};

// The number of the sheet in that row and column, "RRCC".
std::string SheetNumber(int row, int column);

// The square reference names; throws as GridSquareCentre does.
GridCell GridSquareCell(std::string_view reference, GridNotation notation);
LatticeCell GridSquareLatticeCell(std::string_view reference, GridNotation notation);

// Throws platform::ConversionError, as GridSquareCentre does, when the sheet
// of a reference (its first four digits, "RRCC") lies outside the German
// series: rows 09 to 87, columns 00 to 56. For references a person typed; the
// run takes whatever sheets its region list names.
void CheckSheetInSeries(std::string_view reference);

// The centre of the grid square reference names, in the grid's own graticule.
// Throws platform::ConversionError for a reference of fewer than four
// characters, a non-digit where a digit belongs, a quadrant digit outside 1 to
// 4, a minute row letter other than A, B, C or a minute column outside 1 to 5.
GridCentre GridSquareCentre(std::string_view reference, GridNotation notation);

// A centre as the output gives it: general text form, regional decimal separator.
struct TLatLong {
    std::string Lat;
    std::string Long;
};

// The centre (MTB graticule) as ETRS89 latitude and longitude. Throws
// EGridloreException with the library's text when the library cannot transform
// it, so a failed transformation never yields a made-up centre, and
// GeodeticDataMissing when the BeTA2007 grid is missing.
TLatLong CentreToOutputLatLong(GeodeticCalls& library, double x, double y);

}  // namespace brindle::spatial
