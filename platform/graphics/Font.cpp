#include "platform/graphics/Font.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace platform {

namespace {

PangoWeight ToPangoWeight(int weight) {
    if (weight <= 0) return PANGO_WEIGHT_NORMAL;
    return static_cast<PangoWeight>(std::clamp(weight, 100, 1000));
}

// Each thread measures with its own font map: Pango font maps are not shared across threads.
PangoContext* ThreadMeasureContext() {
    thread_local struct Holder {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* context = pango_font_map_create_context(map);
        ~Holder() {
            g_object_unref(context);
            g_object_unref(map);
        }
    } holder;
    return holder.context;
}

}  // namespace

std::unique_ptr<Font> Font::Create(const std::string& family, int pixelHeight, int weight) {
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, family.empty() ? "Sans" : family.c_str());
    // The cell height includes ascent and descent; the em size is about 80 % of it, which is
    // how a cell height turns into a font size.
    const int cell = std::max(pixelHeight, 1);
    pango_font_description_set_absolute_size(description, cell * 0.8 * PANGO_SCALE);
    pango_font_description_set_weight(description, ToPangoWeight(weight));
    return std::unique_ptr<Font>(new Font(description, cell));
}

Font::Font(PangoFontDescription* description, int pixelHeight)
    : description_(description), pixelHeight_(pixelHeight) {}

Font::~Font() { pango_font_description_free(description_); }

void Font::MeasureText(const std::string& text, int* width, int* height) const {
    PangoLayout* layout = pango_layout_new(ThreadMeasureContext());
    pango_layout_set_font_description(layout, description_);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    if (width) *width = w;
    if (height) *height = h;
}

}  // namespace platform
