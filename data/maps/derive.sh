#!/usr/bin/env bash
# Derives the map background from Natural Earth 1:10m as packaged by Debian's qgis-common:
#   countries.geojson  Germany and its neighbours, clipped to the map's box
#   laender.geojson    the 16 Länder
# The program only reads these two files; the gpkg is needed to rerun this script.
# Usage: bash data/maps/derive.sh [path/to/world_map.gpkg]
set -euo pipefail

src=${1:-/usr/share/qgis/resources/data/world_map.gpkg}
out=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -r "$src" ] || { echo "derive.sh: cannot read $src (apt-get install qgis-common)" >&2; exit 1; }

# Everything a map of Germany can show; the sea is the background, so nothing outside needs to be kept.
box="2.5 45.5 19.5 56.5"

# No extra simplification: the gpkg is already generalized (GRASS v.generalize on shared topology,
# median vertex spacing ~4 km), and per-feature simplification would open gaps along shared Länder borders.
# 4 decimals (~10 m) rounds shared vertices identically, so neighbours still meet.
lco=(-lco RFC7946=YES -lco COORDINATE_PRECISION=4 -lco WRITE_NAME=NO)

rm -f "$out/countries.geojson" "$out/laender.geojson"

ogr2ogr -f GeoJSON "$out/countries.geojson" "$src" "${lco[@]}" \
  -dialect SQLite \
  -sql "SELECT iso_a2 AS iso, NAME AS name, geom FROM countries
        WHERE ST_Intersects(geom, BuildMbr(${box// /, }, 4326)) ORDER BY iso_a2" \
  -clipsrc $box -nlt MULTIPOLYGON -nln countries

# The gpkg has no ISO 3166-2 field, so the codes come from the (German) names.
ogr2ogr -f GeoJSON "$out/laender.geojson" "$src" "${lco[@]}" \
  -dialect SQLite \
  -sql "SELECT name, CASE name
          WHEN 'Baden-Württemberg' THEN 'DE-BW' WHEN 'Bayern' THEN 'DE-BY'
          WHEN 'Berlin' THEN 'DE-BE' WHEN 'Brandenburg' THEN 'DE-BB'
          WHEN 'Bremen' THEN 'DE-HB' WHEN 'Hamburg' THEN 'DE-HH'
          WHEN 'Hessen' THEN 'DE-HE' WHEN 'Mecklenburg-Vorpommern' THEN 'DE-MV'
          WHEN 'Niedersachsen' THEN 'DE-NI' WHEN 'Nordrhein-Westfalen' THEN 'DE-NW'
          WHEN 'Rheinland-Pfalz' THEN 'DE-RP' WHEN 'Saarland' THEN 'DE-SL'
          WHEN 'Sachsen' THEN 'DE-SN' WHEN 'Sachsen-Anhalt' THEN 'DE-ST'
          WHEN 'Schleswig-Holstein' THEN 'DE-SH' WHEN 'Thüringen' THEN 'DE-TH'
        END AS code, geom FROM states_provinces WHERE adm0_a3 = 'DEU' ORDER BY code" \
  -nlt MULTIPOLYGON -nln laender

# A renamed Land in a newer gpkg would otherwise slip through without a code.
n=$(ogrinfo -q -ro "$out/laender.geojson" -sql "SELECT COUNT(*) AS n FROM laender WHERE code IS NOT NULL" |
    sed -n 's/.*n (Integer) = //p')
[ "$n" = 16 ] || { echo "derive.sh: expected 16 Länder with a code, got ${n:-none}" >&2; exit 1; }
