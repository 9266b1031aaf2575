#pragma once
// The allocator of the character model: frames become MeshFrames, meshes MeshContainers with
// normals, materials and one effect parameter block per material.
#include <string>

#include "characters/MeshFrame.h"

class CMeshHierarchy : public platform::FrameAllocator {
  public:
    explicit CMeshHierarchy(std::string modelPath) : modelPath_(std::move(modelPath)) {}

    platform::Frame* CreateFrame(const std::string& name) override;
    platform::MeshContainerBase* CreateMeshContainer(
        platform::MeshDescription description) override;
    void DestroyFrame(platform::Frame* frame) override;
    void DestroyMeshContainer(platform::MeshContainerBase* container) override;

    // A file without materials gets this one.
    static platform::Material DefaultMaterial();

  private:
    std::string modelPath_;
};
