#include "characters/MeshHierarchy.h"

#include <filesystem>

#include "engine/DebugLog.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/render/Effect.h"
#include "platform/render/MediaSearch.h"
#include "platform/render/Texture.h"

std::shared_ptr<platform::Texture> CMeshHierarchy::LoadTexture(const std::string& fileName) {
    std::string path;
    for (const std::string& folder : textureFolders_) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder + fileName, error)) {
            path = folder + fileName;
            break;
        }
    }
    if (path.empty()) path = platform::FindMediaFile(fileName, GetExeDirectoryA());
    if (path.empty()) return nullptr;
    auto [cached, added] = textures_.try_emplace(path);
    if (added) {
        std::string error;
        cached->second = platform::Texture::FromFile(path, &error);
        if (!cached->second) LogText("Could not load texture " + path + ": " + error);
    }
    return cached->second;
}

platform::Frame* CMeshHierarchy::CreateFrame(const std::string& name) {
    auto* frame = new MeshFrame;
    frame->name = name;
    return frame;
}

platform::Material CMeshHierarchy::DefaultMaterial() {
    platform::Material material;
    material.diffuse = {0.5f, 0.5f, 0.5f, 0.0f};
    material.specular = {0.5f, 0.5f, 0.5f, 0.0f};
    return material;
}

platform::MeshContainerBase* CMeshHierarchy::CreateMeshContainer(
    platform::MeshDescription description) {
    auto* container = new MeshContainer;
    container->name = std::move(description.name);
    container->mesh = std::move(description.mesh);
    if (!container->mesh.hasNormals) platform::ComputeNormals(&container->mesh);

    if (description.materials.empty()) description.materials.push_back(DefaultMaterial());
    const std::size_t count = description.materials.size();
    container->materials = std::move(description.materials);
    container->textures.resize(count);
    container->effects.resize(count);
    container->parameterBlocks.resize(count);

    // The model files carry no effect of their own: every material uses the renderer's.
    Renderer* renderer = Renderer::instance;
    std::shared_ptr<platform::Effect> effect = renderer ? renderer->effect : nullptr;
    for (std::size_t i = 0; i < count && renderer && renderer->HasDevice(); ++i) {
        const std::string& textureName = container->materials[i].textureFileName;
        if (!textureName.empty()) container->textures[i] = LoadTexture(textureName);
    }
    for (std::size_t i = 0; i < count && effect; ++i) {
        container->effects[i] = effect;
        effect->SetTechnique(effect->FirstTechnique());
        effect->BeginParameterBlock();
        // The material's own colour: a texture is tinted by it, and an untextured material
        // keeps it under a skin.
        effect->SetVector("Diffuse", container->materials[i].diffuse);
        effect->SetVector("Specular", {0.0f, 0.0f, 0.0f, 1.0f});
        effect->SetFloat("Power", 3200.0f);
        effect->SetTexture("g_txScene", container->textures[i]);
        effect->SetCubeTexture("g_txEnvMap", renderer->environmentMap);
        container->parameterBlocks[i] = effect->EndParameterBlock();
    }

    if (description.skinInfo) {
        container->skinInfo = std::move(description.skinInfo);
        for (const platform::SkinBone& bone : container->skinInfo->bones) {
            container->boneOffsets.push_back(bone.offset);
        }
        container->boneMatrixPointers.assign(container->boneOffsets.size(), nullptr);
    }
    return container;
}

void CMeshHierarchy::DestroyFrame(platform::Frame* frame) { delete static_cast<MeshFrame*>(frame); }

void CMeshHierarchy::DestroyMeshContainer(platform::MeshContainerBase* container) {
    delete static_cast<MeshContainer*>(container);
}
