/*
 * Builds the text of a DirectX model file in a string stream and returns it as a string. The three
 * public writers share the same helpers: a character gets mesh, skin weights, bone frames and
 * animation, an animation file only the frames and keys, a prop only the mesh. Positions, normals,
 * bone offsets and rotations all pass through one FileTurn per file, so mesh, skin and keys keep a
 * common orientation. Skin weights and animations refer to bones by frame name, so the names
 * written by WriteFrames must match theirs.
 */
#include "tools/contentgen/XFileWriter.h"

#include <cmath>
#include <set>
#include <sstream>

#include "tools/contentgen/OutputFolder.h"

namespace contentgen {

namespace {

// The turn about the vertical axis applied to a whole file.
struct FileTurn {
    double c = 1, s = 0;
    explicit FileTurn(double degrees)
        : c(std::cos(Radians(degrees))), s(std::sin(Radians(degrees))) {
        // The cosine of 90 degrees comes out near 6e-17 rather than 0. Snapping such residues
        // keeps quarter turns exact: (1, 0, 0) turned by 90 becomes (0, 0, -1).
        if (std::fabs(c) < 1e-12) c = 0;
        if (std::fabs(s) < 1e-12) s = 0;
    }
    Vec3 operator()(Vec3 v) const { return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z}; }
    Quat operator()(Quat q) const {
        // Conjugating by the turn rotates the axis of q and keeps its angle.
        Vec3 axis = (*this)(Vec3{q.x, q.y, q.z});
        return {q.w, axis.x, axis.y, axis.z};
    }
};

void WriteMatrix(std::ostringstream& out, const Mat4& m) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // Only the sixteenth value takes ";;", which ends both the array and the matrix member
            // holding it.
            out << Real(m.m[i][j]) << (i == 3 && j == 3 ? ";;" : ",");
        }
    }
}

void WriteMaterial(std::ostringstream& out, const Material& m) {
    const bool textured = !m.texture.empty();
    out << "  Material " << m.name << " {\n";
    // A textured material is written with a white face colour, so that lighting does not tint the
    // picture a second time. Its alpha is still taken from the material.
    out << "   " << Real(textured ? 1 : m.r) << ";" << Real(textured ? 1 : m.g) << ";"
        << Real(textured ? 1 : m.b) << ";" << Real(m.a) << ";;\n";
    out << "   " << Real(m.power) << ";\n";
    out << "   " << Real(m.specular) << ";" << Real(m.specular) << ";" << Real(m.specular)
        << ";;\n";
    // The glow keeps the material's own colour even when textured: r 0.5 with emissive 0.2 gives
    // 0.1.
    out << "   " << Real(m.r * m.emissive) << ";" << Real(m.g * m.emissive) << ";"
        << Real(m.b * m.emissive) << ";;\n";
    if (textured) out << "   TextureFilename {\n    \"" << m.texture << "\";\n   }\n";
    out << "  }\n";
}

void WriteMeshBody(std::ostringstream& out, const Mesh& mesh,
                   const std::vector<Material>& materials, const FileTurn& turn) {
    std::size_t nv = mesh.vertices.size(), nf = mesh.faces.size();
    out << " " << nv << ";\n";
    for (std::size_t i = 0; i < nv; ++i) {
        Vec3 p = turn(mesh.vertices[i].position);
        out << " " << Real(p.x) << ";" << Real(p.y) << ";" << Real(p.z)
            << (i + 1 < nv ? ";,\n" : ";;\n");
    }
    // Written twice, because MeshNormals carries its own face list indexing the normals. There is
    // exactly one normal per vertex, in vertex order, so the same indices serve both. The turn is
    // a pure rotation, so the winding of the faces needs no change.
    auto faces = [&]() {
        out << " " << nf << ";\n";
        for (std::size_t i = 0; i < nf; ++i) {
            const auto& f = mesh.faces[i];
            out << " 3;" << f[0] << "," << f[1] << "," << f[2] << (i + 1 < nf ? ";,\n" : ";;\n");
        }
    };
    faces();
    out << " MeshNormals {\n";
    out << " " << nv << ";\n";
    for (std::size_t i = 0; i < nv; ++i) {
        Vec3 n = turn(mesh.vertices[i].normal);
        out << " " << Real(n.x) << ";" << Real(n.y) << ";" << Real(n.z)
            << (i + 1 < nv ? ";,\n" : ";;\n");
    }
    faces();
    out << " }\n";
    out << " MeshTextureCoords {\n";
    out << " " << nv << ";\n";
    for (std::size_t i = 0; i < nv; ++i) {
        out << " " << Real(mesh.vertices[i].u) << ";" << Real(mesh.vertices[i].v)
            << (i + 1 < nv ? ";,\n" : ";;\n");
    }
    out << " }\n";
    out << " MeshMaterialList {\n";
    out << " " << materials.size() << ";\n";
    out << " " << nf << ";\n";
    for (std::size_t i = 0; i < nf; ++i) {
        // One material index per face, counting into the materials written just below in the same
        // order; faceMaterials must therefore be as long as faces.
        out << " " << mesh.faceMaterials[i] << (i + 1 < nf ? ",\n" : ";;\n");
    }
    for (const Material& m : materials) WriteMaterial(out, m);
    out << " }\n";
}

// Writes the children of one bone, each with its own subtree nested inside its braces; parent -1
// selects the roots. The matrix holds only the offset from the parent, without rotation or scale,
// and the skin offsets in WriteCharacterModel rely on that.
void WriteFrames(std::ostringstream& out, const Skeleton& skeleton, int parent,
                 const FileTurn& turn, int depth) {
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        if (skeleton.bones[b].parent != parent) continue;
        std::string indent(static_cast<std::size_t>(depth), ' ');
        out << indent << "Frame " << skeleton.bones[b].name << " {\n";
        out << indent << " FrameTransformMatrix {\n" << indent << "  ";
        WriteMatrix(out, Compose({1, 1, 1}, Quat{}, turn(skeleton.bones[b].offset)));
        out << "\n" << indent << " }\n";
        WriteFrames(out, skeleton, static_cast<int>(b), turn, depth + 1);
        out << indent << "}\n";
    }
}

// One key list; a channel that never changes is written with its first and last key only.
void WriteKeys(std::ostringstream& out, int type, const std::vector<std::string>& values,
               int valueCount) {
    // Compares the printed text, not the numbers, so changes too small for Real to show count as
    // none. A still channel of 31 frames keeps the keys of frames 0 and 30, which preserves its
    // length. At least one value is required, as last is the size minus one.
    bool constant = std::set<std::string>(values.begin(), values.end()).size() == 1;
    std::size_t last = values.size() - 1;
    std::vector<std::size_t> frames;
    if (constant) {
        frames = {0, last};
    } else {
        for (std::size_t f = 0; f <= last; ++f) frames.push_back(f);
    }
    out << "  AnimationKey {\n   " << type << ";\n   " << frames.size() << ";\n";
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // The time is the frame number in ticks. Each value is already a comma-joined string, and
        // valueCount must equal the numbers in it: 4 for a rotation, 3 for a scale or position.
        out << "   " << frames[i] * kTicksPerFrame << ";" << valueCount << ";" << values[frames[i]]
            << (i + 1 < frames.size() ? ";;,\n" : ";;;\n");
    }
    out << "  }\n";
}

// The whole time line as one animation set: keys for every bone.
void WriteAnimationSet(std::ostringstream& out, const Skeleton& skeleton, const Timeline& timeline,
                       const FileTurn& turn) {
    out << "AnimationSet Motion {\n";
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        std::vector<std::string> rotations, scales, positions;
        Quat previous;
        for (std::size_t f = 0; f < timeline.frames.size(); ++f) {
            // Poses are looked up by bone index, so each frame needs one for every bone, in
            // skeleton order.
            const BonePose& pose = timeline.frames[f][b];
            Quat q = turn(NormalizedQuat(pose.rotation));
            // q and -q are the same rotation, but blending between keys of opposite sign would
            // swing the long way round. A negative dot product flips the new key: after (1, 0, 0,
            // 0), a key with w = -0.9 is written with w = 0.9. Comparing with the key as written,
            // flip included, carries the sign along the whole channel.
            if (f > 0 &&
                previous.w * q.w + previous.x * q.x + previous.y * q.y + previous.z * q.z < 0) {
                q = {-q.w, -q.x, -q.y, -q.z};
            }
            previous = q;
            rotations.push_back(Real(q.w) + "," + Real(q.x) + "," + Real(q.y) + "," + Real(q.z));
            scales.push_back(Real(pose.scale.x) + "," + Real(pose.scale.y) + "," +
                             Real(pose.scale.z));
            // A position key replaces the frame's translation instead of adding to it, so the
            // bone's offset has to be part of it.
            Vec3 t = turn(skeleton.bones[b].offset + pose.translation);
            positions.push_back(Real(t.x) + "," + Real(t.y) + "," + Real(t.z));
        }
        out << " Animation {\n  {" << skeleton.bones[b].name << "}\n";
        WriteKeys(out, 0, rotations, 4);
        WriteKeys(out, 1, scales, 3);
        WriteKeys(out, 2, positions, 3);
        out << " }\n";
    }
    out << "}\n";
}

}  // namespace

std::string WriteCharacterModel(const Figure& figure, const Timeline& timeline) {
    FileTurn turn(figure.fileYawDegrees);
    const Skeleton& skeleton = figure.skeleton;
    std::ostringstream out;
    out << "xof 0303txt 0032\n\n";
    out << "AnimTicksPerSecond {\n " << kTicksPerSecond << ";\n}\n\n";
    out << "Frame Root {\n FrameTransformMatrix {\n  ";
    WriteMatrix(out, Mat4{});
    out << "\n }\n";
    // The mesh sits in a frame of its own beside the bones, with an identity matrix, as its
    // vertices are already turned.
    out << " Frame " << figure.name << "Skin {\n  FrameTransformMatrix {\n   ";
    WriteMatrix(out, Mat4{});
    out << "\n  }\n";
    out << "Mesh " << figure.name << "Body {\n";
    WriteMeshBody(out, figure.mesh, figure.materials, turn);

    // Skin: the bones that influence at least one vertex, in skeleton order.
    std::vector<std::vector<std::pair<int, double>>> influences(skeleton.bones.size());
    std::size_t maxPerVertex = 0;
    for (std::size_t v = 0; v < figure.mesh.vertices.size(); ++v) {
        const auto& w = figure.mesh.vertices[v].weights.byBone;
        maxPerVertex = std::max(maxPerVertex, w.size());
        // Vertices are visited in ascending order, and index and weight are stored as a pair, so
        // the two lists printed later stay parallel.
        for (auto [bone, value] : w) influences[bone].push_back({static_cast<int>(v), value});
    }
    std::size_t maxPerFace = 0;
    for (const auto& f : figure.mesh.faces) {
        // A set, because corners share bones: corners using {0, 1}, {1} and {1, 2} count as 3
        // bones, not 5.
        std::set<int> bones;
        for (int v : f) {
            for (auto& [bone, value] : figure.mesh.vertices[v].weights.byBone) bones.insert(bone);
        }
        maxPerFace = std::max(maxPerFace, bones.size());
    }
    // Must equal the number of SkinWeights blocks below, which skip the same empty lists.
    std::size_t skinBones = 0;
    for (const auto& list : influences) skinBones += list.empty() ? 0 : 1;
    out << " XSkinMeshHeader {\n  " << maxPerVertex << ";\n  " << maxPerFace << ";\n  " << skinBones
        << ";\n }\n";
    for (std::size_t b = 0; b < skeleton.bones.size(); ++b) {
        const auto& list = influences[b];
        if (list.empty()) continue;
        out << " SkinWeights {\n  \"" << skeleton.bones[b].name << "\";\n  " << list.size()
            << ";\n";
        for (std::size_t i = 0; i < list.size(); ++i) {
            out << "  " << list[i].first << (i + 1 < list.size() ? ",\n" : ";\n");
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            out << "  " << Real(list[i].second) << (i + 1 < list.size() ? ",\n" : ";\n");
        }
        // Offset: from the mesh into the bone's bind frame.
        out << "  ";
        // Bind frames are pure translations, so the inverse is just the negated position: a bone
        // bound at (0, 5, 0) gets (0, -5, 0). It is turned like the vertices it applies to.
        WriteMatrix(out,
                    Compose({1, 1, 1}, Quat{}, -turn(skeleton.BindPosition(static_cast<int>(b)))));
        out << "\n }\n";
    }
    out << "}\n";
    out << " }\n";
    // Root is still open here, which makes the bone frames siblings of the skin frame.
    WriteFrames(out, skeleton, -1, turn, 1);
    out << "}\n\n";

    WriteAnimationSet(out, skeleton, timeline, turn);
    return out.str();
}

// Uses the figure's own turn and bone names, so the keys fit the frames of the file
// WriteCharacterModel makes from that figure.
std::string WriteAnimationModel(const Figure& figure, const Timeline& timeline) {
    FileTurn turn(figure.fileYawDegrees);
    std::ostringstream out;
    out << "xof 0303txt 0032\n\n";
    out << "AnimTicksPerSecond {\n " << kTicksPerSecond << ";\n}\n\n";
    out << "Frame Root {\n FrameTransformMatrix {\n  ";
    WriteMatrix(out, Mat4{});
    out << "\n }\n";
    WriteFrames(out, figure.skeleton, -1, turn, 1);
    out << "}\n\n";
    WriteAnimationSet(out, figure.skeleton, timeline, turn);
    return out.str();
}

std::string WritePropModel(const std::string& name, const Mesh& mesh,
                           const std::vector<Material>& materials) {
    std::ostringstream out;
    out << "xof 0303txt 0032\n\n";
    out << "Frame " << name << " {\n FrameTransformMatrix {\n  ";
    WriteMatrix(out, Mat4{});
    out << "\n }\n";
    out << "Mesh " << name << "Mesh {\n";
    // A turn of 0 leaves the coordinates as they are.
    WriteMeshBody(out, mesh, materials, FileTurn(0));
    out << "}\n}\n";
    return out.str();
}

}  // namespace contentgen
