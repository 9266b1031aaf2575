#pragma once
// The one desktop character: owns its model, keeps its world and screen positions and stands
// it on the desktop floor above a bottom taskbar. Creating it makes it the current character
// (Character::instance), destroying it clears that pointer. Made and destroyed on the main
// thread while no engine run is going on; driven by the engine thread under the engine lock.
#include <memory>
#include <string>

#include "engine/Singleton.h"
#include "platform/render/Matrix.h"

class AnimatedMesh;

class Character : public Singleton<Character> {
  public:
    // Full paths of the character entry; angles in degrees, margins in pixels. Loads the
    // model with the renderer's device, which must be current on this thread.
    Character(const std::wstring& modelPath, const std::wstring& animationXmlPath,
              const std::wstring& ragdollXmlPath, float yawDegrees, float marginX, float marginY);
    ~Character();
    Character(const Character&) = delete;
    Character& operator=(const Character&) = delete;

    // Once per frame with the animation step (seconds) and the renderer's world matrix.
    void Update(double dt, const platform::Matrix4& world);
    // Projects the position to the screen and re-centres the renderer's window projection on
    // it; stands the character on the floor first when a placement is due.
    void UpdateScreenPosition();
    // The character's part of the renderer's frame.
    void Draw();

    // Height of a taskbar docked at the bottom of the screen, 0 when there is none.
    static float GetTaskbarHeight();
    // Floor point of the screen in world units; also becomes the position.
    void ComputeFloorPosition(platform::Vector3* result);
    // Window depth of the floor line at screen row y.
    float FloorDepthAt(float y) const;
    // Screen row of the floor line at the character's window depth.
    float DepthScale() const;

    float taskbarHeight = 0.0f;
    std::unique_ptr<AnimatedMesh> mesh;
    platform::Vector3 position{0.0f, 0.0f, 0.0f};
    platform::Vector3 screenPosition{0.0f, 0.0f, 0.0f};
    bool busy = false;
    bool physicsOn = false;
    // Seconds of the current fall; cleared when the mouse takes the body.
    float fallTimer = 0.0f;
    bool drawMesh = true;
    bool drawFrames = false;
    double speedDivisor = 1.0;
    float heading = 0.0f;
    float baseYaw = 0.0f;
    float marginX = 0.0f;
    float marginY = 0.0f;
    bool needsFloorPlacement = true;
    std::wstring ragdollXmlPath;
};
