#pragma once
// A plain scrolling list of text rows (the select screen's character list) with its own
// vertical scroll slider. Rows are 16 pixels high and painted only when something changed.
#include <memory>

#include "interface/GdiBase.h"
#include "interface/GdiSlider.h"
#include "interface/ListModel.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Surface.h"

inline constexpr int kListRowHeight = 16;
inline constexpr std::uint32_t kListWhite = 0xFFFFFF;
inline constexpr std::uint32_t kListSelection = 0xF6E7C5;
inline constexpr std::uint32_t kListMarked = 0xDDDDDD;
inline constexpr std::uint32_t kListDisabledText = 0x808080;

// The font of every list: 16 pixels, bold.
std::unique_ptr<platform::Font> CreateListFont();

class GdiListBox : public GdiBase {
  public:
    GdiListBox(platform::ImgDecoder* decoder, int offsetX, int offsetY, int width, int height,
               const std::string& scrollPicture, int scrollX, int scrollY, int scrollLength,
               GdiBase* parent, int actionCode);
    ~GdiListBox() override;

    void AddRow(const std::string& text, bool enabled);
    std::string GetSelectedText() const;
    void SelectRow(int row);
    void EnsureVisible(int row);
    const ListView& View() const { return view_; }
    int VisibleRows() const { return visibleRows_; }
    GdiSlider* Slider() const { return slider_.get(); }

    GdiBase* FindByHandle(platform::WindowHandle window) override;
    void Redraw(std::uint8_t alpha, int sourceX, int sourceY) override;
    void UpdatePosition() override;
    void OnTick() override;
    bool HandleMessage(unsigned message, std::intptr_t param) override;
    void Hide() override;
    void Show() override;

  private:
    void PaintRows();

    int offsetX_ = 0, offsetY_ = 0;
    std::unique_ptr<GdiSlider> slider_;
    ListView view_;
    int visibleRows_ = 0;
    bool dirty_ = false;
    std::unique_ptr<platform::Surface> pixels_;
    std::unique_ptr<platform::Font> font_;
};
