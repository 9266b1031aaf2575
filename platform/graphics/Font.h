#pragma once
// A font for Surface::DrawText: family, pixel height and weight, like a GDI logical font.
#include <memory>
#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

inline constexpr int kFontWeightNormal = 400;
inline constexpr int kFontWeightBold = 700;

class Font {
  public:
    // pixelHeight is the height of the character cell in pixels (ascent + descent). A family
    // that is not installed falls back to what fontconfig offers for it. Never null.
    static std::unique_ptr<Font> Create(const std::string& family, int pixelHeight, int weight);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const PangoFontDescription* Description() const { return description_; }
    int PixelHeight() const { return pixelHeight_; }
    // Width and height in pixels of one line of text in this font.
    void MeasureText(const std::string& text, int* width, int* height) const;

  private:
    Font(PangoFontDescription* description, int pixelHeight);
    PangoFontDescription* description_ = nullptr;
    int pixelHeight_ = 0;
};

}  // namespace platform
