// Obstacles: the interface windows and collider pictures as animated bodies that follow
// their elements on the screen.
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <set>

#include "characters/Character.h"
#include "characters/Ragdoll.h"
#include "characters/RagdollGeometry.h"
#include "engine/DebugLog.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"

namespace {

using platform::Vector3;

// Room of the world for animated bodies: the six environment bodies and the obstacles.
constexpr std::size_t kMaxAnimatedBodies = 256;
constexpr float kBoxDepthAtStart = 40000.0f;
constexpr float kObstacleDepth = 5000.0f;
// Depth changes of the character (world units) that leave a still obstacle where it is.
constexpr float kRestingDepthChange = 20.0f;
constexpr float kHidden = -10000.0f;

platform::Matrix4 TurnAboutZ(float r) {
    platform::Matrix4 m;
    m.m[0][0] = std::cos(r);
    m.m[0][1] = std::sin(r);
    m.m[1][0] = -std::sin(r);
    m.m[1][1] = std::cos(r);
    return m;
}

// The cylinder's axis (its local y) along the view axis.
platform::Matrix4 AxisAlongZ() {
    platform::Matrix4 m;
    m.m[1][1] = 0.0f;
    m.m[1][2] = 1.0f;
    m.m[2][1] = -1.0f;
    m.m[2][2] = 0.0f;
    return m;
}

// Where the camera's line through the screen point (x, y) meets the plane z = depth.
Vector3 ScreenPointAtDepth(float x, float y, float depth) {
    const Vector3 onPlane(0.0f, 0.0f, depth);
    Vector3 point = onPlane;
    const Renderer* renderer = Renderer::instance;
    if (!renderer) return point;
    IntersectSegmentPlane(&point, {0.0f, 0.0f, 1.0f}, onPlane, renderer->cameraPosition,
                          renderer->Unproject({x, y, 0.0f}));
    return point;
}

}  // namespace

void Ragdoll::AddObstacle(int key, const std::vector<ObstacleRegion>& regions, bool interfaceWindow,
                          const std::vector<std::string>& soundPaths) {
    if (!simulator || regions.empty() || obstacles.count(key)) return;
    if (simulator->AnimatedBodyCount() + regions.size() > kMaxAnimatedBodies) {
        LogText("Obstacle refused: no room for " + std::to_string(regions.size()) + " regions");
        return;
    }
    int id = kCollisionInterface;
    if (!interfaceWindow) {
        id = kCollisionFirstCollider + static_cast<int>(obstacles.size()) - obstacleCount;
        // After removals the count can name an id still in use: take the lowest free one.
        std::set<int> used;
        for (const auto& [other, entries] : obstacles) {
            for (const ObstacleEntry& entry : entries) {
                if (entry.body) used.insert(entry.body->CollisionId());
            }
        }
        if (used.count(id)) {
            id = kCollisionFirstCollider;
            while (used.count(id)) ++id;
        }
        if (id >= platform::kCollisionIdCount) {
            LogText("Obstacle refused: no collision id left");
            return;
        }
    }
    if (interfaceWindow) {
        ++obstacleCount;
    } else if (SoundManager* sound = SoundManager::instance) {
        for (const std::string& path : soundPaths)
            sound->LoadSound(static_cast<SoundId>(id), NarrowToWide(path), false);
    }
    std::vector<ObstacleEntry>& entries = obstacles[key];
    for (const ObstacleRegion& region : regions) {
        ObstacleEntry entry;
        entry.region = region;
        entry.interfaceWindow = interfaceWindow;
        const bool cylinder = region.kind == kRegionCylinder;
        platform::PhysicsShape shape;
        if (cylinder) {
            shape = {platform::ShapeKind::kCylinder, {region.width, kObstacleDepth, region.width}};
        } else {
            shape = {platform::ShapeKind::kBox, {region.width, region.height, kBoxDepthAtStart}};
        }
        entry.body = (region.kind == kRegionBox || cylinder)
                         ? simulator->CreateAnimatedBody(shape, 0)
                         : nullptr;
        if (!entry.body) {
            LogText("Obstacle region without a body: key " + std::to_string(key));
        } else {
            entry.body->SetRotation(cylinder ? AxisAlongZ() : TurnAboutZ(region.rotation));
            entry.body->SetPosition({0.0f, 0.0f, 0.0f});
            entry.body->SetCollisionId(id);
        }
        entries.push_back(entry);
    }
    simulator->SetCollisionResponse(kCollisionRagdoll, id,
                                    platform::CollisionResponse::kImpulseAndCallback);
}

void Ragdoll::MoveObstacle(int key, const Vector3& centre, bool enabled, bool moving) {
    auto found = obstacles.find(key);
    if (found == obstacles.end() || !simulator) return;
    moving = moving && enabled;
    const float step = AnimationStep();
    for (ObstacleEntry& entry : found->second) {
        platform::AnimatedBody* body = entry.body;
        if (!body) continue;
        const float x = centre.x + static_cast<float>(entry.region.x);
        const float y = centre.y + static_cast<float>(entry.region.y);
        Vector3 q = ScreenToCharacterPlane(x, y);
        // Pixels become world units at the depth where the body sits.
        const float unitsPerPixel = glm::length(ScreenToCharacterPlane(x + 1.0f, y) - q);
        if (!enabled) q.x = kHidden;
        const Vector3 old = body->Position();
        // A still picture keeps its body where it is while the character's depth changes
        // little: re-placing it at every small depth change shifts it under the bodies
        // resting on it (perspective) and they creep off.
        if (enabled && !moving && std::fabs(q.z - old.z) < kRestingDepthChange &&
            glm::length(ScreenPointAtDepth(x, y, old.z) - old) < 0.5f * unitsPerPixel)
            continue;

        if (moving && step > 0.0f) {
            const Vector3 v = (q - old) / step;
            const Vector3 down =
                gravityFactor > 0.0f ? Vector3(0.0f, -1.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
            bool carrying = false;
            for (const ContactRecord& contact : contacts)
                carrying = carrying || (contact.otherBody == body && contact.lastId != 0);
            if (carrying && glm::dot(v, down) < 0.0f) {
                for (platform::RigidBody* ragdollBody : bodies) {
                    if (!ragdollBody) continue;
                    const float f = 1.0f + static_cast<float>(std::rand() / (double)RAND_MAX);
                    ragdollBody->SetVelocity({v.x * f, v.y * f, 0.0f});
                }
                StepWorld(step);
            }
        }

        const float scale =
            std::isfinite(unitsPerPixel) && unitsPerPixel > 0.0f ? unitsPerPixel : 1.0f;
        if (entry.region.kind == kRegionCylinder) {
            body->Resize({entry.region.width * scale, kObstacleDepth, entry.region.width * scale});
        } else {
            body->Resize({entry.region.width * scale, entry.region.height * scale, kObstacleDepth});
        }
        // A dragged element carries what lies on it through the sub-steps; anything else jumps.
        if (moving) {
            body->MoveTo(q);
        } else {
            body->SetPosition(q);
        }
    }
}

void Ragdoll::RemoveObstacle(int key) {
    auto found = obstacles.find(key);
    if (found == obstacles.end()) return;
    bool interfaceWindow = false;
    for (ObstacleEntry& entry : found->second) {
        interfaceWindow = interfaceWindow || entry.interfaceWindow;
        if (!entry.body) continue;
        const int id = entry.body->CollisionId();
        for (ContactRecord& contact : contacts) {
            if (contact.otherBody == entry.body) contact.otherBody = nullptr;
        }
        if (simulator) simulator->FreeBody(entry.body);
        if (SoundManager* sound = SoundManager::instance) sound->Remove(static_cast<SoundId>(id));
    }
    obstacles.erase(found);
    if (interfaceWindow) --obstacleCount;
}

void Ragdoll::RemoveAllObstacles() {
    while (!obstacles.empty()) RemoveObstacle(obstacles.begin()->first);
}
