#!/usr/bin/env python3
"""Draws an aggregated GeoPackage (or GeoJSON) export as a PNG: each grid
square filled by the records of all its taxa, with GDAL's own rasteriser.

  /usr/bin/python3 scripts/draw_squares.py EXPORT PICTURE [WIDTH]

Classes of records per square (white: none): 1, 2-3, 4-7, 8-15, 16-31,
32-63, 64 and more, from pale yellow to dark green; square edges grey.
A pixel spans fewer degrees of latitude than of longitude, by the cosine of
the middle latitude, so that the squares keep their shape on the ground.
"""
import math
import sys

from osgeo import gdal, ogr

gdal.UseExceptions()

# Pale yellow to dark green, one colour per class, then the edges.
PALETTE = [(255, 255, 204), (217, 240, 163), (173, 221, 142), (120, 198, 121),
           (65, 171, 93), (35, 132, 67), (0, 90, 50)]
EDGE = len(PALETTE) + 1


def draw(export, picture, width):
    source = ogr.Open(export)
    layer = source.GetLayer(0)
    west, east, south, north = layer.GetExtent()
    mid = math.radians((south + north) / 2)
    pixel = (east - west) / width
    height = int(math.ceil((north - south) / (pixel * math.cos(mid))))
    transform = (west, pixel, 0, north, 0, -(north - south) / height)

    # The records of every taxon in a square add up.
    memory = gdal.GetDriverByName('MEM')
    counts = memory.Create('', width, height, 1, gdal.GDT_Float32)
    counts.SetGeoTransform(transform)
    counts.SetProjection(layer.GetSpatialRef().ExportToWkt())
    gdal.RasterizeLayer(counts, [1], layer, options=['ATTRIBUTE=RECORDS', 'MERGE_ALG=ADD'])
    values = counts.GetRasterBand(1).ReadRaster()

    # Classes by powers of two, 0 for none.
    import array
    records = array.array('f', values)
    classes = bytearray(width * height)
    for i, n in enumerate(records):
        if n >= 1:
            classes[i] = min(int(math.log2(n)) + 1, len(PALETTE))
    image = memory.Create('', width, height, 1, gdal.GDT_Byte)
    image.SetGeoTransform(transform)
    image.GetRasterBand(1).WriteRaster(0, 0, width, height, bytes(classes))

    # The edges of the squares over the fill.
    edges = ogr.GetDriverByName('Memory').CreateDataSource('edges')
    lines = edges.CreateLayer('edges', layer.GetSpatialRef(), ogr.wkbLineString)
    for feature in layer:
        edge = ogr.Feature(lines.GetLayerDefn())
        edge.SetGeometry(feature.GetGeometryRef().Boundary())
        lines.CreateFeature(edge)
    gdal.RasterizeLayer(image, [1], lines, burn_values=[EDGE])

    colours = gdal.ColorTable()
    colours.SetColorEntry(0, (255, 255, 255, 255))
    for i, (r, g, b) in enumerate(PALETTE, start=1):
        colours.SetColorEntry(i, (r, g, b, 255))
    colours.SetColorEntry(EDGE, (150, 150, 150, 255))
    image.GetRasterBand(1).SetRasterColorTable(colours)
    gdal.GetDriverByName('PNG').CreateCopy(picture, image)
    print(picture)


if __name__ == '__main__':
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    draw(sys.argv[1], sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else 900)
