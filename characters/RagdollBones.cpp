/*
 * Ties frames of the model to rigid bodies and turns the bodies' poses back into frame matrices.
 * Init stores the load pose; after that Update blends the animation with the simulation, moves the
 * body there and derives `current`, the frame's rotation under its parent, which ApplyToFrame
 * copies into the frame and hands down the tree. A child reads its parent's physics pose, so a
 * parent has to be applied before its children are updated. Matrices work on row vectors: a
 * product applies its left factor first.
 */
#include "characters/RagdollBones.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "characters/MeshFrame.h"
#include "engine/Renderer.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using platform::Matrix4;
using platform::Vector3;
using platform::Vector4;

constexpr float kPi = 3.14159265f;

void AddFace(platform::MeshData* mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh->indices.insert(mesh->indices.end(), {a, b, c});
}

std::shared_ptr<platform::MeshData> MakeBoxMesh(const Vector3& size) {
    auto mesh = std::make_shared<platform::MeshData>();
    const Vector3 h = size * 0.5f;
    // Corner i takes its signs from its bits: bit 0 is x, bit 1 y, bit 2 z, so corner 5 is (+x,
    // -y, +z). The quads below name corners by these numbers and all wind the same way seen from
    // outside.
    for (int i = 0; i < 8; ++i) {
        platform::Vertex v;
        v.position = {(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        mesh->vertices.push_back(v);
    }
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        AddFace(mesh.get(), q[0], q[1], q[2]);
        AddFace(mesh.get(), q[0], q[2], q[3]);
    }
    mesh->subsets.push_back({0, mesh->FaceCount()});
    platform::ComputeNormals(mesh.get());
    return mesh;
}

// Rings of slices + 1 vertices run from pole to pole; the last of a ring repeats the first, so the
// faces close the seam without wrapping an index. With 16 by 16 that makes 17 * 17 = 289 vertices,
// and at(1, 0) is 17.
std::shared_ptr<platform::MeshData> MakeSphereMesh(float radius, int slices, int stacks) {
    auto mesh = std::make_shared<platform::MeshData>();
    for (int stack = 0; stack <= stacks; ++stack) {
        const float phi = kPi * static_cast<float>(stack) / static_cast<float>(stacks);
        for (int slice = 0; slice <= slices; ++slice) {
            const float theta = 2.0f * kPi * static_cast<float>(slice) / static_cast<float>(slices);
            platform::Vertex v;
            v.normal = {std::sin(phi) * std::cos(theta), std::cos(phi),
                        std::sin(phi) * std::sin(theta)};
            v.position = v.normal * radius;
            mesh->vertices.push_back(v);
        }
    }
    const auto at = [&](int stack, int slice) {
        return static_cast<std::uint32_t>(stack * (slices + 1) + slice);
    };
    for (int stack = 0; stack < stacks; ++stack) {
        for (int slice = 0; slice < slices; ++slice) {
            AddFace(mesh.get(), at(stack, slice), at(stack + 1, slice), at(stack + 1, slice + 1));
            AddFace(mesh.get(), at(stack, slice), at(stack + 1, slice + 1), at(stack, slice + 1));
        }
    }
    mesh->subsets.push_back({0, mesh->FaceCount()});
    mesh->hasNormals = true;
    return mesh;
}

// A matrix that can't be inverted, such as one with a zero scale, counts as identity, so callers
// need no failure path.
Matrix4 InverseOrIdentity(const Matrix4& matrix) {
    Matrix4 result;
    if (!platform::Inverse(matrix, &result)) return Matrix4::Identity();
    return result;
}

// Sets four cells and leaves the others to Matrix4's default, the identity. A quarter turn makes
// row 0 (0, 1, 0): x goes to y.
Matrix4 RotationZ(float radians) {
    Matrix4 m;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

const Matrix4* ParentPhysicsPose(const MeshFrame* frame) {
    return frame->parent ? &frame->parent->physicsCombined : nullptr;
}

}  // namespace

Vector4 MatrixRotation(const Matrix4& matrix) {
    // Row r of the matrix is the image of axis r: column r of the column-vector rotation.
    glm::mat3 rotation;
    for (int r = 0; r < 3; ++r) {
        glm::vec3 axis(matrix.m[r][0], matrix.m[r][1], matrix.m[r][2]);
        // Dividing by the length takes out scale, which would spoil the quaternion; a zero row
        // stays as it is instead of becoming NaN.
        const float length = glm::length(axis);
        rotation[r] = length > 0.0f ? axis / length : axis;
    }
    const glm::quat q = glm::normalize(glm::quat_cast(rotation));
    return {q.x, q.y, q.z, q.w};
}

Matrix4 RotationMatrix(const Vector4& quaternion) {
    const glm::mat3 rotation =
        glm::mat3_cast(glm::quat(quaternion.w, quaternion.x, quaternion.y, quaternion.z));
    Matrix4 result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) result.m[r][c] = rotation[r][c];
    }
    return result;
}

Vector4 Slerp(const Vector4& from, const Vector4& to, float t) {
    const glm::quat q =
        glm::slerp(glm::quat(from.w, from.x, from.y, from.z), glm::quat(to.w, to.x, to.y, to.z), t);
    return {q.x, q.y, q.z, q.w};
}

void Bone::ApplyToFrame() {
    for (int r = 0; r < 3; ++r) {
        // The translation row is left alone, so a turning limb keeps its place on the parent.
        for (int c = 0; c < 3; ++c) frame->localCopy.m[r][c] = current.m[r][c];
    }
}

void Bone::SmoothOrientation() {
    const Vector4 q = MatrixRotation(current);
    // The first call starts at the target, so nothing eases in from a made-up pose. After that
    // each call covers the share `smoothing` of the remaining turn: at 0.6, two calls toward a
    // fixed target leave 0.4 * 0.4 = 16 percent.
    if (smoothed.x == FLT_MAX) smoothed = q;
    smoothed = Slerp(smoothed, q, smoothing);
    current = RotationMatrix(smoothed);
    for (int r = 0; r < 3; ++r) {
        Vector3 row(current.m[r][0], current.m[r][1], current.m[r][2]);
        const float length = glm::length(row);
        if (length > 0.0f) row /= length;
        for (int c = 0; c < 3; ++c) current.m[r][c] = row[c];
    }
}

void NonPhysBone::Init() {
    bindMatrix = frame->transformation;
    inverseBind = InverseOrIdentity(bindMatrix);
}

void NonPhysBone::Update(float, const Vector3&, const Vector3&, const Vector3&) {
    current = frame->transformation;
}

platform::PhysicsShape PhysBone::BodyShape() const {
    platform::PhysicsShape result;
    result.size = size;
    if (shape == kBoneSphere) result.kind = platform::ShapeKind::kSphere;
    if (shape == kBoneCylinder) result.kind = platform::ShapeKind::kCylinder;
    return result;
}

void PhysBone::Init() {
    bindMatrix = frame->combined;
    inverseLoad = InverseOrIdentity(bindMatrix);
    // A body made turned about z stands for its frame turned back: the frame's pose is the
    // body's with that turn undone (row-vector order: the undoing comes last).
    if (zRotation != 0.0f) bindMatrix = bindMatrix * RotationZ(-zRotation);
    shapeMatrix = Matrix4::Identity();
    inverseBind = InverseOrIdentity(bindMatrix);
    debugMesh = shape == kBoneSphere ? MakeSphereMesh(size.x, 16, 16) : MakeBoxMesh(size);
}

void PhysBone::Release() { debugMesh.reset(); }

void PhysBone::Render() const {
    if (Renderer* renderer = Renderer::instance) renderer->DrawShape(debugMesh.get(), shapeMatrix);
}

void PhysBone::Update(float w, const Vector3& a, const Vector3& b, const Vector3& c) {
    if (!body) return;
    const Matrix4& animated = frame->combined;
    const Matrix4 simulated = body->WorldTransform();
    // In the load pose this is just the body's own z turn, since inverseBind is that turn followed
    // by the inverse load matrix; later it adds the frame's motion since the load.
    const Matrix4 m = inverseBind * animated;

    // Body and frame turn the same way: the body's rows are its axes in the world, as a
    // frame's are, so the drawn limb lies where its body lies.
    const Vector4 simulatedTurn = holdsLie ? lieTurn : MatrixRotation(simulated);
    body->SetRotation(Slerp(MatrixRotation(m), simulatedTurn, w));

    // The offset is measured in the load pose: it turns with the frame's motion since then,
    // not with the body's own turn about z, or bodies with a z turn would leave the places
    // their joints were made in.
    const Vector3 target =
        animated.Translation() + platform::TransformNormal(offset, inverseLoad * animated) - b;
    // A weight of 0 puts the body at target + c, a weight of 1 at held + c. While a lie is held,
    // the second place comes from the stored pose, not from where the simulation has moved the
    // body since.
    const Vector3 held = holdsLie ? lieOffset : simulated.Translation() - a;
    body->SetPosition(target + w * (held - target) + c);

    shapeMatrix = body->WorldTransform();
    const Matrix4* parent = ParentPhysicsPose(frame);
    // bindMatrix cancels the load pose contained in the body's transform, which gives the frame's
    // world pose; the parent's inverse then makes it local. The translation is replaced by the
    // frame's own, so the bodies turn the frames but don't stretch them.
    current = (bindMatrix * shapeMatrix) * (parent ? InverseOrIdentity(*parent) : Matrix4());
    current.SetTranslation(frame->transformation.Translation());
    if (w > 0.0f) SmoothOrientation();
}

void PhysBone::HoldLie(const Vector3& origin) {
    if (!body) return;
    const Matrix4 simulated = body->WorldTransform();
    lieTurn = MatrixRotation(simulated);
    lieOffset = simulated.Translation() - origin;
    holdsLie = true;
}

bool PhysBone::Intersect(const Vector3& origin, const Vector3& direction, float* distance) const {
    if (!debugMesh) return false;
    const Matrix4 toShape = InverseOrIdentity(shapeMatrix);
    const Vector3 localOrigin = platform::TransformCoord(origin, toShape);
    Vector3 localDirection = platform::TransformNormal(direction, toShape);
    const float length = glm::length(localDirection);
    // Written this way round, the test refuses NaN as well as zero.
    if (!(length > 0.0f)) return false;
    localDirection /= length;
    platform::RayHit hit;
    if (!platform::Intersect(*debugMesh, localOrigin, localDirection, &hit)) return false;
    if (distance) *distance = hit.distance;
    return true;
}

void PhysBone::ApplyToFrame() {
    Bone::ApplyToFrame();
    PropagateFrames(frame, ParentPhysicsPose(frame));
}

void PropagateFrames(MeshFrame* frame, const Matrix4* parent) {
    // Each physical frame's own call covers the plain siblings after it: among siblings A, b, C, d
    // with A and C physical, A's call sets b and stops at C, and C's call sets d. A physical first
    // child ends the descent for the same reason.
    while (frame) {
        frame->physicsCombined = parent ? frame->localCopy * *parent : frame->localCopy;
        auto* sibling = static_cast<MeshFrame*>(frame->sibling);
        if (sibling && !sibling->physical) PropagateFrames(sibling, parent);
        auto* child = static_cast<MeshFrame*>(frame->firstChild);
        if (!child || child->physical) return;
        parent = &frame->physicsCombined;
        frame = child;
    }
}
