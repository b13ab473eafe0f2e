// The icon drawn with QPainter.
#include "gui/WizardIcon.h"

#include <QPainter>
#include <QPixmap>

namespace brindle::gui {

QIcon wizardIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // The sheet, its quadrant lines and one occupied quadrant.
    painter.fillRect(1, 1, 14, 14, QColor(0xF4, 0xF1, 0xE4));
    painter.fillRect(8, 2, 6, 6, QColor(0x2E, 0x7D, 0x32));
    painter.setPen(QColor(0x4E, 0x5B, 0x31));
    painter.drawRect(1, 1, 13, 13);
    painter.drawLine(8, 1, 8, 14);
    painter.drawLine(1, 8, 14, 8);
    painter.setPen(QColor(0x8B, 0x1A, 0x1A));
    painter.setBrush(QColor(0xC6, 0x28, 0x28));
    painter.drawEllipse(3, 10, 3, 3);
    painter.end();
    return QIcon(pixmap);
}

}  // namespace brindle::gui
