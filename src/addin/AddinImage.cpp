// Writes the add-in's image file (brindle.bmp, the 16 x 16 glyph of its
// button on the button face) at build time, so no picture is kept in the sources.
#include "gui/WizardIcon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " IMAGE.bmp\n";
        return 2;
    }
    QGuiApplication application(argc, argv);
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, brindle::gui::wizardIcon().pixmap(16, 16));
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
        std::cerr << "Cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
