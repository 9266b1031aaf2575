#pragma once
// The records of a loaded frame hierarchy. Whoever loads a hierarchy extends them through a
// FrameAllocator (its own frame and container types) and releases them through it again.
#include <memory>
#include <string>
#include <vector>

#include "platform/model/Material.h"
#include "platform/model/MeshData.h"
#include "platform/model/SkinInfo.h"

namespace platform {

struct MeshContainerBase {
    virtual ~MeshContainerBase() = default;
    std::string name;
    MeshData mesh;
    std::shared_ptr<SkinInfo> skinInfo;  // null for a mesh without skin
    MeshContainerBase* next = nullptr;
};

struct Frame {
    virtual ~Frame() = default;
    std::string name;  // empty when the file gives none
    Matrix4 transformation;
    MeshContainerBase* meshContainer = nullptr;
    Frame* sibling = nullptr;
    Frame* firstChild = nullptr;
};

// What the loader hands to the allocator for one mesh of a frame.
struct MeshDescription {
    std::string name;
    MeshData mesh;
    std::vector<Material> materials;     // empty when the file gives none
    std::shared_ptr<SkinInfo> skinInfo;  // null without skin
};

class FrameAllocator {
  public:
    virtual ~FrameAllocator() = default;
    virtual Frame* CreateFrame(const std::string& name) = 0;
    // Null refuses the mesh; the whole load then fails.
    virtual MeshContainerBase* CreateMeshContainer(MeshDescription description) = 0;
    virtual void DestroyFrame(Frame* frame) = 0;
    virtual void DestroyMeshContainer(MeshContainerBase* container) = 0;
};

// The first frame named `name`: the frame, then its children, then its later siblings.
Frame* FindFrame(Frame* root, const std::string& name);
// Every frame and container below and beside root, through the allocator.
void DestroyHierarchy(Frame* root, FrameAllocator& allocator);
// Sphere around the meshes of the frame and the frames below it, in the frame's parent space
// (the frame's own transformation applied). False when there is no mesh there.
bool FrameBoundingSphere(const Frame* frame, BoundingSphere* sphere);

}  // namespace platform
