// Text on a map page, laid out by Pango in the font the setup installs, so
// umlauts and long names come out right in every format.
#pragma once

#include <cairo.h>

#include <string>

namespace brindle::writers {

enum class TextAlign { Left, Centre, Right };

struct TextStyle {
    double size = 8;  // points
    bool bold = false;
    bool italic = false;
    TextAlign align = TextAlign::Left;
    double width = -1;  // wraps at this width (points); -1 never
};

// The family every text of a map is set in.
inline constexpr const char* kMapFontFamily = "DejaVu Sans";

// Draws text (UTF-8; ill-formed bytes are replaced) with its top at y and its
// left edge, centre or right edge at x; returns its height in points.
double drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& style);
// The same for Pango markup (the caller escapes what it puts in).
double drawMarkup(cairo_t* cr, const std::string& markup, double x, double y, const TextStyle& style);
// Width and height a text would take.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style);

// Text escaped for Pango markup.
std::string escapedMarkup(const std::string& text);

}  // namespace brindle::writers
