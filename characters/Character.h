#pragma once
// The one desktop character: owns its model, keeps its world and screen positions and stands
// it on the desktop floor above a bottom taskbar. Creating it makes it the current character
// (Character::instance), destroying it clears that pointer. Made and destroyed on the main
// thread while no engine run is going on; driven by the engine thread under the engine lock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "characters/AnimationClock.h"
#include "characters/Footing.h"
#include "engine/EngineLock.h"
#include "engine/Singleton.h"
#include "platform/render/Matrix.h"

class AnimatedMesh;
class AnimationPlaylist;
class Ragdoll;
class SegBehavior;
class wxWindow;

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
    void Update(double dt, const platform::Matrix4& world) REQUIRES(EngineLock());
    // Gravity on (factor 9) or off (0); either way the body goes into ragdoll mode.
    void ToggleGravity();
    // Back on the floor, out of ragdoll mode, with the window faded out to fade in again; a
    // random recovery animation or the default one plays.
    void ResetToFloor(bool randomRecovery) REQUIRES(EngineLock());
    // Rebuilds the physics world with the same bones, keeping its gravity; the interface then
    // registers its obstacles again.
    void ResetRagdoll();
    // Projects the position to the screen and re-centres the renderer's window projection on
    // it; stands the character on the floor first when a placement is due.
    void UpdateScreenPosition();
    // The character's part of the renderer's frame.
    void Draw();

    // Walking while arrow keys are held: each turns toward its direction and, once facing
    // it, arms one step for the next update.
    void WalkLeftUp();
    void WalkLeftDown();
    void WalkLeft();
    void WalkRightUp();
    void WalkRightDown();
    void WalkRight();
    void WalkUp();
    void WalkDown();
    // The desktop window's arrow-key state: picks the walk operation (Left first, then Right,
    // then Up, then Down); with no arrow key down the running segment may end.
    void WalkByArrowKeys(bool left, bool right, bool up, bool down);
    // Number keys "1".."9" play action entries 0..8, "A".."Z" a segment with that hot key,
    // else "N" the next playlist element; ignored while recovering.
    void HandleAnimationKey(int keyCode);
    void PlayNextInPlaylist();

    // The character's playlists (the list is kept sorted by name).
    AnimationPlaylist* AddPlaylist(const std::wstring& name);
    AnimationPlaylist* ClonePlaylist(const AnimationPlaylist& source, const std::wstring& name);
    void RemovePlaylist(int i);
    void ClearPlaylists();
    void SortPlaylists();
    // The playlist's place in the list; -1 when it is not in it (or null).
    int IndexOfPlaylist(const AnimationPlaylist* playlist) const;
    // i < 0: no playlist, the default animation plays.
    void SelectPlaylist(int i);
    void SetCurrentPlaylist(AnimationPlaylist* playlist, int elementId);
    int GetCurrentPlaylistIndex() const;
    // Reads "XML/Playlists.xml" of the character folder in place of the list.
    void LoadPlaylists();
    // Writes the list back, once it has been read (a list never read is not written over the
    // file's).
    void SavePlaylists();
    // An empty path asks for a ".emo" file; false when none is chosen.
    bool ImportPlaylists(const std::wstring& path, wxWindow* owner);
    // An empty path asks for the file with the save dialog.
    void ExportPlaylist(int i, const std::wstring& path, wxWindow* owner);

    // Starts turning toward `target`; unless `keepCurrent`, the run segment plays.
    void SetWalkDirection(float target, bool keepCurrent);
    // Whether a step in direction `step` to `p` would leave the screen margins or go below
    // the floor line.
    bool IsOffScreen(const platform::Vector3& p, const platform::Vector3& step) const;
    // Whether the walking step `move` (world units) would carry a part of the drawn figure
    // past an edge of the screen.
    bool StepLeavesScreen(const platform::Vector3& move) const;
    static bool AngleInRange(float a, float b, float c);
    static float WrapAngle2Pi(float a);

    // Height of a taskbar docked at the bottom of the screen, 0 when there is none.
    static float GetTaskbarHeight();
    // Floor point of the screen in world units; also becomes the position.
    void ComputeFloorPosition(platform::Vector3* result);
    // Screen row of the floor line: above a bottom taskbar, else a fixed height above the
    // screen's bottom.
    float FloorRow() const;
    // Window depth of the floor line at screen row y.
    float FloorDepthAt(float y) const;
    // Screen row of the floor line at the character's window depth.
    float DepthScale() const;

    float taskbarHeight = 0.0f;
    // Each playlist stays where it is while the list is sorted: pointers to it stay good until
    // it is removed.
    std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
    AnimationPlaylist* currentPlaylist = nullptr;
    std::unique_ptr<AnimatedMesh> mesh;
    std::unique_ptr<SegBehavior> behavior;
    // Built from the loaded skeleton; acts on the character only with physics skinning.
    std::unique_ptr<Ragdoll> ragdoll;
    platform::Vector3 position{0.0f, 0.0f, 0.0f};
    platform::Vector3 screenPosition{0.0f, 0.0f, 0.0f};
    // Recovering after a landing; key requests are ignored meanwhile.
    bool busy = false;
    // Seconds since the landing; cleared when the mouse takes the body.
    double fallTimer = 0.0;
    // The desktop window fades back in after a respawn.
    bool fadingIn = false;
    // The ragdoll drives the bones and the physics world advances.
    bool physicsOn = false;
    bool drawMesh = true;
    bool drawFrames = false;
    bool drawRagdollDebug = false;
    double speedDivisor = 1.0;
    bool walkStepReady = false;
    // The last update moved it by a walking step.
    bool steppedLastUpdate = false;
    float heading = 0.0f;  // radians in [0, 2pi); 0 faces the viewer
    float baseYaw = 0.0f;
    float targetHeading = 0.0f;
    float turnDirection = 0.0f;  // +1 or -1 while turning
    platform::Vector3 walkVector{0.0f, 0.0f, -1.0f};
    float marginX = 0.0f;
    float marginY = 0.0f;
    bool needsFloorPlacement = true;
    // What it stood up on; standing on an obstacle, it falls once that no longer holds it.
    Footing footing = Footing::kFloor;
    std::wstring ragdollXmlPath;
    // The folder above the animation list's "XML/" folder, ending in "/".
    std::string characterFolder;
    bool playlistsLoaded = false;
    // Shows a tray balloon (text, title); installed by whoever owns the tray icon, and only
    // where balloons can be shown. Missing playlist packs are reported through it.
    static std::function<void(const std::wstring& text, const std::wstring& title)> showBalloon;

  private:
    // The per-frame steps after the animation passes; step is the engine's animation step.
    void UpdateFade(double step) REQUIRES(EngineLock());
    void KeepOnScreen() REQUIRES(EngineLock());
    void UpdateFall(double step, const platform::Matrix4& world);
    // At the landing: the recovery that fits how the body lies, turned to fit it.
    void StartRecovery(const platform::Matrix4& world);
    // The animated pose of a recovery under way has its root bone upright again.
    bool RecoveryPoseUpright() const;
    // Turned for a get-up, it turns back to face the viewer as a walk's turn does.
    void TurnToViewer();
    // A standing character whose obstacle went from under it falls; one that has just got up
    // rises or sinks onto what holds it up.
    void KeepFooting();
    // While it walks, how far its drawing has reached beyond its root on either side.
    void MeasureStride();
    // A standing character partly outside the screen slides in.
    void KeepWhole();
    // Stopped by a side edge of the screen while walking, it stands narrower once its stride
    // has closed: it steps up to that edge.
    void StepUpToEdge();
    // Getting up on the floor, it rises toward the height it stands at on its floor line.
    void RiseTowardFloorLine();
    // Moves the root a step toward the target (world units).
    void Settle(const platform::Vector3& target);
    // Faces the viewer again.
    void ResetHeading();
    void ShowMissingPacks(bool anyMissing, const std::string& missingPacks);
    void Walk(float target, const platform::Vector3& step);
    void UpdateWalk();

    // The side edge of the screen (-1 left, +1 right) that last stopped a walking step, until it
    // has stepped up to it; 0 when none.
    int edgeAhead_ = 0;
    // Pixels the drawn figure has reached left and right of its root during this walk: the
    // widest of its stride, which a step must leave room for, whatever pose the last frame
    // drew.
    float strideLeft_ = 0.0f;
    float strideRight_ = 0.0f;
    // Got up, it has yet to come onto the top of what holds it up.
    bool settling_ = false;
    // The pelvis's height above the root (world units) when it last stood on the floor.
    float standingPelvis_ = 0.0f;
    bool hasStandingPelvis_ = false;
    // Seconds of the fade-in after a respawn.
    double fadeTimer_ = 0.0;
    AnimationClock animationClock_;
};
