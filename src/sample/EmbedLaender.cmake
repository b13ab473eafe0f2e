# Writes the polygons of the Länder GeoJSON as the C++ arrays of LaenderOutline.h:
#   cmake -DGEOJSON=data/maps/laender.geojson -DOUTPUT=LaenderOutline.cpp -P EmbedLaender.cmake
# The file is made in the build tree on every change of the GeoJSON, never committed.
foreach(needed GEOJSON OUTPUT)
  if(NOT DEFINED ${needed})
    message(FATAL_ERROR "EmbedLaender.cmake needs -D${needed}=...")
  endif()
endforeach()

file(READ "${GEOJSON}" json)
string(JSON feature_count ERROR_VARIABLE failure LENGTH "${json}" features)
if(failure OR feature_count EQUAL 0)
  message(FATAL_ERROR "${GEOJSON} holds no features of Länder: ${failure}")
endif()

set(points "")
set(rings "")
set(polygons "")
set(point_index 0)
set(ring_index 0)
math(EXPR last_feature "${feature_count} - 1")
foreach(f RANGE ${last_feature})
  string(JSON type GET "${json}" features ${f} geometry type)
  string(JSON coordinates GET "${json}" features ${f} geometry coordinates)
  # A polygon is read as a collection of one.
  if(type STREQUAL "Polygon")
    set(coordinates "[${coordinates}]")
  elseif(NOT type STREQUAL "MultiPolygon")
    message(FATAL_ERROR "${GEOJSON}: feature ${f} is a ${type}; a Land is a Polygon or a MultiPolygon")
  endif()
  string(JSON polygon_count LENGTH "${coordinates}")
  math(EXPR last_polygon "${polygon_count} - 1")
  foreach(p RANGE ${last_polygon})
    string(JSON ring_count LENGTH "${coordinates}" ${p})
    string(APPEND polygons "    {${ring_index}, ${ring_count}},\n")
    math(EXPR last_ring "${ring_count} - 1")
    foreach(r RANGE ${last_ring})
      string(JSON ring GET "${coordinates}" ${p} ${r})
      # Each position "[ lon, lat ]" becomes "{lon, lat}".
      string(REGEX MATCHALL "\\[[^][]*\\]" positions "${ring}")
      list(LENGTH positions count)
      if(count LESS 4)
        message(FATAL_ERROR "${GEOJSON}: feature ${f} has a ring of ${count} positions; a closed ring needs 4")
      endif()
      foreach(position ${positions})
        string(REGEX REPLACE "^\\[[ \n]*([^, \n]+)[ \n]*,[ \n]*([^, \n]+)[ \n]*\\]$" "{\\1, \\2}" point "${position}")
        string(APPEND points "    ${point},\n")
      endforeach()
      string(APPEND rings "    {${point_index}, ${count}},\n")
      math(EXPR point_index "${point_index} + ${count}")
      math(EXPR ring_index "${ring_index} + 1")
    endforeach()
  endforeach()
endforeach()

get_filename_component(source_name "${GEOJSON}" NAME)
file(WRITE "${OUTPUT}" "// Made from ${source_name} by EmbedLaender.cmake; see LaenderOutline.h.
#include \"sample/LaenderOutline.h\"

namespace brindle::sample {
namespace {

constexpr OutlinePoint kPoints[] = {
${points}};

constexpr OutlineRing kRings[] = {
${rings}};

constexpr OutlinePolygon kPolygons[] = {
${polygons}};

}  // namespace

const LaenderOutline& laenderOutline() {
    static constexpr LaenderOutline outline{kPoints, kRings, kPolygons};
    return outline;
}

}  // namespace brindle::sample
")
