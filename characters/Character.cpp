/*
 * Runs the desktop character: builds its model, physics and behaviour, steps them each frame and
 * places it on the screen. Update cuts the frame time into fixed ticks for the animation, then
 * runs the fade, fall and walking steps and finally the behaviour. UpdateScreenPosition turns the
 * world position into a screen position and centres the projection on it. The floor functions
 * convert between screen rows and window depth, and they must agree on the same scale.
 */
#include "characters/Character.h"

#include <cmath>
#include <filesystem>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationPlaylist.h"
#include "characters/Ragdoll.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/window/Screen.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Distance of the floor from the screen bottom when no taskbar sits there.
constexpr float kFloorWithoutTaskbar = 120.0f;
// World point whose depth marks the far end of the floor.
constexpr float kFloorFarZ = 8000.0f;

}  // namespace

Character::Character(const std::wstring& modelPath, const std::wstring& animationXmlPath,
                     const std::wstring& ragdollXmlPath, float yawDegrees, float marginX,
                     float marginY)
    : baseYaw(yawDegrees * kDegreesToRadians),
      marginX(marginX),
      marginY(marginY),
      ragdollXmlPath(ragdollXmlPath) {
    mesh = std::make_unique<AnimatedMesh>();
    // With physics skinning the skin follows the pose the ragdoll writes.
    mesh->skinWithPhysicsPose = DesktopEngine::instance && DesktopEngine::instance->physicsSkinning;
    mesh->LoadMeshHierarchy(modelPath);
    const platform::Matrix4 world =
        Renderer::instance ? Renderer::instance->world : platform::Matrix4::Identity();
    // The ragdoll is built from the loaded skeleton, so the frames get their transforms first.
    mesh->UpdateTransforms(world);
    if (mesh->RootFrame()) ragdoll = std::make_unique<Ragdoll>(this, ragdollXmlPath);
    // A model without a skeleton has nothing for the physics to move; the ragdoll's paths
    // all index its bodies, so such a character gets none.
    if (ragdoll && ragdoll->physBones.empty()) {
        LogText("The model " + WideToNarrow(modelPath) + " has no skeleton: no ragdoll");
        ragdoll.reset();
    }
    const std::filesystem::path xml(WideToNarrow(animationXmlPath));
    // Two levels up from the list: "pack/XML/Animation.xml" gives "pack/". A path with fewer
    // folders, such as "XML/Animation.xml", leaves characterFolder empty.
    if (xml.has_parent_path() && xml.parent_path().has_parent_path())
        characterFolder = xml.parent_path().parent_path().string() + "/";
    behavior = std::make_unique<SegBehavior>(this);
    behavior->LoadAnimations(animationXmlPath);
    mesh->yaw = baseYaw;
    mesh->ApplyYaw();
    taskbarHeight = GetTaskbarHeight();
}

Character::~Character() {
    // Saving comes first, while the playlists still exist.
    SavePlaylists();
    ragdoll.reset();  // its bones point into the mesh's frames
    if (mesh) mesh->Unload();
    behavior.reset();
    // Cleared before the list frees the playlist it may point to.
    currentPlaylist = nullptr;
    playlists.clear();
}

void Character::Update(double dt, const platform::Matrix4& world) {
    const AnimationClock::Steps steps = animationClock_.Take(dt, speedDivisor);
    const double step = steps.count * steps.tick;
    const bool physicsSkinning =
        DesktopEngine::instance && DesktopEngine::instance->physicsSkinning;
    if (physicsSkinning && ragdoll) ragdoll->PreStep();
    mesh->UpdateTransforms(world);
    mesh->UpdateTransforms2(world);
    if (physicsSkinning && ragdoll) {
        ragdoll->PostStep();
        // PostStep changes the pose, so the second transform pass is repeated to pick it up.
        mesh->UpdateTransforms2(world);
    }
    // A tick at a time, so that a pose does not depend on how the ticks fell into frames.
    for (int tick = 1; tick < steps.count; ++tick) mesh->AdvanceClock(steps.tick);
    mesh->Advance(steps.count > 0 ? steps.tick : 0.0);
    mesh->AdvanceAttachmentAnimations();
    // The fade and the fall run on the plain frame time, whereas the behaviour's Update gets the
    // whole ticks only.
    UpdateFade(dt);
    KeepOnScreen();
    UpdateFall(dt, world);
    KeepFooting();
    MeasureStride();
    KeepWhole();
    StepUpToEdge();
    UpdateWalk();
    behavior->SetEngineStep(dt);
    behavior->Update(step);
}

void Character::ToggleGravity() {
    if (!ragdoll) return;
    // Any factor other than 0 switches to 0. Factor 9 gives a pull of -88.2 along y.
    ragdoll->gravityFactor = ragdoll->gravityFactor == 0.0f ? 9.0f : 0.0f;
    ragdoll->SetGravity(0.0f, -9.8f * ragdoll->gravityFactor, 0.0f);
    ragdoll->Activate();
}

// The band below the desktop's work area is what a bottom panel keeps for itself.
float Character::GetTaskbarHeight() {
    const platform::ScreenSize screen = platform::PrimaryScreenSize();
    const platform::Rect area = platform::WorkArea();
    // On a screen 1080 high, a work area ending at 1040 gives 40. An area reaching the screen's
    // bottom, or unusable sizes, gives 0.
    if (screen.height <= 0 || area.bottom <= 0 || area.bottom >= screen.height) return 0.0f;
    return static_cast<float>(screen.height - area.bottom);
}

void Character::ComputeFloorPosition(platform::Vector3* result) {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return;
    // The spot lies 100 pixels plus the margin in from the right edge: 1770 for a width of 1920
    // and a margin of 50.
    const float x = static_cast<float>(renderer->screenWidth) - marginX - 100.0f;
    const float y = FloorRow();
    position = renderer->Unproject({x, y, FloorDepthAt(y)});
    if (result) *result = position;
}

float Character::FloorRow() const {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return 0.0f;
    // marginY counts only above a taskbar. On 1080 rows, a taskbar of 40 and a margin of 10 give
    // row 1030; without a taskbar the row is 960.
    const float bottom = taskbarHeight > 0.0f ? marginY + taskbarHeight : kFloorWithoutTaskbar;
    return static_cast<float>(renderer->screenHeight) - bottom;
}

float Character::FloorDepthAt(float y) const {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return 0.0f;
    const float z0 = renderer->Project({0.0f, 0.0f, 0.0f}).z;
    const float z1 = renderer->Project({0.0f, 0.0f, kFloorFarZ}).z;
    const float usable = static_cast<float>(renderer->screenHeight) - taskbarHeight;
    // Linear in the row: the bottom of the usable area has depth z0 and row 0 the far depth. With
    // 1000 usable rows, row 750 lies a quarter of the way.
    return z0 + std::fabs(z1 - z0) * (usable - y) / usable;
}

float Character::DepthScale() const {
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return 0.0f;
    const float z0 = renderer->Project({0.0f, 0.0f, 0.0f}).z;
    const float z1 = renderer->Project({0.0f, 0.0f, kFloorFarZ}).z;
    const float usable = static_cast<float>(renderer->screenHeight) - taskbarHeight;
    // The inverse of FloorDepthAt: a depth a quarter of the way along gives row 750 of 1000. A
    // change to one formula needs the same change in the other.
    return usable * (1.0f - (screenPosition.z - z0) / std::fabs(z1 - z0));
}

void Character::UpdateScreenPosition() {
    Renderer* renderer = Renderer::instance;
    if (!renderer) return;
    // The flag is cleared only once a renderer exists, so a call without one leaves the placement
    // due.
    if (needsFloorPlacement) {
        ComputeFloorPosition(nullptr);
        needsFloorPlacement = false;
    }
    mesh->SetRootTranslation(position.x, position.y, position.z);
    screenPosition = renderer->Project(position);
    const float half = static_cast<float>(renderer->screenWidth) * 0.5f;
    // Both offsets are measured from half the screen width and divided by it: at a width of 1920,
    // x 1440 gives 0.5. The sign of y is flipped because screen rows grow downward.
    renderer->SetProjection((screenPosition.x - half) / half, -(screenPosition.y - half) / half);
    if (ragdoll) {
        ragdoll->PlaceGroundBody();
        ragdoll->PlaceCeiling();
    }
}

void Character::Draw() {
    if (drawFrames && mesh->RootFrame()) {
        if (Renderer* renderer = Renderer::instance) renderer->DrawFrames(mesh->RootFrame());
    }
    if (drawMesh) mesh->Draw();
    if (drawRagdollDebug && ragdoll) ragdoll->DrawDebug();
}
