#pragma once
// The picture window of one collider cluster and its obstacle in the character's ragdoll;
// the window's automatic id is the obstacle's key. The obstacle follows the window (also
// while it is dragged) and takes part only while the colliders are shown and the interface
// is not minimised.
#include <memory>
#include <string>
#include <vector>

#include "characters/ObstacleLink.h"
#include "interface/GdiBase.h"
#include "interface/ObstacleRegion.h"

class Ragdoll;

class GdiObstacle : public GdiBase {
  public:
    // Shown fully transparent at (x, y); ragdoll may be null (no obstacle). The obstacle goes
    // with the window, or before it with the ragdoll.
    static std::unique_ptr<GdiObstacle> Create(platform::ImgDecoder* decoder,
                                               const std::string& picturePath, int x, int y,
                                               const std::vector<ObstacleRegion>& regions,
                                               const std::vector<std::string>& soundPaths,
                                               Ragdoll* ragdoll);
    ~GdiObstacle() override;

    void UpdateObstacle(bool moving) override;
    const char* TypeName() const override { return "Obstacle"; }

  private:
    GdiObstacle();

    ObstacleLink obstacle_;
};
