/*
 * Shows a picture window and keeps an obstacle in a ragdoll centred on it. Create builds the
 * window first and then attaches the obstacle under the window's action code; UpdateObstacle
 * afterwards passes on the window's centre and whether the obstacle takes part.
 */
#include "interface/GdiObstacle.h"

#include "engine/DesktopEngine.h"
#include "interface/GdiComponents.h"

GdiObstacle::GdiObstacle() : GdiBase(nullptr) {}

std::unique_ptr<GdiObstacle> GdiObstacle::Create(platform::ImgDecoder* decoder,
                                                 const std::string& picturePath, int x, int y,
                                                 const std::vector<ObstacleRegion>& regions,
                                                 const std::vector<std::string>& soundPaths,
                                                 Ragdoll* ragdoll) {
    std::unique_ptr<GdiObstacle> element(new GdiObstacle());
    element->x_ = x;
    element->y_ = y;
    element->CreateGdiWindow();
    element->LoadImage(decoder, picturePath);
    element->Redraw(0, 0, 0);
    element->PlaceAndShow();
    element->obstacle_.Attach(ragdoll, element->ActionCode(), regions, false, soundPaths);
    // Gives the obstacle its first position and state, which needs the window's place and size, so
    // it comes after the picture and Attach.
    element->UpdateObstacle(false);
    return element;
}

GdiObstacle::~GdiObstacle() = default;

void GdiObstacle::UpdateObstacle(bool moving) {
    if (!obstacle_.Attached()) return;
    const DesktopEngine* engine = Singleton<DesktopEngine>::instance;
    const GdiComponents* components = GdiComponents::instance;
    // Without the components object the obstacle is switched off, whereas a missing engine does
    // not count as minimised.
    const bool enabled = !(engine != nullptr && engine->minimisedKeepRunning) &&
                         components != nullptr && components->GetCollisionMode() != kCollisionOff;
    // A 40 x 60 window at (100, 200) gives the centre (120, 230, 0).
    const platform::Vector3 centre{static_cast<float>(x_) + static_cast<float>(width_) * 0.5f,
                                   static_cast<float>(y_) + static_cast<float>(height_) * 0.5f,
                                   0.0f};
    obstacle_.Move(centre, enabled, moving);
}
