#pragma once
// The allocator of the character model and its attachments: frames become MeshFrames, meshes
// MeshContainers with normals, materials, their textures and one effect parameter block per
// material.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "characters/MeshFrame.h"

class CMeshHierarchy : public platform::FrameAllocator {
  public:
    // A material's texture and effect file are looked for in each of textureFolders in turn
    // (each ending in "/"), then by the media search; a texture found nowhere leaves the
    // material untextured, an effect file found nowhere or not usable gives it the
    // renderer's effect.
    explicit CMeshHierarchy(std::string modelPath, std::vector<std::string> textureFolders = {})
        : modelPath_(std::move(modelPath)), textureFolders_(std::move(textureFolders)) {}

    platform::Frame* CreateFrame(const std::string& name) override;
    platform::MeshContainerBase* CreateMeshContainer(
        platform::MeshDescription description) override;
    void DestroyFrame(platform::Frame* frame) override;
    void DestroyMeshContainer(platform::MeshContainerBase* container) override;

    // A file without materials gets this one.
    static platform::Material DefaultMaterial();

  private:
    std::string FindFile(const std::string& fileName) const;
    std::shared_ptr<platform::Texture> LoadTexture(const std::string& fileName);
    std::shared_ptr<platform::Effect> MaterialEffect(const platform::Material& material);

    std::string modelPath_;
    std::vector<std::string> textureFolders_;
    std::map<std::string, std::shared_ptr<platform::Texture>> textures_;  // one per path
};
