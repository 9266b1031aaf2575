// Model preview: loads a character model the way the game does (the model loader's
// left-handed conversion), poses it at chosen times of its animation set with software
// skinning, and renders a row of shaded pictures into a PNG. A quick way to look at the
// generated figures and their motions without starting the game.
//
//   modelpreview MODEL.x OUT.png YAW_DEGREES PIXELS_PER_UNIT SIZE TIME [TIME...]
//   a TIME suffixed with "s" shows the figure from its side (turned 90 degrees); the word
//   "ragdoll" in place of a TIME shows the physical bodies of "XML/Ragdoll.xml" instead
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cairo.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Side of one square picture, so both the height of the PNG and the width of each column. It has
// to be final before the buffers are allocated, because the drawing functions compute their
// indices from it.
int kSize = 400;  // picture size, from the command line

// Needs at least one key, in ascending time. Times before the first key or after the last hold
// that key's value; nothing loops. With keys at 0 and 10, t = 4 blends them with f = 0.4.
aiVector3D Interpolate(const aiVectorKey* keys, unsigned count, double t) {
    if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
    for (unsigned i = 0; i + 1 < count; ++i) {
        // The span chosen has its start at or before t and its end strictly after, so the divisor
        // below is positive even if two keys share a time.
        if (t < keys[i + 1].mTime) {
            float f = static_cast<float>((t - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime));
            return keys[i].mValue + (keys[i + 1].mValue - keys[i].mValue) * f;
        }
    }
    return keys[count - 1].mValue;
}

// Same key search and clamping as for vectors, but the blend is a spherical one, which keeps the
// turn even between keys; the result is brought back to unit length.
aiQuaternion Interpolate(const aiQuatKey* keys, unsigned count, double t) {
    if (count == 1 || t <= keys[0].mTime) return keys[0].mValue;
    for (unsigned i = 0; i + 1 < count; ++i) {
        if (t < keys[i + 1].mTime) {
            float f = static_cast<float>((t - keys[i].mTime) / (keys[i + 1].mTime - keys[i].mTime));
            aiQuaternion q;
            aiQuaternion::Interpolate(q, keys[i].mValue, keys[i + 1].mValue, f);
            return q.Normalize();
        }
    }
    return keys[count - 1].mValue;
}

// One buffer for all columns side by side, row by row: pixel x of a column lies at y * width +
// column * kSize + x. Colours are 0xAARRGGBB, and a smaller depth is nearer to the viewer.
struct Picture {
    std::vector<unsigned> colour;
    std::vector<float> depth;
    int width;
};

// A prop of the character's "XML/Attachments.xml", hung on its bone.
struct Attached {
    // Owns the scene below, which dies with it. Holding it by pointer keeps the scene valid when
    // the list grows and its elements move.
    std::unique_ptr<Assimp::Importer> importer;
    const aiScene* scene = nullptr;
    std::string bone;
    aiMatrix4x4 local;  // move, then turn (roll, pitch, yaw), then scale
};

// For "Pip/Model/Pip.x" the folder is "Pip", which holds both "XML" and "Attachments". An
// unreadable list gives no props, and a prop whose mesh does not load is left out, so the figure
// is still drawn.
std::vector<Attached> LoadAttachments(const std::filesystem::path& model) {
    std::filesystem::path folder = model.parent_path().parent_path();
    std::vector<Attached> list;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile((folder / "XML/Attachments.xml").string().c_str()) != tinyxml2::XML_SUCCESS)
        return list;
    tinyxml2::XMLElement* root = doc.FirstChildElement();
    for (tinyxml2::XMLElement* e = root ? root->FirstChildElement("object") : nullptr; e;
         e = e->NextSiblingElement()) {
        Attached a;
        a.importer = std::make_unique<Assimp::Importer>();
        const char* mesh = e->Attribute("mesh");
        a.scene = a.importer->ReadFile((folder / "Attachments" / (mesh ? mesh : "")).string(),
                                       aiProcess_ConvertToLeftHanded);
        if (!a.scene) continue;
        a.bone = e->Attribute("bone") ? e->Attribute("bone") : "";
        // These defaults stand wherever an element or attribute is absent, since a failed query
        // leaves its target untouched.
        double p[3] = {0, 0, 0}, r[3] = {0, 0, 0}, scale = 1;
        const char* axes[] = {"x", "y", "z"};
        if (tinyxml2::XMLElement* pos = e->FirstChildElement("position")) {
            for (int i = 0; i < 3; ++i) pos->QueryDoubleAttribute(axes[i], &p[i]);
        }
        if (tinyxml2::XMLElement* rot = e->FirstChildElement("rotation")) {
            for (int i = 0; i < 3; ++i) rot->QueryDoubleAttribute(axes[i], &r[i]);
        }
        if (tinyxml2::XMLElement* sc = e->FirstChildElement("scale"))
            sc->QueryDoubleAttribute("value", &scale);
        aiMatrix4x4 t, rx, ry, rz, s;
        aiMatrix4x4::Translation(aiVector3D(p[0], p[1], p[2]), t);
        aiMatrix4x4::RotationX(static_cast<float>(r[0] * M_PI / 180), rx);
        aiMatrix4x4::RotationY(static_cast<float>(r[1] * M_PI / 180), ry);
        aiMatrix4x4::RotationZ(static_cast<float>(r[2] * M_PI / 180), rz);
        aiMatrix4x4::Scaling(aiVector3D(static_cast<float>(scale)), s);
        // The rightmost matrix acts first. Because the scale comes last, it stretches the offset
        // too: without a turn, a position of x = 2 with scale 3 ends 6 units from the bone.
        a.local = s * ry * rx * rz * t;
        list.push_back(std::move(a));
    }
    return list;
}

// Samples the animation at the given time, chains the node matrices down the tree, then skins and
// fills the triangles into one column. The projection is parallel: z decides what hides what but
// never changes the size.
void Render(const aiScene* scene, const std::vector<Attached>& attachments, double seconds,
            double yawDegrees, double scale, Picture& pic, int column) {
    std::map<std::string, aiMatrix4x4> local;
    const aiAnimation* anim = scene->mNumAnimations ? scene->mAnimations[0] : nullptr;
    // Without a rate in the file 4800 ticks per second are assumed, so 0.5 seconds becomes tick
    // 2400. A scene without an animation keeps its load pose.
    double ticks = anim ? seconds * (anim->mTicksPerSecond > 0 ? anim->mTicksPerSecond : 4800) : 0;
    if (anim) {
        for (unsigned c = 0; c < anim->mNumChannels; ++c) {
            const aiNodeAnim* ch = anim->mChannels[c];
            aiVector3D p = Interpolate(ch->mPositionKeys, ch->mNumPositionKeys, ticks);
            aiVector3D s = Interpolate(ch->mScalingKeys, ch->mNumScalingKeys, ticks);
            // The loader hands rotation keys back conjugated relative to the frame matrices
            // that the file's quaternions stand for; undo that, as the game's loader does.
            aiQuaternion q = Interpolate(ch->mRotationKeys, ch->mNumRotationKeys, ticks);
            q.Conjugate();
            // The sampled matrix replaces the node's own transformation entirely; nodes without a
            // channel keep theirs.
            local[ch->mNodeName.C_Str()] = aiMatrix4x4(s, q, p);
        }
    }
    std::map<std::string, aiMatrix4x4> global;
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    // Results are stored by node name, which is how the skinning and the props find their bones.
    auto walk = [&](auto&& self, const aiNode* node, const aiMatrix4x4& parent) -> void {
        auto it = local.find(node->mName.C_Str());
        aiMatrix4x4 m = parent * (it != local.end() ? it->second : node->mTransformation);
        global[node->mName.C_Str()] = m;
        for (unsigned i = 0; i < node->mNumChildren; ++i) self(self, node->mChildren[i], m);
    };
    aiMatrix4x4 yaw;
    aiMatrix4x4::RotationY(static_cast<float>(yawDegrees * M_PI / 180.0), yaw);
    // The yaw acts as the parent of the root, so each matrix in the map already includes it. This
    // must run before anything is drawn, since drawing reads that map.
    walk(walk, scene->mRootNode, yaw);

    // Points from the surface towards the light: left, up and towards the viewer, who looks along
    // positive z.
    aiVector3D light = aiVector3D(-0.45f, 0.75f, -0.55f).Normalize();
    int x0 = column * kSize;
    // The placement is used only for meshes without bones; skinned ones get their position from
    // the bone matrices, which already hold the yaw.
    auto draw = [&](const aiScene* scene, const aiMatrix4x4& placement) {
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            // The vectors start at zero, as the skinning below adds weighted shares to them.
            std::vector<aiVector3D> pos(mesh->mNumVertices), nrm(mesh->mNumVertices);
            if (mesh->mNumBones == 0) {
                for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
                    pos[v] = placement * mesh->mVertices[v];
                    nrm[v] = aiMatrix3x3(placement) * mesh->mNormals[v];
                }
            }
            for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                const aiBone* bone = mesh->mBones[b];
                // The offset matrix takes a vertex from mesh space into the bone's space, and the
                // node's matrix takes it from there to the posed place. A bone name without a node
                // gets an identity matrix from the map.
                aiMatrix4x4 skin = global[bone->mName.C_Str()] * bone->mOffsetMatrix;
                // Dropping the translation matters for normals, which are directions and must turn
                // but not move.
                aiMatrix3x3 rot(skin);
                for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                    unsigned v = bone->mWeights[w].mVertexId;
                    float weight = bone->mWeights[w].mWeight;
                    // A vertex weighted 0.75 to one bone and 0.25 to another ends a quarter of the
                    // way from the first bone's result to the second's.
                    pos[v] += (skin * mesh->mVertices[v]) * weight;
                    nrm[v] += (rot * mesh->mNormals[v]) * weight;
                }
            }
            // Grey without glow remains if the material does not set these colours.
            aiColor4D diffuse(0.7f, 0.7f, 0.7f, 1);
            aiColor4D emissive(0, 0, 0, 1);
            const aiMaterial* mat = scene->mMaterials[mesh->mMaterialIndex];
            mat->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
            mat->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
            for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
                const aiFace& face = mesh->mFaces[f];
                if (face.mNumIndices != 3) continue;
                float sx[3], sy[3], sz[3];
                for (int k = 0; k < 3; ++k) {
                    const aiVector3D& p = pos[face.mIndices[k]];
                    // The model's origin falls on the picture's centre, and y is subtracted
                    // because rows count downwards. With size 400 and 100 pixels per unit, the
                    // point (1, 0.5) lands at (300, 150).
                    sx[k] = static_cast<float>(kSize / 2 + p.x * scale);
                    sy[k] = static_cast<float>(kSize / 2 - p.y * scale);
                    sz[k] = p.z;
                }
                // Twice the signed area. Dividing by it with its sign makes the weights positive
                // inside a triangle of either winding, so back faces are filled too and depth
                // settles what shows. Edge-on triangles are skipped before they cause a division
                // by almost zero.
                float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
                if (std::fabs(area) < 1e-6f) continue;
                // Clamping the box to the column keeps a wide figure from spilling into the
                // neighbouring picture. A triangle wholly outside gives a minimum above its
                // maximum, and the loops do not run.
                int minX =
                    std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
                int maxX = std::min(kSize - 1,
                                    static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
                int minY =
                    std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
                int maxY = std::min(kSize - 1,
                                    static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
                for (int y = minY; y <= maxY; ++y) {
                    for (int x = minX; x <= maxX; ++x) {
                        // Tests the pixel's centre. For screen corners (0,0), (4,0) and (0,4), the
                        // area is 16 and pixel (0,0) gets the weights 0.75, 0.125 and 0.125; a
                        // negative weight would mean it lies outside.
                        float px = x + 0.5f, py = y + 0.5f;
                        float w0 =
                            ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                        float w1 =
                            ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                        float w2 = 1 - w0 - w1;
                        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                        float z = w0 * sz[0] + w1 * sz[1] + w2 * sz[2];
                        std::size_t idx = static_cast<std::size_t>(y) * pic.width + x0 + x;
                        // At equal depth the surface drawn first stays.
                        if (z >= pic.depth[idx]) continue;
                        pic.depth[idx] = z;
                        // A blend of unit normals is shorter than one, so it is normalised again
                        // before the lighting uses it.
                        aiVector3D n = (nrm[face.mIndices[0]] * w0 + nrm[face.mIndices[1]] * w1 +
                                        nrm[face.mIndices[2]] * w2)
                                           .Normalize();
                        float lambert = std::max(0.0f, n * light);
                        // Halfway between the light and the viewer's direction; the closer the
                        // normal is to it, the stronger the highlight.
                        aiVector3D half = (light + aiVector3D(0, 0, -1)).Normalize();
                        float spec = std::pow(std::max(0.0f, n * half), 30.0f) * 0.35f;
                        // Zero where the surface faces the viewer and largest where it turns away,
                        // which sets off the outline.
                        float rim = std::pow(1 - std::fabs(n.z), 3.0f) * 0.25f;
                        auto channel = [&](float d, float e) {
                            // Even unlit parts keep 0.42 of their colour. The sum can pass 1, so
                            // it is clamped before the conversion; otherwise a bright channel
                            // would run into the bits of the next.
                            float v = d * (0.42f + 0.7f * lambert) + spec + rim * 0.6f + e;
                            return static_cast<unsigned>(std::clamp(v, 0.0f, 1.0f) * 255);
                        };
                        pic.colour[idx] = 0xFF000000u | channel(diffuse.r, emissive.r) << 16 |
                                          channel(diffuse.g, emissive.g) << 8 |
                                          channel(diffuse.b, emissive.b);
                    }
                }
            }
        }
    };
    draw(scene, yaw);
    for (const Attached& a : attachments) {
        // A prop whose bone is not in the figure is not drawn. The bone's matrix brings the pose
        // and the yaw along.
        auto bone = global.find(a.bone);
        if (bone != global.end()) draw(a.scene, bone->second * a.local);
    }
}

// Flat-shaded triangles (the ragdoll's bodies).
void DrawTriangles(const std::vector<std::array<aiVector3D, 3>>& triangles, double scale,
                   Picture& pic, int column) {
    aiVector3D light = aiVector3D(-0.45f, 0.75f, -0.55f).Normalize();
    for (const auto& t : triangles) {
        // The caret is the cross product, giving the face's normal. Its sign depends on the
        // winding, which the box faces do not keep uniform, so the shade takes the absolute value.
        aiVector3D n = ((t[1] - t[0]) ^ (t[2] - t[0])).Normalize();
        float shade = 0.35f + 0.6f * std::fabs(n * light);
        // The shade stays between 0.35 and 0.95, so the largest channel reaches 218 at most and
        // needs no clamp.
        unsigned c = 0xFF000000u | static_cast<unsigned>(90 * shade) << 16 |
                     static_cast<unsigned>(150 * shade) << 8 | static_cast<unsigned>(230 * shade);
        float sx[3], sy[3];
        for (int k = 0; k < 3; ++k) {
            sx[k] = static_cast<float>(kSize / 2 + t[k].x * scale);
            sy[k] = static_cast<float>(kSize / 2 - t[k].y * scale);
        }
        float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        // Also drops the triangles that collapse to a line at the poles of a sphere.
        if (std::fabs(area) < 1e-6f) continue;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                float px = x + 0.5f, py = y + 0.5f;
                float w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                float w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                float w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                float z = w0 * t[0].z + w1 * t[1].z + w2 * t[2].z;
                std::size_t idx = static_cast<std::size_t>(y) * pic.width + column * kSize + x;
                if (z >= pic.depth[idx]) continue;
                pic.depth[idx] = z;
                pic.colour[idx] = c;
            }
        }
    }
}

// The bodies of "XML/Ragdoll.xml" in the load pose: boxes turned about z, spheres of the
// given diameter, placed relative to the first bone's frame (at the origin).
std::vector<std::array<aiVector3D, 3>> RagdollBodies(const std::filesystem::path& model,
                                                     double yawDegrees) {
    std::vector<std::array<aiVector3D, 3>> out;
    tinyxml2::XMLDocument doc;
    std::filesystem::path file = model.parent_path().parent_path() / "XML/Ragdoll.xml";
    if (doc.LoadFile(file.string().c_str()) != tinyxml2::XML_SUCCESS) return out;
    aiMatrix4x4 yaw;
    aiMatrix4x4::RotationY(static_cast<float>(yawDegrees * M_PI / 180.0), yaw);
    for (tinyxml2::XMLElement* b =
             doc.FirstChildElement() ? doc.FirstChildElement()->FirstChildElement("bone") : nullptr;
         b; b = b->NextSiblingElement()) {
        const char* type = b->Attribute("type");
        if (!type || std::string(type) != "ragdoll") continue;
        // A body without these elements is one unit in size, unturned and at the origin.
        double p[3] = {0, 0, 0}, sz[3] = {1, 1, 1}, zr = 0;
        const char* axes[] = {"x", "y", "z"};
        if (tinyxml2::XMLElement* e = b->FirstChildElement("position")) {
            for (int i = 0; i < 3; ++i) e->QueryDoubleAttribute(axes[i], &p[i]);
        }
        if (tinyxml2::XMLElement* e = b->FirstChildElement("size")) {
            for (int i = 0; i < 3; ++i) e->QueryDoubleAttribute(axes[i], &sz[i]);
        }
        b->QueryDoubleAttribute("zrotation", &zr);
        aiMatrix4x4 rot, move;
        aiMatrix4x4::RotationZ(static_cast<float>(zr * M_PI / 180.0), rot);
        aiMatrix4x4::Translation(aiVector3D(p[0], p[1], p[2]), move);
        // Read from the right: the body turns about its own centre, moves to its place, and then
        // the whole figure is yawed.
        aiMatrix4x4 place = yaw * move * rot;
        bool sphere = b->Attribute("geometry") && std::string(b->Attribute("geometry")) == "sphere";
        // Maps parameters from 0 to 1 to a point on the body. For a sphere, u runs from the top
        // pole to the bottom and v once around, w is ignored, and only the x size counts: u = 0.5,
        // v = 0 gives (r, 0, 0) before placement.
        auto corner = [&](double u, double v, double w) {
            if (sphere) {
                double r = sz[0] / 2, th = u * M_PI, ph = v * 2 * M_PI;
                return place * aiVector3D(r * std::sin(th) * std::cos(ph), r * std::cos(th),
                                          r * std::sin(th) * std::sin(ph));
            }
            return place * aiVector3D((u - 0.5) * sz[0], (v - 0.5) * sz[1], (w - 0.5) * sz[2]);
        };
        if (sphere) {
            // Twelve bands of sixteen patches, each split into two triangles, make 384 per sphere.
            for (int i = 0; i < 12; ++i) {
                for (int j = 0; j < 16; ++j) {
                    double u0 = i / 12.0, u1 = (i + 1) / 12.0, v0 = j / 16.0, v1 = (j + 1) / 16.0;
                    out.push_back({corner(u0, v0, 0), corner(u1, v0, 0), corner(u1, v1, 0)});
                    out.push_back({corner(u0, v0, 0), corner(u1, v1, 0), corner(u0, v1, 0)});
                }
            }
            continue;
        }
        // Each face lists its corners in order around the edge, so cutting from corner 0 to corner
        // 2 yields two triangles that cover it, twelve for a box.
        const int faces[6][4][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                    {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                                    {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}},
                                    {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}},
                                    {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}},
                                    {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}}};
        for (const auto& f : faces) {
            aiVector3D q[4];
            for (int k = 0; k < 4; ++k) q[k] = corner(f[k][0], f[k][1], f[k][2]);
            out.push_back({q[0], q[1], q[2]});
            out.push_back({q[0], q[2], q[3]});
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name, five settings and at least one time make seven. Wrong usage returns 2; a
    // model that does not load or a picture that cannot be written returns 1.
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s MODEL.x OUT.png YAW PIXELS_PER_UNIT SIZE TIME...\n",
                     argv[0]);
        return 2;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], aiProcess_ConvertToLeftHanded);
    if (!scene) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], importer.GetErrorString());
        return 1;
    }
    // Text that is not a number reads as 0 and so becomes 16. This has to precede the buffers
    // below, which are sized from it.
    kSize = std::max(16, std::atoi(argv[5]));
    std::vector<Attached> attachments = LoadAttachments(argv[1]);
    int columns = argc - 6;
    // An opaque light background, with the depth at its maximum so that the first surface on a
    // pixel is accepted.
    Picture pic{
        std::vector<unsigned>(static_cast<std::size_t>(columns) * kSize * kSize, 0xFFF4F4F8u),
        std::vector<float>(static_cast<std::size_t>(columns) * kSize * kSize,
                           std::numeric_limits<float>::max()),
        columns * kSize};
    for (int c = 0; c < columns; ++c) {
        std::string t = argv[6 + c];
        if (t == "ragdoll") {
            DrawTriangles(RagdollBodies(argv[1], std::atof(argv[3])), std::atof(argv[4]), pic, c);
            continue;
        }
        // The number's parsing stops at the suffix, so "0.5s" still means 0.5 seconds. The word
        // "ragdoll" has been dealt with above.
        double extraYaw = !t.empty() && t.back() == 's' ? 90 : 0;
        Render(scene, attachments, std::atof(t.c_str()), std::atof(argv[3]) + extraYaw,
               std::atof(argv[4]), pic, c);
    }
    // The surface borrows the pixel buffer and does not copy it, so the picture must outlive it.
    // Four bytes per pixel in native byte order match the unsigned colours, and full alpha makes
    // premultiplying them unnecessary.
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pic.colour.data()),
                                            CAIRO_FORMAT_ARGB32, pic.width, kSize, pic.width * 4);
    cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : 1;
}
