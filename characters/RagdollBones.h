#pragma once
// The ragdoll's bones: a frame of the model tied either to a rigid body (PhysBone) or kept in
// step with the animation (NonPhysBone). Bones are plain values kept in the ragdoll's lists.
#include <cfloat>
#include <memory>

#include "platform/model/MeshData.h"
#include "platform/physics/PhysicsShape.h"
#include "platform/render/Matrix.h"

struct MeshFrame;

namespace platform {
class RigidBody;
}

enum BoneShape : int { kBoneBox = 0, kBoneSphere = 1, kBoneCylinder = 2 };

class Bone {
  public:
    explicit Bone(MeshFrame* frame) : frame(frame) {}

    virtual void Init() = 0;
    virtual void Release() {}
    // w: 0 the animation drives, 1 the body does; a, b, c come from the post-step.
    virtual void Update(float w, const platform::Vector3& a, const platform::Vector3& b,
                        const platform::Vector3& c) = 0;
    virtual bool IsNonPhysical() const = 0;
    // Ray in world space; distance in units of the ray's (normalised) direction.
    virtual bool Intersect(const platform::Vector3& origin, const platform::Vector3& direction,
                           float* distance) const {
        return false;
    }
    // The rotation rows of `current` into the frame's local copy.
    virtual void ApplyToFrame();

    platform::Matrix4 bindMatrix;
    platform::Matrix4 inverseBind;
    platform::Matrix4 current;
    // x = FLT_MAX: not yet set.
    platform::Vector4 smoothed{FLT_MAX, 0.0f, 0.0f, 1.0f};
    MeshFrame* frame = nullptr;
    float smoothing = 0.6f;

  protected:
    ~Bone() = default;
    Bone(const Bone&) = default;
    Bone& operator=(const Bone&) = default;
    // Eases `current`'s rotation toward its new value by `smoothing`.
    void SmoothOrientation();
};

class NonPhysBone final : public Bone {
  public:
    using Bone::Bone;
    void Init() override;
    void Update(float w, const platform::Vector3& a, const platform::Vector3& b,
                const platform::Vector3& c) override;
    bool IsNonPhysical() const override { return true; }
};

class PhysBone final : public Bone {
  public:
    using Bone::Bone;
    void Init() override;
    void Release() override;
    void Update(float w, const platform::Vector3& a, const platform::Vector3& b,
                const platform::Vector3& c) override;
    bool IsNonPhysical() const override { return false; }
    // Draws the debug mesh where the body is.
    void Render() const;
    bool Intersect(const platform::Vector3& origin, const platform::Vector3& direction,
                   float* distance) const override;
    void ApplyToFrame() override;

    platform::PhysicsShape BodyShape() const;
    // Keeps the body's pose, from the first body at `origin`, as the pose a recovery starts from.
    void HoldLie(const platform::Vector3& origin);

    int shape = kBoneBox;
    float zRotation = 0.0f;                        // radians about z
    platform::Vector3 position{0.0f, 0.0f, 0.0f};  // relative to bone 0's frame at load
    platform::Vector3 size{1.0f, 1.0f, 1.0f};
    float mass = 1.0f;
    platform::Vector3 offset{0.0f, 0.0f, 0.0f};  // body centre minus frame origin at load
    platform::RigidBody* body = nullptr;
    // While it gets up: the body's turn and its place from the first body as it lay at the
    // landing. The recovery blends the animation from that pose, not from the simulation's,
    // which pushes the posed bodies out of the floor and out of each other a little
    // differently every step, so that the limbs would shake.
    bool holdsLie = false;
    platform::Vector4 lieTurn{0.0f, 0.0f, 0.0f, 1.0f};
    platform::Vector3 lieOffset{0.0f, 0.0f, 0.0f};
    // Inverse of the frame's combined matrix at Init, without the z turn.
    platform::Matrix4 inverseLoad;
    // The body's world transform, which the frames read as it is.
    platform::Matrix4 shapeMatrix;
    // The bone's shape for picking and debug drawing: a sphere of radius `size` x (twice the
    // body) or a box of `size`.
    std::shared_ptr<platform::MeshData> debugMesh;
};

// Sets physics combined = local copy x parent for the frame and the non-physical frames below
// and beside it; physical frames further down are left to their own bone.
void PropagateFrames(MeshFrame* frame, const platform::Matrix4* parent);

// Rotation of a row-vector matrix as a unit quaternion (x, y, z, w), and back.
platform::Vector4 MatrixRotation(const platform::Matrix4& matrix);
platform::Matrix4 RotationMatrix(const platform::Vector4& quaternion);
platform::Vector4 Slerp(const platform::Vector4& from, const platform::Vector4& to, float t);
