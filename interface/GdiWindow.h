#pragma once
// A top-level interface window: the window picture and the elements its interface file
// describes, positioned relative to it and carried along when it is dragged.
#include <memory>
#include <vector>

#include "characters/ObstacleLink.h"
#include "interface/GdiBase.h"
#include "interface/InterfaceFile.h"
#include "interface/ObstacleRegion.h"

class GdiTabbedList;
class GdiListBox;
class Ragdoll;

class GdiWindow : public GdiBase {
  public:
    explicit GdiWindow(int actionCode);
    GdiWindow();
    ~GdiWindow() override;

    // Reads folder + fileName (folder ends in "/"). A file that cannot be read leaves the
    // window without window and children.
    void LoadFromXml(const std::string& folder, const std::string& fileName,
                     platform::ImgDecoder* decoder);
    // Reads the window's physical outline and makes it an obstacle of the ragdoll (which may
    // be null: no obstacle), in place of the obstacle it had.
    void LoadCollisionXml(const std::string& path, Ragdoll* ragdoll);
    // The outline read last becomes an obstacle of this ragdoll (null: none) in place of the
    // obstacle the window had. The obstacle goes with the window, or before it with the ragdoll.
    void SetObstacleRagdoll(Ragdoll* ragdoll);
    void DeleteChildren();

    GdiListBox* FindCharacterList() const;
    GdiTabbedList* TabbedList() const { return tabbedList_; }
    const std::vector<std::unique_ptr<GdiBase>>& Children() const { return children_; }
    const std::vector<ObstacleRegion>& CollisionRegions() const { return collisionRegions_; }

    void Redraw(std::uint8_t alpha, int sourceX, int sourceY) override;
    GdiBase* FindByHandle(platform::WindowHandle window) override;
    GdiBase* FindByAction(int code) override;
    void Hide() override;
    void Show() override;
    void OnTick() override;
    void RepositionChildren() override;
    // The obstacle follows the window; it is out of reach while the window is hidden or the
    // interface is minimised.
    void UpdateObstacle(bool moving) override;

  private:
    void LoadElements(platform::ImgDecoder* decoder, const std::string& folder,
                      const std::vector<ElementSpec>& specs, GdiBase* parent);
    std::unique_ptr<GdiBase> MakeElement(platform::ImgDecoder* decoder, const std::string& folder,
                                         const ElementSpec& spec, GdiBase* parent);

    std::vector<std::unique_ptr<GdiBase>> children_;
    GdiTabbedList* tabbedList_ = nullptr;
    std::vector<ObstacleRegion> collisionRegions_;
    ObstacleLink obstacle_;
};
