/*
 * Builds a character's physics body and the enclosure it falls in, and judges when it has come to
 * rest. The constructor reads or builds the bones, then Reset creates the world with its bodies,
 * joints and slabs. StepWorld advances it, CollisionCallback notes contacts, and the Place methods
 * fit floor and ceiling to the view. physBones, bodies and contacts share one index, and the
 * pointers into the world are cleared before the simulator goes.
 */
#include "characters/Ragdoll.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <glm/geometric.hpp>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/RagdollGeometry.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"

namespace {

using platform::Vector3;

constexpr int kSubSteps = 10;
constexpr float kGravity = -9.8f;
// Bodies start this far toward the viewer.
const Vector3 kBodyOffset{0.0f, 0.0f, -30.0f};
constexpr int kHitVoices = 32;
constexpr int kInterfaceHitVoices = 4;
constexpr float kLinearDamping = 0.0001f;
constexpr float kAngularDamping = 0.003f;
// Body speed (units a second) below which a body lying on the floor counts as resting there.
constexpr float kSettlingSpeed = 2.0f;
// Pixels between the top of the screen and the top of a figure that the ceiling holds, and
// how far the ceiling moves in a frame to keep it so.
constexpr float kCeilingRoom = 6.0f;
constexpr float kCeilingStep = 4.0f;
// The slabs open with the projection's slope of 1 in 20.
const float kSlabAngle = std::atan(1.0f / 20.0f);

// The axes fill the first three rows, matching the row layout used elsewhere here, where row 3
// holds the translation. The other elements stay as the default constructor leaves them.
platform::Matrix4 Axes(const Vector3& x, const Vector3& y, const Vector3& z) {
    platform::Matrix4 m;
    for (int c = 0; c < 3; ++c) {
        m.m[0][c] = x[c];
        m.m[1][c] = y[c];
        m.m[2][c] = z[c];
    }
    return m;
}

struct EnvironmentSlab {
    Vector3 size;
    Vector3 position;  // of the ceiling and the side walls: from the eye
    platform::Matrix4 axes;
    int id;
};

// The environment bodies in the order of their indices (kFloorBody ...).
std::array<EnvironmentSlab, kEnvironmentBodyCount> EnvironmentSlabs() {
    // For a slope of 1 in 20, c is about 0.9988 and s about 0.0499. The offsets of 7.5 are half
    // the slabs' thickness of 15, so the inner faces of ceiling and side walls pass close to the
    // eye.
    const float c = std::cos(kSlabAngle);
    const float s = std::sin(kSlabAngle);
    return {{
        {{15000, 15, 15000}, {0, -20, 0}, {}, kCollisionFloor},
        {{15000, 15, 40000},
         {0, 7.5f, 0},
         Axes({1, 0, 0}, {0, c, -s}, {0, s, c}),
         kCollisionCeiling},
        {{15, 15000, 40000},
         {-7.5f, 0, 0},
         Axes({c, 0, s}, {0, 1, 0}, {-s, 0, c}),
         kCollisionSideWall},
        {{15, 15000, 40000},
         {7.5f, 0, 0},
         Axes({c, 0, -s}, {0, 1, 0}, {s, 0, c}),
         kCollisionSideWall},
        {{10000, 10000, 15}, {0, 0, 100.5f}, {}, kCollisionBackWall},
        {{1500, 1500, 30}, {0, 0, -10.5f}, {}, kCollisionBackWall},
    }};
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

// Without a path the bones are built and written to test.xml. With a path to no file they are
// built and written there, so that a later ragdoll with this path reads them. An existing file is
// read, and only then are the offsets worked out from the frames.
Ragdoll::Ragdoll(Character* ownerCharacter, const std::wstring& ragdollPath)
    : owner(ownerCharacter) {
    MeshFrame* root = owner && owner->mesh ? owner->mesh->RootFrame() : nullptr;
    if (ragdollPath.empty()) {
        BuildBones();
        WriteRagdollXml("test.xml");
    } else {
        const std::string path = WideToNarrow(ragdollPath);
        if (!FileExists(path)) {
            BuildBones();
            WriteRagdollXml(path);
        } else {
            ReadRagdollXml(root, path);
            if (!physBones.empty()) {
                const Vector3 origin0 = physBones.front().frame->combined.Translation();
                for (PhysBone& bone : physBones) {
                    // What is left of the bone's position once its frame's place relative to the
                    // first bone's frame is taken off: a bone at height 12 whose frame is 10 above
                    // the first gets an offset of 2.
                    bone.offset = bone.position - (bone.frame->combined.Translation() - origin0);
                    LogVector("offset", bone.offset.x, bone.offset.y, bone.offset.z);
                }
            }
        }
    }
    if (!physBones.empty()) {
        // The first bone is the ragdoll's origin whichever way the bones came. This has to precede
        // Reset, which places the bodies by position.
        physBones.front().position = {0.0f, 0.0f, 0.0f};
        physBones.front().offset = {0.0f, 0.0f, 0.0f};
    }
    anchor = {FLT_MAX, 0.0f, 0.0f};
    // Reset creates the bodies and hands them to the bones, so Init runs with them in place.
    Reset();
    InitBones();
}

Ragdoll::~Ragdoll() { DestroyBodies(true); }

void Ragdoll::InitBones() {
    for (PhysBone& bone : physBones) bone.Init();
    for (NonPhysBone& bone : nonPhysBones) bone.Init();
}

void Ragdoll::DrawDebug() const {
    for (const PhysBone& bone : physBones) bone.Render();
}

// Leaves gravityFactor as it is. HasLanded looks at that factor and not at this vector, so a
// caller that lifts the pull has to change both.
void Ragdoll::SetGravity(float x, float y, float z) {
    gravity = {x, y, z};
    if (simulator) simulator->SetGravity(gravity);
}

// Zero without an engine: the rest timer then stands still.
float Ragdoll::AnimationStep() const {
    return DesktopEngine::instance ? static_cast<float>(DesktopEngine::instance->animationStep)
                                   : 0.0f;
}

void Ragdoll::Reset() {
    gravityFactor = 9.0f;
    massScale = 1.0f;
    impulseScale = 10.0f;
    friction = 0.5f;
    restitution = 0.0f;
    blend = 0.0f;
    pickedBody = -1;
    touching = false;
    dragging = false;
    thrown = false;
    obstacleCount = 0;
    restTime = 0.0f;
    dragTime = 0.0f;
    // Both arrays must have one slot per bone before CreateWorld, which fills bodies by index.
    bodies.assign(physBones.size(), nullptr);
    contacts.assign(physBones.size(), ContactRecord{});
    CreateWorld();
}

void Ragdoll::CreateWorld() {
    gravityFactor = 9.0f;
    // With the factor at 9 the pull is -88.2 units.
    gravity = {0.0f, kGravity * gravityFactor, 0.0f};
    simulator = std::make_unique<platform::PhysicsWorld>(gravity);
    simulator->SetMaterial(0, friction, restitution);
    // The callback holds this, so the ragdoll must stay at its address as long as the world
    // exists.
    simulator->SetCollisionCallback(
        [this](const platform::CollisionInfo& info) { CollisionCallback(info); });
    CreateBodiesAndJoints(kBodyOffset);
    CreateEnvironment();
}

void Ragdoll::CreateBodiesAndJoints(const Vector3& offset) {
    for (std::size_t i = 0; i < physBones.size(); ++i) {
        PhysBone& bone = physBones[i];
        const float mass = bone.mass * massScale;
        const platform::PhysicsShape shape = bone.BodyShape();
        platform::RigidBody* body =
            simulator->CreateRigidBody(shape, mass, platform::ShapeInertia(shape, mass));
        // The slot stays null so that the other bones keep their indices; whoever reads bodies has
        // to test for null.
        if (!body) {
            LogText("Ragdoll: no body for bone " + bone.frame->name);
            continue;
        }
        body->SetDamping(kLinearDamping, kAngularDamping);
        body->SetPosition(bone.position + offset);
        // A quaternion (x, y, z, w) for a turn about z, hence the half angle: a quarter turn gives
        // about 0.707 for both z and w.
        body->SetRotation(
            {0.0f, 0.0f, std::sin(bone.zRotation / 2.0f), std::cos(bone.zRotation / 2.0f)});
        body->SetCollisionId(kCollisionRagdoll);
        bodies[i] = body;
        bone.body = body;
    }
    // Joints name their bodies by index, so the bodies have to exist first. The joint's position
    // gets the same offset as the bodies, or the joint would sit away from the limbs it connects.
    for (JointRecord& record : joints) {
        record.joint = simulator->CreateJoint(
            record.type ? platform::JointKind::kHinge : platform::JointKind::kBallSocket,
            bodies[record.bodyA], bodies[record.bodyB], record.position + offset);
        if (!record.joint) continue;
        if (record.limitEnabled) record.joint->SetLimit(true, record.lowerLimit, record.upperLimit);
        if (record.twistLimitEnabled) record.joint->SetTwistLimit(true, record.twistLimit);
    }
}

void Ragdoll::CreateEnvironment() {
    environment.clear();
    simulator->SetMaterial(0, 0.5f, 0.5f);
    simulator->SetMaterial(1, 0.5f, 0.5f);
    for (const EnvironmentSlab& slab : EnvironmentSlabs()) {
        platform::AnimatedBody* body =
            simulator->CreateAnimatedBody({platform::ShapeKind::kBox, slab.size}, 1);
        body->SetRotation(slab.axes);
        body->SetPosition(slab.position);
        body->SetCollisionId(slab.id);
        environment.push_back(body);
    }
    // Needs the full set of slabs, as it does nothing before that. Until then ceiling and side
    // walls stand at their table positions, which are relative to the eye.
    FitEnclosureToView();
    // These pairs ask for the callback that fills contacts; ragdoll against ragdoll is not among
    // them.
    for (int id : {kCollisionFloor, kCollisionSideWall, kCollisionBackWall, kCollisionCeiling,
                   kCollisionInterface, kCollisionFirstCollider}) {
        simulator->SetCollisionResponse(kCollisionRagdoll, id,
                                        platform::CollisionResponse::kImpulseAndCallback);
    }
    if (SoundManager* sound = SoundManager::instance) {
        const std::wstring folder = GetExeDirectoryW();
        for (int i = 0; i < kHitVoices; ++i) {
            sound->LoadSound(kSoundCeilingHit, folder + L"Sound/Hit_Floor_01.wav", true);
            sound->LoadSound(kSoundSideWallHit, folder + L"Sound/Hit_Sides_01.wav", true);
        }
        for (int i = 0; i < kInterfaceHitVoices; ++i)
            sound->LoadSound(kSoundInterfaceHit, folder + L"Sound/Hit_Gui_01.wav", false);
    }
}

// Moves ceiling and side walls to the eye's depth: with the eye at -1000 the ceiling's centre is
// (0, 7.5, -1000). That also undoes the drop PlaceCeiling gave it, so ceilingRow_ starts again
// from 0.
void Ragdoll::FitEnclosureToView() {
    if (environment.size() < kEnvironmentBodyCount) return;
    const float eyeZ = Renderer::instance ? Renderer::instance->cameraPosition.z : -1000.0f;
    const auto slabs = EnvironmentSlabs();
    for (int body : {kCeilingBody, kLeftWallBody, kRightWallBody})
        environment[body]->SetPosition(slabs[body].position + Vector3(0.0f, 0.0f, eyeZ));
    ceilingRow_ = 0.0f;
}

// With releaseBones false the bones are not released and only lose their bodies. Bones and
// obstacles go while the simulator still exists; it is reset last, after the pointers into it are
// cleared. bodies keeps its length, one null per bone.
void Ragdoll::DestroyBodies(bool releaseBones) {
    if (releaseBones) {
        for (PhysBone& bone : physBones) bone.Release();
        for (NonPhysBone& bone : nonPhysBones) bone.Release();
    }
    // The floor's hit belongs to the character's sound list, which alone loads it again.
    if (SoundManager* sound = SoundManager::instance) {
        for (SoundId id : {kSoundCeilingHit, kSoundSideWallHit, kSoundInterfaceHit})
            sound->Remove(id);
    }
    RemoveAllObstacles();
    for (PhysBone& bone : physBones) bone.body = nullptr;
    for (JointRecord& joint : joints) joint.joint = nullptr;
    bodies.assign(bodies.size(), nullptr);
    environment.clear();
    simulator.reset();
}

void Ragdoll::StepWorld(float step) {
    if (simulator) simulator->Advance(step, kSubSteps);
}

void Ragdoll::TakeOverFromAnimation() {
    if (SoundManager* sound = SoundManager::instance) sound->StopSounds();
    if (!owner || !owner->mesh) return;
    owner->mesh->ClearAttachmentEvents();
    owner->mesh->RestartAnimation();
    owner->mesh->Advance(0.0);
}

// Hands the character over to the physics. Without thrown, TrackRest and HasLanded do nothing;
// restTime starts at zero so that an earlier rest does not count toward this get-up.
void Ragdoll::Activate() {
    blend = 1.0f;
    thrown = true;
    restTime = 0.0f;
    if (owner) {
        owner->physicsOn = true;
        // A recovery under way would switch the physics off at its end, wherever the new
        // gravity has taken the body by then.
        owner->busy = false;
        owner->fallTimer = 0.0;
    }
    if (SoundManager* sound = SoundManager::instance) sound->StopSounds();
    if (owner && owner->mesh) owner->mesh->ClearAttachmentEvents();
}

// Finds where the line from the eye through a pixel meets the plane that faces z at the owner's
// depth. The point starts as the owner's position, which is also the result without a renderer.
Vector3 Ragdoll::ScreenToCharacterPlane(float x, float y) const {
    const Renderer* renderer = Renderer::instance;
    const Vector3 at = owner ? owner->position : Vector3(0.0f);
    if (!renderer) return at;
    const Vector3 unprojected = renderer->Unproject({x, y, 0.0f});
    Vector3 point = at;
    IntersectSegmentPlane(&point, {0.0f, 0.0f, 1.0f}, at, renderer->cameraPosition, unprojected);
    return point;
}

void Ragdoll::PlaceGroundBody() {
    const Renderer* renderer = Renderer::instance;
    if (!renderer || !owner || environment.empty()) return;
    // The floor's row is kept at least 32 pixels above the bottom: on a screen 1080 high, a depth
    // scale of 1020 gives 1070, which is cut to 1048.
    const float y =
        std::min(owner->DepthScale() + 50.0f, static_cast<float>(renderer->screenHeight) - 32.0f);
    const Vector3 q = ScreenToCharacterPlane(static_cast<float>(renderer->screenWidth) / 2.0f, y);
    // The slab is 15 thick and placed by its centre, so 7.5 lower puts its upper face at q.y.
    environment[kFloorBody]->SetPosition({0.0f, q.y - 7.5f, owner->position.z});
}

void Ragdoll::PlaceCeiling() {
    const Renderer* renderer = Renderer::instance;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    if (!renderer || !owner || environment.size() < kEnvironmentBodyCount ||
        !renderer->DrawnScreenArea(&left, &top, &right, &bottom))
        return;
    // The drawing reaches further up than the body that is highest (a head, ears, a hat): the
    // ceiling holds that body so far below the top that the whole figure shows.
    float highest = FLT_MAX;
    // Screen rows grow downward, so the smallest y is the highest body.
    for (const platform::RigidBody* body : bodies) {
        if (body) highest = std::min(highest, renderer->Project(body->Position()).y);
    }
    if (highest == FLT_MAX) return;
    const float screenHeight = static_cast<float>(renderer->screenHeight);
    // With the drawn area's top at row 100 and the highest body at row 130 the target is 36. It is
    // held between the screen's top and its middle.
    const float target = std::clamp(highest - top + kCeilingRoom, 0.0f, screenHeight / 2.0f);
    // Step by step: the pose and with it the reach change from frame to frame.
    ceilingRow_ += std::clamp(target - ceilingRow_, -kCeilingStep, kCeilingStep);
    const float middle = static_cast<float>(renderer->screenWidth) / 2.0f;
    // The distance between two screen rows in world units at the owner's depth, which turns the
    // row into a height.
    const float drop =
        ScreenToCharacterPlane(middle, ceilingRow_).y - ScreenToCharacterPlane(middle, 0.0f).y;
    const float eyeZ = renderer->cameraPosition.z;
    // Worked out from the table's position and not from the present one, so the drop does not add
    // up from frame to frame.
    environment[kCeilingBody]->SetPosition(EnvironmentSlabs()[kCeilingBody].position +
                                           Vector3(0.0f, drop, eyeZ));
}

// Takes the side that is not animated as the ragdoll's own; when neither is, bodyA. A later
// contact of the same body overwrites the earlier one, the normal is kept only for the picked
// body, and a body that is not in the list is ignored.
void Ragdoll::CollisionCallback(const platform::CollisionInfo& info) {
    platform::PhysicsBody* own = info.bodyA->IsAnimated() ? info.bodyB : info.bodyA;
    platform::PhysicsBody* other = own == info.bodyA ? info.bodyB : info.bodyA;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i] != own) continue;
        contacts[i].otherBody = other;
        contacts[i].otherId = other->CollisionId();
        if (static_cast<std::int32_t>(i) == pickedBody) {
            contactNormal = {info.normal, 0.0f};
            contacts[i].pickedContact = 1;
        }
        return;
    }
}

// Adds up the velocities of bodies 1 to 3 as vectors, so opposite movements cancel out. It feeds
// the same restTime as HasLanded but does not set it back when the body moves.
void Ragdoll::TrackRest() {
    if (!thrown || bodies.empty()) return;
    Vector3 sum(0.0f);
    for (std::size_t i = 1; i <= 3 && i < bodies.size(); ++i) {
        if (bodies[i]) sum += bodies[i]->Velocity();
    }
    const float s = glm::length(sum);
    if (s * s < 0.000001f || s < 0.07f) {
        if (owner) owner->physicsOn = true;
        restTime += AnimationStep();
    }
}

void Ragdoll::HoldLie() {
    if (bodies.empty() || !bodies[0]) return;
    // Read once, so that all bones are held relative to the same place of the first body.
    const Vector3 origin = bodies[0]->Position();
    for (PhysBone& bone : physBones) bone.HoldLie(origin);
}

// Meant to be called once per frame, since each call that finds the body at rest adds one
// animation step to restTime. Movement sets the timer back to zero, so the rest has to be
// unbroken.
bool Ragdoll::HasLanded() {
    if (!thrown || dragging || environment.empty() || physBones.empty()) return false;
    // Weightless or pressed against the ceiling it rests on nothing it could stand on.
    if (gravityFactor <= 0.0f) {
        restTime = 0.0f;
        return false;
    }
    const float floorY = environment[kFloorBody]->Position().y;
    int near = 0;
    for (const PhysBone& bone : physBones) {
        // floorY is the slab's centre and its upper face lies 7.5 higher, so a bone counts as near
        // up to 4.5 above the floor.
        if (std::fabs(bone.frame->physicsCombined.m[3][1] - floorY) < 12.0f) ++near;
    }
    // The second body stands for the whole figure; a ragdoll with a single bone uses that one.
    const platform::RigidBody* probe = bodies.size() > 1 ? bodies[1] : bodies[0];
    const float speed = probe ? glm::length(probe->Velocity()) : 0.0f;
    // On the floor a body that still slides or rolls has not come to rest yet: only while it
    // is nearly still does its time on the floor count toward the get-up.
    const bool stillOnTheFloor =
        static_cast<float>(near) / static_cast<float>(physBones.size()) > 0.7f &&
        speed < kSettlingSpeed;
    // At a speed of 1.5 the timer runs with 8 of 10 bones near the floor but starts over with 6 of
    // 10. Below 0.8 it runs wherever the body is.
    if (stillOnTheFloor || speed * speed < 0.000001f || speed < 0.8f) {
        restTime += AnimationStep();
        return restTime > 2.0f;
    }
    restTime = 0.0f;
    return false;
}
