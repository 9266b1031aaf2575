#pragma once
// The character's physics object: a world with one rigid body per physical bone, joints
// between them, six environment bodies around the visible part of the world, obstacles for
// the interface windows and colliders, and the passes that hand the pose between the
// animation and the simulation every frame. Owned by its Character; engine thread only,
// under the engine lock.
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/Footing.h"
#include "characters/RagdollBones.h"
#include "interface/ObstacleRegion.h"
#include "platform/physics/PhysicsWorld.h"

class Character;
struct MeshFrame;

// Collision ids; ragdoll bodies use 1, the rest are also the ids of their hit sounds.
enum CollisionId : int {
    kCollisionRagdoll = 1,
    kCollisionFloor = 2,
    kCollisionCeiling = 3,
    kCollisionSideWall = 4,
    kCollisionBackWall = 5,
    kCollisionInterface = 6,
    kCollisionFirstCollider = 7,
};
// Every collider picture needs a collision id of its own.
inline constexpr int kMaxColliderObstacles = platform::kCollisionIdCount - kCollisionFirstCollider;

enum EnvironmentBody : int {
    kFloorBody = 0,
    kCeilingBody = 1,
    kLeftWallBody = 2,
    kRightWallBody = 3,
    kBackWallBody = 4,
    kBackPlateBody = 5,
    kEnvironmentBodyCount = 6,
};

struct JointRecord {
    std::int32_t bodyA = 0;  // indices into physBones
    std::int32_t bodyB = 0;
    platform::Vector3 position{0.0f, 0.0f, 0.0f};  // relative to bone 0's frame, model units
    std::int32_t type = 0;                         // 0 ball-and-socket, 1 hinge
    float reserved = 0.0f;
    float lowerLimit = -0.785398f;  // radians
    float upperLimit = 0.785398f;
    std::int32_t limitEnabled = 0;
    std::int32_t twistLimitEnabled = 0;
    float twistLimit = 0.392699f;
    platform::PhysicsJoint* joint = nullptr;  // owned by the world
};

struct ContactRecord {
    std::int32_t otherId = 0;  // id touched in the last step, 0 none
    std::int32_t lastId = 0;   // id of the contact in progress, 0 none
    float age = 0.0f;          // seconds since it was last reported
    std::int32_t pickedContact = 0;
    platform::PhysicsBody* otherBody = nullptr;
};

struct ObstacleEntry {
    ObstacleRegion region;
    platform::AnimatedBody* body = nullptr;  // owned by the world
    bool interfaceWindow = false;
};

class Ragdoll {
  public:
    // An empty path generates the description and writes it to "test.xml" in the working
    // directory; a path naming no file gets the generated description written there; an
    // existing file is read and never rewritten.
    Ragdoll(Character* owner, const std::wstring& ragdollPath);
    ~Ragdoll();
    Ragdoll(const Ragdoll&) = delete;
    Ragdoll& operator=(const Ragdoll&) = delete;

    // The description file and the generator.
    void ReadRagdollXml(MeshFrame* root, const std::string& path);
    // Written to a temporary file beside `path`, then renamed over it. False (logged) on failure.
    bool WriteRagdollXml(const std::string& path) const;
    void BuildBones();
    void InitBones();
    // Every physical bone's shape where its body is.
    void DrawDebug() const;
    void SetGravity(float x, float y, float z);

    // The world: defaults, contacts, bodies, joints, environment; and its tear-down.
    void Reset();
    void DestroyBodies(bool releaseBones);
    // The frame's advance while the physics is on: `step` seconds in 10 sub-steps.
    void StepWorld(float step);

    // Every frame: the mouse into the bodies before the animation passes, the bodies into the
    // bones after them.
    void PreStep();
    void ApplyWheelForce();
    void PostStep();

    // End-of-throw tests.
    void TrackRest();
    bool HasLanded();
    // At the landing: the recovery blends from the pose the bodies lie in now.
    void HoldLie();
    // Hands the body to the physics, ending a recovery under way.
    void Activate();
    // The lowest point of the bodies, world units.
    float LowestBodyPoint() const;
    // An obstacle whose top lies at the lowest body under the middle body, else the floor
    // when the lowest body is not above it, else nothing. With an obstacle, `lift` is how far
    // (world units) the bodies must rise to stand on its top.
    Footing FindFooting(float* lift = nullptr) const;
    // Moves the floor body under the character's floor line.
    void PlaceGroundBody();
    // The ceiling and the side walls lean out from the eye along the view's edges; placed
    // again when the camera moved (the screen changed its size).
    void FitEnclosureToView();
    // Moves the ceiling down from the top of the view as far as the drawn figure reaches above
    // its highest body, so that the figure it holds shows whole.
    void PlaceCeiling();

    // Obstacles keyed by the id of the interface element that owns them.
    void AddObstacle(int key, const std::vector<ObstacleRegion>& regions, bool interfaceWindow,
                     const std::vector<std::string>& soundPaths);
    // centre: screen pixels (x, y, 0).
    void MoveObstacle(int key, const platform::Vector3& centre, bool enabled, bool moving);
    void RemoveObstacle(int key);
    void RemoveAllObstacles();

    void CollisionCallback(const platform::CollisionInfo& info);

    // Watched by the RagdollRefs made from this ragdoll: it expires with the ragdoll.
    std::weak_ptr<Ragdoll* const> Life() const { return life_; }

    std::unique_ptr<platform::PhysicsWorld> simulator;
    float gravityFactor = 9.0f;
    float massScale = 1.0f;
    float impulseScale = 10.0f;
    float friction = 0.5f;
    float restitution = 0.0f;
    float blend = 0.0f;
    Character* owner = nullptr;
    platform::Vector3 gravity{0.0f, -88.2f, 0.0f};
    std::vector<JointRecord> joints;
    std::vector<platform::RigidBody*> bodies;
    std::vector<ContactRecord> contacts;
    std::vector<platform::AnimatedBody*> environment;
    std::map<int, std::vector<ObstacleEntry>> obstacles;
    std::int32_t obstacleCount = 0;
    std::vector<PhysBone> physBones;
    std::vector<NonPhysBone> nonPhysBones;
    platform::Vector3 anchor{FLT_MAX, 0.0f, 0.0f};
    bool touching = false;
    float dragTime = 0.0f;
    std::int32_t pickedBody = -1;
    bool dragging = false;
    bool thrown = false;
    float restTime = 0.0f;

    // Written by the collision callback for the held body.
    platform::Vector4 contactNormal{0.0f, 0.0f, 0.0f, 0.0f};
    // Held point minus the held body's centre, fixed at the grab.
    platform::Vector3 grabOffset{0.0f, 0.0f, 0.0f};
    // Turn of the previous drag step; FLT_MAX before the first.
    float previousTurn = FLT_MAX;
    // The character position seen by the previous contact-sound pass.
    platform::Vector3 previousPosition{0.0f, 0.0f, 0.0f};

  private:
    // Screen row of the ceiling's face at the character's depth.
    float ceilingRow_ = 0.0f;
    const std::shared_ptr<Ragdoll* const> life_ = std::make_shared<Ragdoll* const>(this);

    void BuildBoneTree(MeshFrame* frame, MeshFrame* group, std::vector<MeshFrame*>* collected,
                       int* physicalCount);
    void ClearFrameMarks();
    void CreateWorld();
    void CreateBodiesAndJoints(const platform::Vector3& offset);
    void CreateEnvironment();
    void ContactSoundPass(float step);
    // A grab or a kick: animation sounds stopped, pending attachment events dropped and the
    // animation restarted from its start, so the post-step hands the pose to the simulation.
    void TakeOverFromAnimation();
    // The point where the camera's line through a screen pixel meets the character's depth.
    platform::Vector3 ScreenToCharacterPlane(float x, float y) const;
    float AnimationStep() const;
};

// Index of the physical bone whose frame is named `name` (exact), or -1.
int FindBoneByName(const std::vector<PhysBone>& bones, const std::string& name);
