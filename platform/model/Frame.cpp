/*
 * Walks frame trees to find a frame by name, to release a tree, and to gather mesh vertices for a
 * bounding sphere. Each walk follows the first-child and sibling links, recursing into children
 * and looping over siblings.
 */
#include "platform/model/Frame.h"

namespace platform {
namespace {

void CollectPoints(const Frame* frame, const Matrix4& toTarget, std::vector<Vector3>* points) {
    // The frame's own transformation comes first, then its parent's: a vertex passes through its
    // frame before the frames above it.
    const Matrix4 frameToTarget = frame->transformation * toTarget;
    for (const MeshContainerBase* c = frame->meshContainer; c; c = c->next) {
        for (const Vertex& vertex : c->mesh.vertices) {
            points->push_back(TransformCoord(vertex.position, frameToTarget));
        }
    }
    for (const Frame* child = frame->firstChild; child; child = child->sibling) {
        CollectPoints(child, frameToTarget, points);
    }
}

}  // namespace

Frame* FindFrame(Frame* root, const std::string& name) {
    for (Frame* frame = root; frame; frame = frame->sibling) {
        if (frame->name == name) return frame;
        if (Frame* found = FindFrame(frame->firstChild, name)) return found;
    }
    return nullptr;
}

void DestroyHierarchy(Frame* root, FrameAllocator& allocator) {
    while (root) {
        // The links are read before the record that holds them is destroyed, here and for the
        // containers below.
        Frame* sibling = root->sibling;
        DestroyHierarchy(root->firstChild, allocator);
        MeshContainerBase* container = root->meshContainer;
        while (container) {
            MeshContainerBase* next = container->next;
            allocator.DestroyMeshContainer(container);
            container = next;
        }
        allocator.DestroyFrame(root);
        root = sibling;
    }
}

bool FrameBoundingSphere(const Frame* frame, BoundingSphere* sphere) {
    std::vector<Vector3> points;
    // Only children are followed from here, so the siblings of the frame itself do not count.
    CollectPoints(frame, Matrix4::Identity(), &points);
    return ComputeBoundingSphere(points, sphere);
}

}  // namespace platform
