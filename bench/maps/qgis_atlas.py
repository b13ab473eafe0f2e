#!/usr/bin/python3
"""The yardstick of the map benchmark: the atlas a QGIS user would make.

    qgis_atlas.py SQUARES.gpkg COUNTRIES.geojson LAENDER.geojson (--pdf FILE | --png FOLDER)
                  [--dpi N] [--limit N]

Reads the "squares" layer of an aggregated Brindle GeoPackage and draws, one
A4 portrait page per taxon, a dot at the centre of each of its squares,
coloured by the period of LAST_YEAR and drawn as a ring when STATUS is one of
E S U K A, over sea, neighbouring countries, Germany with its Länder and the
MTB sheet grid, in ETRS89 / UTM 32N. The page carries the taxon's names and a
legend. --pdf writes the whole atlas as one PDF, --png one PNG per taxon with
its world file. Runs headless (PyQGIS, Qt's offscreen platform).
"""
import argparse
import os
import sqlite3
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from qgis.core import (  # noqa: E402  (the platform must be chosen before Qt loads)
    QgsApplication, QgsCentroidFillSymbolLayer, QgsCoordinateReferenceSystem, QgsFeature, QgsField,
    QgsFillSymbol, QgsGeometry, QgsLayoutExporter, QgsLayoutItemLabel, QgsLayoutItemLegend, QgsLayoutItemMap,
    QgsLayoutPoint, QgsLayoutSize, QgsLegendRenderer, QgsLegendStyle, QgsLineSymbol, QgsMarkerSymbol, QgsPointXY,
    QgsPrintLayout, QgsProject, QgsRectangle, QgsRuleBasedRenderer, QgsVectorLayer, QgsCategorizedSymbolRenderer,
    QgsRendererCategory, QgsCoordinateTransform, QgsSingleSymbolRenderer, QgsProperty)
from qgis.PyQt.QtCore import QVariant  # noqa: E402
from qgis.PyQt.QtGui import QColor, QFont  # noqa: E402

UTM32 = QgsCoordinateReferenceSystem("EPSG:25832")

# The periods of a square's latest record, oldest first, and their colours.
PERIODS = [
    ("before 1950", '"LAST_YEAR" < 1950', "#e69f00"),
    ("1950 to 1979", '"LAST_YEAR" >= 1950 AND "LAST_YEAR" < 1980', "#56b4e9"),
    ("from 1980", '"LAST_YEAR" >= 1980', "#c0001a"),
    ("no date", '"LAST_YEAR" IS NULL', "#808080"),
]
# The page's taxon: its key is the atlas page's name. QGIS hands the rule to
# OGR with the page's key in it, so a page reads only its own squares.
TAXON = '"TLI_KEY" = @atlas_pagename'
RING = "\"STATUS\" IN ('E', 'S', 'U', 'K', 'A')"
# A square that is a whole sheet (a record that names only the sheet) gets a
# larger dot than a quadrant.
DOT_MM = 'CASE WHEN length("MTBQ") = 4 THEN 2.4 ELSE 1.2 END'

# The MTB graticule: sheets 10' wide and 6' high, row 09's north edge at
# 55.1 N, column 01's west edge at 5 50' E; rows 09 to 87, columns 00 to 56.
SHEET_WIDTH = 10 / 60
SHEET_HEIGHT = 6 / 60
NORTH = 55.1
WEST = 5 + 50 / 60 - SHEET_WIDTH  # column 00
ROWS = 87 - 9 + 1
COLUMNS = 56 + 1


def mtb_grid():
    """The sheet edges as lines with a vertex at every crossing, so they bend as the graticule does in UTM."""
    layer = QgsVectorLayer("LineString?crs=EPSG:4258", "MTB", "memory")
    features = []
    for row in range(ROWS + 1):
        lat = NORTH - row * SHEET_HEIGHT
        points = [QgsPointXY(WEST + c * SHEET_WIDTH, lat) for c in range(COLUMNS + 1)]
        features.append(QgsFeature())
        features[-1].setGeometry(QgsGeometry.fromPolylineXY(points))
    for column in range(COLUMNS + 1):
        lon = WEST + column * SHEET_WIDTH
        points = [QgsPointXY(lon, NORTH - r * SHEET_HEIGHT) for r in range(ROWS + 1)]
        features.append(QgsFeature())
        features[-1].setGeometry(QgsGeometry.fromPolylineXY(points))
    layer.dataProvider().addFeatures(features)
    layer.setRenderer(QgsSingleSymbolRenderer(QgsLineSymbol.createSimple({"line_color": "#b4b4b4",
                                                                          "line_width": "0.1"})))
    return layer


def taxa_layer(squares_path, limit):
    """The atlas's coverage: one feature without geometry per taxon, in the order of the names."""
    with sqlite3.connect(f"file:{squares_path}?mode=ro", uri=True) as db:
        rows = db.execute("SELECT TLI_KEY, TAXNAME, TAXNAME_D, AUTOR, COUNT(*) FROM squares "
                          "GROUP BY TLI_KEY ORDER BY TAXNAME, TLI_KEY").fetchall()
    if limit:
        rows = rows[:limit]
    layer = QgsVectorLayer("None", "taxa", "memory")
    provider = layer.dataProvider()
    provider.addAttributes([QgsField("TLI_KEY", QVariant.String), QgsField("TAXNAME", QVariant.String),
                            QgsField("TAXNAME_D", QVariant.String), QgsField("AUTOR", QVariant.String),
                            QgsField("SQUARES", QVariant.Int)])
    layer.updateFields()
    features = []
    for row in rows:
        feature = QgsFeature(layer.fields())
        feature.setAttributes(list(row))
        features.append(feature)
    provider.addFeatures(features)
    return layer


def dot_symbol(colour, ring):
    if ring:
        look = {"color": "0,0,0,0", "outline_color": colour, "outline_width": "0.35"}
    else:
        look = {"color": colour, "outline_style": "no"}
    marker = QgsMarkerSymbol.createSimple({"name": "circle", **look})
    marker.setDataDefinedSize(QgsProperty.fromExpression(DOT_MM))
    symbol = QgsFillSymbol()
    centroid = QgsCentroidFillSymbolLayer()
    centroid.setSubSymbol(marker)
    symbol.changeSymbolLayer(0, centroid)
    return symbol


def squares_layer(path):
    layer = QgsVectorLayer(f"{path}|layername=squares", "squares", "ogr")
    if not layer.isValid():
        sys.exit(f"cannot open the squares of {path}")
    # Brindle's GeoPackage has no index on the key: without one each page's
    # query reads the whole table, half the time of a page at 174,000 squares.
    # QGIS's own "Create attribute index" makes it (once; then it is there).
    if not layer.dataProvider().createAttributeIndex(layer.fields().indexOf("TLI_KEY")):
        sys.exit(f"cannot index the taxon keys of {path}")
    root = QgsRuleBasedRenderer.Rule(None)
    for ring in (False, True):
        for label, period, colour in PERIODS:
            status = RING if ring else f"NOT ({RING})"
            rule = QgsRuleBasedRenderer.Rule(dot_symbol(colour, ring), filterExp=f"{TAXON} AND {period} AND {status}",
                                             label=f"{label}{', status E S U K A' if ring else ''}")
            root.appendChild(rule)
    layer.setRenderer(QgsRuleBasedRenderer(root))
    return layer


def background(countries_path, laender_path):
    countries = QgsVectorLayer(countries_path, "countries", "ogr")
    laender = QgsVectorLayer(laender_path, "laender", "ogr")
    if not countries.isValid() or not laender.isValid():
        sys.exit("cannot open the border files")
    foreign = QgsFillSymbol.createSimple({"color": "#e6e6e6", "outline_color": "#a0a0a0", "outline_width": "0.15"})
    germany = QgsFillSymbol.createSimple({"color": "#ffffff", "outline_color": "#606060", "outline_width": "0.3"})
    countries.setRenderer(QgsCategorizedSymbolRenderer("iso", [QgsRendererCategory("DE", germany, "Germany"),
                                                               QgsRendererCategory(None, foreign, "neighbours")]))
    laender.setRenderer(QgsSingleSymbolRenderer(QgsFillSymbol.createSimple(
        {"color": "255,255,255,0", "outline_color": "#606060", "outline_width": "0.2"})))
    return countries, laender


def germany_extent(laender, aspect):
    """Germany with a margin, widened or heightened to the map item's width / height."""
    transform = QgsCoordinateTransform(laender.crs(), UTM32, QgsProject.instance())
    utm = transform.transformBoundingBox(laender.extent())
    utm.grow(15000)
    width = max(utm.width(), utm.height() * aspect)
    height = width / aspect
    centre = utm.center()
    return QgsRectangle(centre.x() - width / 2, centre.y() - height / 2, centre.x() + width / 2,
                        centre.y() + height / 2)


def make_layout(project, taxa, squares, grid, laender, countries):
    layout = QgsPrintLayout(project)
    layout.initializeDefaults()  # one A4 page
    page = layout.pageCollection().page(0)
    page.setPageSize("A4", page.Portrait)

    title = QgsLayoutItemLabel(layout)
    title.setText('[% "TAXNAME" || coalesce(\' \' || "AUTOR", \'\') %]')
    title.setFont(QFont("DejaVu Sans", 16, QFont.Bold))
    title.attemptMove(QgsLayoutPoint(12, 8))
    title.attemptResize(QgsLayoutSize(186, 9))
    layout.addLayoutItem(title)
    subtitle = QgsLayoutItemLabel(layout)
    subtitle.setText('[% coalesce("TAXNAME_D" || \' – \', \'\') || "SQUARES" || \' squares\' %]')
    subtitle.setFont(QFont("DejaVu Sans", 10))
    subtitle.attemptMove(QgsLayoutPoint(12, 17))
    subtitle.attemptResize(QgsLayoutSize(186, 6))
    layout.addLayoutItem(subtitle)

    map_item = QgsLayoutItemMap(layout)
    map_item.setCrs(UTM32)
    map_item.attemptMove(QgsLayoutPoint(12, 25))
    map_item.attemptResize(QgsLayoutSize(186, 232))
    map_item.setLayers([squares, grid, laender, countries])
    map_item.setBackgroundColor(QColor("#cfe8f7"))  # the sea
    map_item.setFrameEnabled(True)
    layout.addLayoutItem(map_item)
    map_item.setExtent(germany_extent(laender, 186 / 232))
    layout.setReferenceMap(map_item)

    legend = QgsLayoutItemLegend(layout)
    legend.setTitle("Latest record in the square")
    legend.setLinkedMap(map_item)
    legend.setAutoUpdateModel(False)
    tree = legend.model().rootGroup()
    tree.removeAllChildren()
    node = tree.addLayer(squares)
    QgsLegendRenderer.setNodeLegendStyle(node, QgsLegendStyle.Hidden)  # the legend's title says it
    for style in (QgsLegendStyle.Title, QgsLegendStyle.Group, QgsLegendStyle.Subgroup, QgsLegendStyle.SymbolLabel):
        legend.setStyleFont(style, QFont("DejaVu Sans", 8))
    legend.setColumnCount(2)
    legend.setSplitLayer(True)  # the columns may split the one layer's entries
    legend.attemptMove(QgsLayoutPoint(12, 260))
    layout.addLayoutItem(legend)
    legend.updateLegend()

    atlas = layout.atlas()
    atlas.setCoverageLayer(taxa)
    atlas.setPageNameExpression('"TLI_KEY"')
    atlas.setFilenameExpression('"TLI_KEY"')
    atlas.setEnabled(True)
    return layout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("squares")
    parser.add_argument("countries")
    parser.add_argument("laender")
    target = parser.add_mutually_exclusive_group(required=True)
    target.add_argument("--pdf")
    target.add_argument("--png")
    parser.add_argument("--dpi", type=int, default=144,
                        help="of the PNG pages; 144 is two pixels per point, the size of Brindle's")
    parser.add_argument("--limit", type=int, default=0, help="only the first N taxa (a trial)")
    args = parser.parse_args()

    QgsApplication.setPrefixPath("/usr", True)
    app = QgsApplication([], False)
    app.initQgis()
    project = QgsProject.instance()
    project.setCrs(UTM32)

    taxa = taxa_layer(args.squares, args.limit)
    squares = squares_layer(args.squares)
    grid = mtb_grid()
    countries, laender = background(args.countries, args.laender)
    for layer in (taxa, squares, grid, laender, countries):
        project.addMapLayer(layer, False)
    layout = make_layout(project, taxa, squares, grid, laender, countries)
    atlas = layout.atlas()

    if args.pdf:
        settings = QgsLayoutExporter.PdfExportSettings()  # vector pages, as Brindle's
        result, error = QgsLayoutExporter.exportToPdf(atlas, args.pdf, settings)
    else:
        os.makedirs(args.png, exist_ok=True)
        settings = QgsLayoutExporter.ImageExportSettings()
        settings.dpi = args.dpi
        settings.generateWorldFile = True
        result, error = QgsLayoutExporter.exportToImage(atlas, os.path.join(args.png, "taxon"), "png", settings)
    if result != QgsLayoutExporter.Success:
        print(f"QGIS export failed ({result}): {error}", file=sys.stderr)
        return 1
    print(f"{taxa.featureCount()} pages", file=sys.stderr)
    app.exitQgis()
    return 0


if __name__ == "__main__":
    sys.exit(main())
