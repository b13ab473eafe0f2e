"""Reads the GIS writers' files back with GDAL's Python bindings and prints
what it read as plain lines, so the tests compare them as text.

  read_ogr.py layer FILE     "driver|name|geometry|AUTHORITY:code|features",
                             then "name:type" of each field, one per line
  read_ogr.py features FILE  one JSON line per feature (ensure_ascii): its
                             field values in order, null when unset, a date
                             as "YYYY-MM-DD"
  read_ogr.py geometry FILE  one line per feature: its points as "x y"
                             (Python's repr of each number), the exterior
                             ring's points separated by ", "; empty without one
  read_ogr.py centres FILE   one line per feature: "inside" when the point
                             (CENTER_X, CENTER_Y) lies within its polygon,
                             else "outside"
  read_ogr.py tiling FILE    how the squares tile: "near misses N", points of
                             different squares less than 1e-9 degree apart
                             that are not the same numbers; "parts N" and
                             "holes N" of the union of all squares; "small
                             holes N", its holes smaller than a square
  read_ogr.py validate FILE  GDAL's GeoPackage validator with its extra
                             checks and warnings as errors; prints each
                             error, exits 1 when there is any
"""
import json
import sys

from osgeo import ogr

ogr.UseExceptions()


def open_layer(path):
    dataset = ogr.Open(path)
    if dataset is None or dataset.GetLayerCount() != 1:
        sys.exit('%s: not one layer' % path)
    return dataset, dataset.GetLayer(0)


def layer(path):
    dataset, lyr = open_layer(path)
    srs = lyr.GetSpatialRef()
    reference = '%s:%s' % (srs.GetAuthorityName(None), srs.GetAuthorityCode(None)) if srs else 'none'
    print('%s|%s|%s|%s|%d' % (dataset.GetDriver().GetName(), lyr.GetName(),
                              ogr.GeometryTypeToName(lyr.GetGeomType()), reference, lyr.GetFeatureCount()))
    for field in lyr.schema:
        print('%s:%s' % (field.GetName(), field.GetTypeName()))


def value(feature, index):
    if not feature.IsFieldSetAndNotNull(index):
        return None
    if feature.GetFieldType(index) == ogr.OFTDate:
        year, month, day = feature.GetFieldAsDateTime(index)[:3]
        return '%04d-%02d-%02d' % (year, month, day)
    return feature.GetField(index)


def features(path):
    _, lyr = open_layer(path)
    for feature in lyr:
        print(json.dumps([value(feature, i) for i in range(feature.GetFieldCount())]))


def points_of(geometry):
    if geometry.GetGeometryType() == ogr.wkbPolygon:
        geometry = geometry.GetGeometryRef(0)
    return ', '.join('%r %r' % (geometry.GetX(i), geometry.GetY(i)) for i in range(geometry.GetPointCount()))


def geometry(path):
    _, lyr = open_layer(path)
    for feature in lyr:
        shape = feature.GetGeometryRef()
        print(points_of(shape) if shape is not None else '')


def centres(path):
    _, lyr = open_layer(path)
    for feature in lyr:
        centre = ogr.Geometry(ogr.wkbPoint)
        centre.AddPoint_2D(feature.GetField('CENTER_X'), feature.GetField('CENTER_Y'))
        print('inside' if centre.Within(feature.GetGeometryRef()) else 'outside')


def tiling(path):
    _, lyr = open_layer(path)
    points = set()
    squares = ogr.Geometry(ogr.wkbMultiPolygon)
    smallest = None
    for feature in lyr:
        shape = feature.GetGeometryRef()
        ring = shape.GetGeometryRef(0)
        points.update((ring.GetX(i), ring.GetY(i)) for i in range(ring.GetPointCount()))
        squares.AddGeometry(shape)
        smallest = shape.GetArea() if smallest is None else min(smallest, shape.GetArea())
    ordered = sorted(points)
    near = 0
    for i, (x, y) in enumerate(ordered):
        for other_x, other_y in ordered[i + 1:]:
            if other_x - x >= 1e-9:
                break
            near += abs(other_y - y) < 1e-9
    union = squares.UnionCascaded()
    parts = [union.GetGeometryRef(i) for i in range(union.GetGeometryCount())] \
        if union.GetGeometryType() == ogr.wkbMultiPolygon else [union]
    holes = [part.GetGeometryRef(i) for part in parts for i in range(1, part.GetGeometryCount())]
    small = sum(ogr.ForceToPolygon(hole.Clone()).GetArea() < 0.99 * smallest for hole in holes)
    print('near misses %d' % near)
    print('parts %d' % len(parts))
    print('holes %d' % len(holes))
    print('small holes %d' % small)


def validate(path):
    from osgeo_utils.samples import validate_gpkg
    errors = validate_gpkg.check(path, abort_at_first_error=False, extra_checks=True, warning_as_error=True)
    for error in errors:
        print(error)
    sys.exit(1 if errors else 0)


if __name__ == '__main__':
    {'layer': layer, 'features': features, 'geometry': geometry, 'centres': centres,
     'tiling': tiling, 'validate': validate}[sys.argv[1]](sys.argv[2])
