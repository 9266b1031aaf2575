/*
 * Reads a model file through assimp, then copies the scene into the engine's own frames, meshes,
 * materials and animation sets. The size is checked first, the scene is validated before and after
 * the conversion steps, and HierarchyBuilder then walks the nodes, joining the pieces of a node
 * into one mesh for the allocator. Effect file names come from a second pass over the file by
 * ReadMaterialEffectFiles and are matched by material name. The importer owns the scene, so
 * whatever outlives the load has to be copied out of it.
 */
#include "platform/model/XFileLoader.h"

#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "platform/model/XEffectInstances.h"

namespace platform {
namespace {

// Ticks per second of a file that does not say.
constexpr double kDefaultTicksPerSecond = 4800.0;

// assimp's matrices are column-vector: the transpose is the row-vector matrix.
Matrix4 ToRowVector(const aiMatrix4x4& m) {
    Matrix4 r;
    // The sixteen floats lie row by row from a1. The translation in a4, b4 and c4 is source[3],
    // source[7] and source[11], and lands in m[3][0], m[3][1] and m[3][2].
    const float* source = &m.a1;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) r.m[column][row] = source[row * 4 + column];
    }
    return r;
}

Vector4 ToVector(const aiColor4D& c) { return {c.r, c.g, c.b, c.a}; }

using EffectFiles = std::map<std::string, std::string>;

Material ToMaterial(const aiMaterial* source, const EffectFiles& effectFiles) {
    // A property that cannot be read leaves the default of Material in place.
    Material material;
    aiColor4D color(0.0f, 0.0f, 0.0f, 0.0f);
    if (source->Get(AI_MATKEY_COLOR_DIFFUSE, color) == AI_SUCCESS)
        material.diffuse = ToVector(color);
    // The file carries no ambient colour: the surface reflects ambient light like diffuse.
    material.ambient = material.diffuse;
    // Cleared before the next read, so that no component of the previous colour can carry over.
    color = aiColor4D(0.0f, 0.0f, 0.0f, 0.0f);
    if (source->Get(AI_MATKEY_COLOR_SPECULAR, color) == AI_SUCCESS) {
        material.specular = ToVector(color);
    }
    color = aiColor4D(0.0f, 0.0f, 0.0f, 0.0f);
    if (source->Get(AI_MATKEY_COLOR_EMISSIVE, color) == AI_SUCCESS) {
        material.emissive = ToVector(color);
    }
    float power = 0.0f;
    if (source->Get(AI_MATKEY_SHININESS, power) == AI_SUCCESS) material.power = power;
    aiString texture;
    if (source->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS) {
        material.textureFileName = texture.C_Str();
    }
    aiString name;
    if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) {
        // Materials without an entry, which includes those of binary files, keep their default
        // effect name.
        const auto effect = effectFiles.find(name.C_Str());
        if (effect != effectFiles.end()) material.effectFileName = effect->second;
    }
    return material;
}

// The file splits a mesh into one piece per material; the pieces of a frame become one mesh
// again, one subset per piece, bones merged by name.
MeshDescription JoinPieces(const aiScene* scene, const aiNode* node,
                           const EffectFiles& effectFiles) {
    MeshDescription description;
    std::map<std::string, std::size_t> boneIndex;
    bool anyBones = false;
    bool allNormals = true;
    for (unsigned p = 0; p < node->mNumMeshes; ++p) {
        const aiMesh* piece = scene->mMeshes[node->mMeshes[p]];
        if (description.name.empty()) description.name = piece->mName.C_Str();
        // Taken before the piece's vertices are added. Face indices and bone weights count from
        // the piece's own first vertex: after a piece of 4 vertices, index 0 of the next one
        // becomes 4.
        const auto base = static_cast<std::uint32_t>(description.mesh.vertices.size());
        // One piece without normals clears the flag for the whole joined mesh, even though the
        // other pieces' normals are copied.
        allNormals = allNormals && piece->HasNormals();
        for (unsigned v = 0; v < piece->mNumVertices; ++v) {
            Vertex vertex;
            vertex.position = {piece->mVertices[v].x, piece->mVertices[v].y, piece->mVertices[v].z};
            if (piece->HasNormals()) {
                vertex.normal = {piece->mNormals[v].x, piece->mNormals[v].y, piece->mNormals[v].z};
            }
            if (piece->HasTextureCoords(0)) {
                vertex.texCoord = {piece->mTextureCoords[0][v].x, piece->mTextureCoords[0][v].y};
            }
            description.mesh.vertices.push_back(vertex);
        }
        Subset subset;
        // Has to be read before the piece's indices are appended, as it marks where the subset
        // begins.
        subset.firstFace = description.mesh.FaceCount();
        for (unsigned f = 0; f < piece->mNumFaces; ++f) {
            const aiFace& face = piece->mFaces[f];
            // Triangulation leaves points and lines as they are. They are dropped and not counted,
            // so faceCount agrees with the indices written.
            if (face.mNumIndices != 3) continue;
            for (int k = 0; k < 3; ++k) description.mesh.indices.push_back(base + face.mIndices[k]);
            ++subset.faceCount;
        }
        description.mesh.subsets.push_back(subset);
        if (piece->mMaterialIndex < scene->mNumMaterials) {
            description.materials.push_back(
                ToMaterial(scene->mMaterials[piece->mMaterialIndex], effectFiles));
        } else {
            // A default material keeps the materials parallel to the subsets: entry p belongs to
            // piece p.
            description.materials.push_back(Material{});
        }
        for (unsigned b = 0; b < piece->mNumBones; ++b) {
            const aiBone* bone = piece->mBones[b];
            if (!description.skinInfo) description.skinInfo = std::make_shared<SkinInfo>();
            anyBones = true;
            // The second argument is the index the bone will get if it is new. When two pieces
            // both name a bone, the second finds the first one's entry and adds its influences
            // there; the offset matrix stays that of the first piece.
            auto [it, inserted] =
                boneIndex.try_emplace(bone->mName.C_Str(), description.skinInfo->bones.size());
            if (inserted) {
                SkinBone skinBone;
                skinBone.name = bone->mName.C_Str();
                skinBone.offset = ToRowVector(bone->mOffsetMatrix);
                description.skinInfo->bones.push_back(std::move(skinBone));
            }
            // Bound after the push_back above, which may move the vector's elements.
            SkinBone& target = description.skinInfo->bones[it->second];
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                target.influences.push_back(
                    {base + bone->mWeights[w].mVertexId, bone->mWeights[w].mWeight});
            }
        }
    }
    description.mesh.hasNormals = allNormals;
    if (!anyBones) description.skinInfo.reset();
    return description;
}

// For a file without materials the importer makes up one without a name; it is not the
// file's.
bool HasOnlyDefaultMaterial(const aiScene* scene) {
    if (scene->mNumMaterials != 1) return false;
    aiString name;
    if (scene->mMaterials[0]->Get(AI_MATKEY_NAME, name) != AI_SUCCESS) return true;
    return name.length == 0 || std::string(name.C_Str()) == AI_DEFAULT_MATERIAL_NAME;
}

// Turns assimp nodes into frames depth first, one Build call per node. It holds the scene and the
// allocator without owning them, so both must outlive it, and it keeps its own copy of the effect
// names.
class HierarchyBuilder {
  public:
    HierarchyBuilder(const aiScene* scene, FrameAllocator& allocator, EffectFiles effectFiles)
        : scene_(scene),
          allocator_(allocator),
          noMaterials_(HasOnlyDefaultMaterial(scene)),
          effectFiles_(std::move(effectFiles)) {}

    // Builds the node and its children; the frame is linked in before anything can fail, so
    // that a failure is undone by destroying the hierarchy built so far.
    bool Build(const aiNode* node, Frame** slot) {
        Frame* frame = allocator_.CreateFrame(node->mName.C_Str());
        // Nothing was made for this node, so the slot keeps the value it had.
        if (!frame) return false;
        frame->transformation = ToRowVector(node->mTransformation);
        *slot = frame;
        if (node->mNumMeshes > 0) {
            MeshDescription description = JoinPieces(scene_, node, effectFiles_);
            // The subsets stay; only the made-up material goes, so the allocator receives an empty
            // list.
            if (noMaterials_) description.materials.clear();
            frame->meshContainer = allocator_.CreateMeshContainer(std::move(description));
            // The frame already hangs in the tree, so the caller's cleanup reaches it together
            // with its earlier siblings.
            if (!frame->meshContainer) return false;
        }
        // The slot is the address of the pointer to fill next. Children A, B and C give firstChild
        // = A, A's sibling = B and B's sibling = C, in the order of the file.
        Frame** childSlot = &frame->firstChild;
        for (unsigned i = 0; i < node->mNumChildren; ++i) {
            if (!Build(node->mChildren[i], childSlot)) return false;
            childSlot = &(*childSlot)->sibling;
        }
        return true;
    }

  private:
    const aiScene* scene_;
    FrameAllocator& allocator_;
    bool noMaterials_;
    EffectFiles effectFiles_;
};

AnimationSet ToAnimationSet(const aiAnimation* source) {
    AnimationSet set;
    set.name = source->mName.C_Str();
    // Zero or a negative rate means the file gave none. A duration of 9600 ticks then lasts 2
    // seconds at the default 4800.
    set.ticksPerSecond =
        source->mTicksPerSecond > 0.0 ? source->mTicksPerSecond : kDefaultTicksPerSecond;
    set.durationTicks = source->mDuration;
    for (unsigned c = 0; c < source->mNumChannels; ++c) {
        const aiNodeAnim* channel = source->mChannels[c];
        AnimationChannel out;
        out.frameName = channel->mNodeName.C_Str();
        // The three kinds of key are separate lists with their own times and may differ in length.
        // Times stay in ticks.
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k) {
            const aiVectorKey& key = channel->mScalingKeys[k];
            out.scaleKeys.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
        }
        // The loader hands rotation keys over with w negated: undone here, so that a key is
        // the file's quaternion again and builds the frame's matrix.
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k) {
            const aiQuatKey& key = channel->mRotationKeys[k];
            out.rotationKeys.push_back(
                {key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z, -key.mValue.w}});
        }
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k) {
            const aiVectorKey& key = channel->mPositionKeys[k];
            out.positionKeys.push_back({key.mTime, {key.mValue.x, key.mValue.y, key.mValue.z}});
        }
        set.channels.push_back(std::move(out));
    }
    return set;
}

}  // namespace

bool LoadHierarchyFromX(const std::string& path, FrameAllocator& allocator, Frame** root,
                        std::vector<AnimationSet>* animationSets, std::string* error) {
    *root = nullptr;
    // Emptied at the start, so a failed load does not leave the sets of an earlier one. Both
    // animationSets and error may be null, root may not.
    if (animationSets) animationSets->clear();
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    // If the size cannot be read, the load goes on and the importer reports the failure. A file of
    // exactly the limit is accepted.
    if (!sizeError && size > kMaxModelFileBytes) {
        if (error)
            *error = "the model file is larger than " + std::to_string(kMaxModelFileBytes >> 20) +
                     " MiB";
        return false;
    }
    Assimp::Importer importer;
    // With no flags the importer only parses, which leaves room for the check before the other
    // steps.
    const aiScene* scene = importer.ReadFile(path, 0);
    // An animation-only file (frames and animation, no mesh) is complete as it is; the
    // library's check insists on a mesh, so it checks only files that have one. The check
    // comes first as well: the library's later steps trust indices and counts as read, and a
    // broken file ends the process there.
    const bool animationOnly = scene && scene->mNumMeshes == 0 && scene->mNumAnimations > 0;
    if (scene && !animationOnly)
        scene = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure);
    // assimp works in right-handed coordinates; this turns axes, texture coordinates and winding
    // to the left-handed convention. Joining identical vertices changes vertex counts and indices,
    // so vertex numbers need not match the file's.
    if (scene)
        scene = importer.ApplyPostProcessing(aiProcess_ConvertToLeftHanded | aiProcess_Triangulate |
                                             aiProcess_JoinIdenticalVertices);
    // Checked again because the steps above rewrote the faces and vertices that JoinPieces is
    // about to index.
    if (scene && !animationOnly)
        scene = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure);
    // A step that fails returns null, which the guards above pass down to here.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        if (error) *error = std::string("cannot read the model: ") + importer.GetErrorString();
        return false;
    }
    HierarchyBuilder builder(scene, allocator, ReadMaterialEffectFiles(path));
    // Kept in a local until the whole tree stands, so the caller never sees a partial one.
    Frame* built = nullptr;
    if (!builder.Build(scene->mRootNode, &built)) {
        DestroyHierarchy(built, allocator);
        if (error) *error = "a mesh of the model was refused";
        return false;
    }
    *root = built;
    if (animationSets) {
        for (unsigned i = 0; i < scene->mNumAnimations; ++i) {
            animationSets->push_back(ToAnimationSet(scene->mAnimations[i]));
        }
    }
    return true;
}

}  // namespace platform
