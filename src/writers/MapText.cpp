// Map texts through Pango; see MapText.h.
#include "writers/MapText.h"

#include "platform/CodePage.h"

#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>

namespace brindle::writers {
namespace {

struct GObjectDeleter {
    void operator()(void* object) const { g_object_unref(object); }
};
struct FontDeleter {
    void operator()(PangoFontDescription* font) const { pango_font_description_free(font); }
};

// A layout with font and wrapping set but no text yet; drawing and measuring both start from it,
// so a measured width fits the drawn text. Pango copies the font description, which may therefore
// be freed on return.
std::unique_ptr<PangoLayout, GObjectDeleter> layoutFor(cairo_t* cr, const TextStyle& style) {
    std::unique_ptr<PangoLayout, GObjectDeleter> layout(pango_cairo_create_layout(cr));
    std::unique_ptr<PangoFontDescription, FontDeleter> font(pango_font_description_new());
    pango_font_description_set_family(font.get(), kMapFontFamily);
    // An absolute size is in units of the drawing and independent of the font map's resolution, so
    // 8 is 8 points on the page in each format.
    pango_font_description_set_absolute_size(font.get(), style.size * PANGO_SCALE);
    pango_font_description_set_weight(font.get(), style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(font.get(), style.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout.get(), font.get());
    if (style.width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(style.width * PANGO_SCALE));
        // Breaks between words, and inside a word only where it is too long for a line.
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    return layout;
}

// Without a width, x is the anchor and the text is moved by its measured size: right-aligned text
// 30 points wide at x = 500 starts at 470. With a width, x stays the left edge of the box and
// Pango aligns the lines within it.
double place(cairo_t* cr, PangoLayout* layout, double x, double y, const TextStyle& style) {
    int width = 0, height = 0;
    pango_layout_get_size(layout, &width, &height);
    double left = x;
    if (style.width <= 0) {
        if (style.align == TextAlign::Centre) left -= width / 2.0 / PANGO_SCALE;
        if (style.align == TextAlign::Right) left -= static_cast<double>(width) / PANGO_SCALE;
    } else if (style.align != TextAlign::Left) {
        pango_layout_set_alignment(layout, style.align == TextAlign::Centre ? PANGO_ALIGN_CENTER : PANGO_ALIGN_RIGHT);
    }
    cairo_move_to(cr, left, y);
    pango_cairo_show_layout(cr, layout);
    // Drops the current point set by cairo_move_to, so that a shape drawn next does not start from
    // the text.
    cairo_new_path(cr);
    // The height of all lines, wrapped ones included; callers add it to y to go on below.
    return static_cast<double>(height) / PANGO_SCALE;
}

}  // namespace

double drawText(cairo_t* cr, const std::string& text, double x, double y, const TextStyle& style) {
    auto layout = layoutFor(cr, style);
    const std::string safe = platform::wellFormedUtf8(text);
    // The length is passed in bytes, as Pango expects, not in characters.
    pango_layout_set_text(layout.get(), safe.data(), static_cast<int>(safe.size()));
    return place(cr, layout.get(), x, y, style);
}

// Unlike drawText this does not repair the bytes itself; escapedMarkup does so for the names put
// in.
double drawMarkup(cairo_t* cr, const std::string& markup, double x, double y, const TextStyle& style) {
    auto layout = layoutFor(cr, style);
    pango_layout_set_markup(layout.get(), markup.data(), static_cast<int>(markup.size()));
    return place(cr, layout.get(), x, y, style);
}

// Measures one line if style has no width, as drawLegend needs it before choosing a row. The style
// must be the one the text is drawn in.
double textWidth(cairo_t* cr, const std::string& text, const TextStyle& style) {
    auto layout = layoutFor(cr, style);
    const std::string safe = platform::wellFormedUtf8(text);
    pango_layout_set_text(layout.get(), safe.data(), static_cast<int>(safe.size()));
    int width = 0, height = 0;
    pango_layout_get_size(layout.get(), &width, &height);
    return static_cast<double>(width) / PANGO_SCALE;
}

// Repairs the UTF-8 first, because GLib's escaping expects valid text. GLib allocates the result,
// which is copied into the string and then freed.
std::string escapedMarkup(const std::string& text) {
    const std::string safe = platform::wellFormedUtf8(text);
    char* escaped = g_markup_escape_text(safe.data(), static_cast<gssize>(safe.size()));
    std::string result(escaped);
    g_free(escaped);
    return result;
}

}  // namespace brindle::writers
