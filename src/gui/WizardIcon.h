// The wizard's window icon: a map sheet divided into quadrants with one
// square filled, drawn here so the program ships no image files.
#pragma once

#include <QIcon>

namespace brindle::gui {

// 16 x 16; needs a QGuiApplication.
QIcon wizardIcon();

}  // namespace brindle::gui
