#pragma once
// A list with several tabs; each tab is a picture with its own rows painted into its row
// area. Rows follow the mouse (hover selection); a context menu sorts the current tab.
#include <memory>
#include <vector>

#include "interface/GdiBase.h"
#include "interface/GdiSlider.h"
#include "interface/ListModel.h"
#include "platform/graphics/Font.h"
#include "platform/window/Menu.h"

enum TabbedListCommand : unsigned {
    kTabbedListDelete = 33000,
    kTabbedListSortByName = 33001,
    kTabbedListSortByDate = 33002,
};

struct GdiTab {
    ListView view;
    std::string key;                          // e.g. "clusters", "colliders"
    int x = 0, y = 0, width = 0, height = 0;  // click rectangle within the list
    GdiPicture picture;
};

class GdiTabbedList : public GdiBase {
  public:
    struct RowArea {
        int x = 0, y = 0, width = 0, height = 0;
    };
    GdiTabbedList(int offsetX, int offsetY, RowArea rowArea, const std::string& scrollPicture,
                  int scrollX, int scrollY, int scrollLength, GdiBase* parent);
    ~GdiTabbedList() override;

    void AddTab(const std::string& picturePath, platform::ImgDecoder* decoder,
                const std::string& key, int x, int y, int width, int height);
    GdiTab* FindTab(const std::string& key);
    GdiTab* CurrentTab() const { return current_; }
    void SelectTab(GdiTab* tab);
    void SelectRow(int row);
    void EnsureVisible(int row);
    void SortTab(GdiTab& tab, bool byName);
    // Takes the selected row's item out of the catalogue (refused items keep their row).
    void DeleteSelectedRow();
    void MarkListItems(GdiTab& tab, int id);
    void SetDirty() { dirty_ = true; }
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
    bool InRowArea(int x, int y) const;
    void PaintRows();
    // The row area within the tab pictures: a larger area from a file is cut to the picture.
    void ClipRowArea();

    int offsetX_ = 0, offsetY_ = 0;
    RowArea area_;
    RowArea fileArea_;
    std::unique_ptr<GdiSlider> slider_;
    std::vector<std::unique_ptr<GdiTab>> tabs_;
    GdiTab* current_ = nullptr;
    int visibleRows_ = 0;
    bool dirty_ = false;
    std::string scrollPicture_;
    int scrollX_ = 0, scrollY_ = 0, scrollLength_ = 0;
    std::unique_ptr<platform::Font> font_;
    platform::Menu menu_;
};
