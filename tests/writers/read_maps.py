"""Reads the map formats back as a user's tools would and prints plain lines.

  read_maps.py pixels PNG X,Y ...  first "EPSG:code" of the reference system
                                   GDAL reads for the picture, then for each
                                   point (metres in it) "r g b" of the pixel
                                   the world file (.pgw) puts it in
  read_maps.py place PNG           GDAL's geotransform: six numbers
  read_maps.py symbols SVG R,G,B ...  parses the SVG as XML; the number of
                                   shapes filled or stroked in one of the
                                   colours (0-255, each within 2)
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

from osgeo import gdal, osr

gdal.UseExceptions()


def reference_system(dataset):
    srs = osr.SpatialReference(wkt=dataset.GetProjection())
    srs.AutoIdentifyEPSG()
    return '%s:%s' % (srs.GetAuthorityName(None), srs.GetAuthorityCode(None))


def pixels(path, points):
    dataset = gdal.Open(path)
    print(reference_system(dataset))
    with open(path[:-4] + '.pgw') as world:
        a, d, b, e, c, f = (float(line) for line in world.read().split())
    bands = [dataset.GetRasterBand(i + 1) for i in range(3)]
    for point in points:
        x, y = (float(v) for v in point.split(','))
        column = int(round((x - c) / a))
        row = int(round((y - f) / e))
        values = [int(band.ReadAsArray(column, row, 1, 1)[0][0]) for band in bands]
        print('%d %d %d' % tuple(values))


def place(path):
    print(' '.join(repr(v) for v in gdal.Open(path).GetGeoTransform()))


COLOUR = re.compile(r'(fill|stroke):rgb\(([\d.]+)%,([\d.]+)%,([\d.]+)%\)')


def symbols(path, colours):
    wanted = [tuple(int(v) for v in colour.split(',')) for colour in colours]
    count = 0
    for element in ElementTree.parse(path).iter():
        style = element.get('style') or ''
        found = [tuple(round(float(v) * 2.55) for v in match.groups()[1:]) for match in COLOUR.finditer(style)]
        if any(all(abs(a - b) <= 2 for a, b in zip(colour, want)) for colour in found for want in wanted):
            count += 1
    print(count)


if __name__ == '__main__':
    command, path, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
    {'pixels': lambda: pixels(path, rest), 'place': lambda: place(path),
     'symbols': lambda: symbols(path, rest)}[command]()
