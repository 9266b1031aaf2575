/*
 * Turns a loaded mesh description into what the renderer draws. CreateMeshContainer takes over the
 * description's mesh, materials and skin, loads textures and effects through LoadTexture and
 * MaterialEffect, which both find their files with FindFile, and records a parameter block for
 * each material that got an effect. The container's materials, textures, effects and
 * parameterBlocks run parallel by index. Without a device no texture is loaded.
 */
#include "characters/MeshHierarchy.h"

#include <filesystem>

#include "engine/DebugLog.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "platform/render/Effect.h"
#include "platform/render/MediaSearch.h"
#include "platform/render/Texture.h"

// Folder and name are joined as plain strings, hence the rule that a folder ends in a slash. The
// error code keeps an unreadable path from throwing: it counts as not found and the search goes
// on.
std::string CMeshHierarchy::FindFile(const std::string& fileName) const {
    for (const std::string& folder : textureFolders_) {
        std::error_code error;
        if (std::filesystem::is_regular_file(folder + fileName, error)) return folder + fileName;
    }
    return platform::FindMediaFile(fileName, GetExeDirectoryA());
}

// Cached by the path found, not by the name asked for, so two names that lead to one file share a
// texture. A failed load stays in the map as null: later materials with that file get null at
// once, without another attempt or log line.
std::shared_ptr<platform::Texture> CMeshHierarchy::LoadTexture(const std::string& fileName) {
    const std::string path = FindFile(fileName);
    if (path.empty()) return nullptr;
    auto [cached, added] = textures_.try_emplace(path);
    if (added) {
        std::string error;
        cached->second = platform::Texture::FromFile(path, &error);
        if (!cached->second) LogText("Could not load texture " + path + ": " + error);
    }
    return cached->second;
}

std::shared_ptr<platform::Effect> CMeshHierarchy::MaterialEffect(
    const platform::Material& material) {
    Renderer* renderer = Renderer::instance;
    if (renderer == nullptr) return nullptr;
    const std::string& fileName = material.effectFileName;
    if (fileName.empty() || !renderer->HasDevice()) return renderer->effect;
    // A name that leads out of the model's folders is not looked for.
    const bool plain = fileName[0] != '/' && fileName.find("..") == std::string::npos;
    const std::string path = plain ? FindFile(fileName) : std::string();
    // Holds the reason to log when path is empty and LoadEffect is never called.
    std::string error = plain ? "not found" : "not a name inside the model's folder";
    std::shared_ptr<platform::Effect> effect =
        path.empty() ? nullptr : renderer->LoadEffect(path, &error);
    if (effect) return effect;
    LogText("Effect file " + fileName + " of " + modelPath_ + " not used (" + error +
            "): the material has the default effect");
    return renderer->effect;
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

    // From here on count is at least 1, so the arrays below have an entry 0 even for a file
    // without materials.
    if (description.materials.empty()) description.materials.push_back(DefaultMaterial());
    const std::size_t count = description.materials.size();
    container->materials = std::move(description.materials);
    container->textures.resize(count);
    container->effects.resize(count);
    container->parameterBlocks.resize(count);

    Renderer* renderer = Renderer::instance;
    for (std::size_t i = 0; i < count && renderer && renderer->HasDevice(); ++i) {
        const std::string& textureName = container->materials[i].textureFileName;
        if (!textureName.empty()) container->textures[i] = LoadTexture(textureName);
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::shared_ptr<platform::Effect> effect = MaterialEffect(container->materials[i]);
        // MaterialEffect gives null when there is no renderer, so past this line renderer is not
        // null and needs no further test.
        if (!effect) continue;
        container->effects[i] = effect;
        effect->SetTechnique(effect->FirstTechnique());
        // The values set up to EndParameterBlock belong to this material's block, so one effect
        // can serve many materials, each with its own colour and texture.
        effect->BeginParameterBlock();
        if (effect == renderer->effect) {
            // The material's own colour: a texture is tinted by it, and an untextured
            // material keeps it under a skin.
            effect->SetVector("Diffuse", container->materials[i].diffuse);
            effect->SetVector("Specular", {0.0f, 0.0f, 0.0f, 1.0f});
            effect->SetFloat("Power", 3200.0f);
        }
        // The texture is null here when the material names none or its file could not be loaded.
        effect->SetTexture("g_txScene", container->textures[i]);
        effect->SetCubeTexture("g_txEnvMap", renderer->environmentMap);
        container->parameterBlocks[i] = effect->EndParameterBlock();
    }

    if (description.skinInfo) {
        container->skinInfo = std::move(description.skinInfo);
        for (const platform::SkinBone& bone : container->skinInfo->bones) {
            container->boneOffsets.push_back(bone.offset);
        }
        // One null entry per bone, parallel to boneOffsets. The frames' matrices must be filled in
        // before the mesh can be posed.
        container->boneMatrixPointers.assign(container->boneOffsets.size(), nullptr);
    }
    return container;
}

// The cast is unchecked: only frames made by CreateFrame may come here.
void CMeshHierarchy::DestroyFrame(platform::Frame* frame) { delete static_cast<MeshFrame*>(frame); }

void CMeshHierarchy::DestroyMeshContainer(platform::MeshContainerBase* container) {
    delete static_cast<MeshContainer*>(container);
}
