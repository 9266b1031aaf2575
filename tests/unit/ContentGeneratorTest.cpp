// The generated data folder: the generator is run twice into fresh folders, the two results
// must be byte-identical, and every file must be readable the way the game reads it.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/BuildSettings.h"
#include "engine/XmlFile.h"
#include "interface/ClusterFile.h"
#include "interface/CollisionFile.h"
#include "interface/InterfaceFile.h"
#include "platform/audio/WaveFile.h"
#include "platform/model/XFileLoader.h"
#include "platform/render/DdsImage.h"
#include "tests/support/TestFiles.h"
#include "tests/support/XvfbSession.h"

namespace fs = std::filesystem;

namespace {

// Each name serves as folder, model file and pack prefix at once: "Pip" stands for Glimmerons/Pip,
// Model/Pip.x and "Pip Emos.zcp".
const char* const kCharacters[] = {"Pip", "Bramble", "Nova"};

// Empty parts are kept, so the result has one part more than there are separators: "a||b" gives
// "a", "" and "b", and an empty text gives one empty part. The length comparisons of the tabbed
// lists rely on this.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Follows the link to the running program, so the data folder is found whatever the working
// directory is.
fs::path ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// How a collider picture's regions fit what it draws: the share of the regions' pixels that
// lie on the drawn (opaque) pixels, and the share of drawn pixels under a region.
struct RegionFit {
    double onDrawing = 0.0, covered = 0.0;
};
// Visits each pixel of the picture once and keeps three counts: under a region, drawn, and both.
// With 100 pixels under regions, 200 drawn and 90 in both, the result is 0.9 on the drawing and
// 0.45 covered. Pixels under two overlapping regions count once, and parts of a region beyond the
// picture's edge are not counted.
RegionFit FitOf(GdkPixbuf* picture, const std::vector<ObstacleRegion>& regions) {
    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
    const int stride = gdk_pixbuf_get_rowstride(picture);
    const guchar* pixels = gdk_pixbuf_get_pixels(picture);
    long inRegion = 0, inBoth = 0, drawn = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The alpha test comes first because the index assumes four bytes a pixel; a picture
            // without alpha counts as having nothing drawn. The threshold of 250 leaves out soft
            // edges and translucent glow. Rows are reached through the stride, as they may be
            // padded.
            const bool opaque =
                gdk_pixbuf_get_has_alpha(picture) && pixels[y * stride + x * 4 + 3] >= 250;
            // Pixel centre relative to the picture's centre, as the regions are placed.
            const double px = x + 0.5 - w / 2.0, py = y + 0.5 - h / 2.0;
            bool under = false;
            for (const ObstacleRegion& r : regions) {
                const double dx = px - r.x, dy = py - r.y;
                // A cylinder's width is its diameter, so the squared distance is compared with
                // width squared over 4: a width of 40 gives 400, a radius of 20. A box reaches
                // half its size to each side of its centre.
                under =
                    under || (r.kind == kRegionCylinder
                                  ? dx * dx + dy * dy <= r.width * r.width / 4
                                  : std::abs(dx) <= r.width / 2 && std::abs(dy) <= r.height / 2);
            }
            drawn += opaque;
            inRegion += under;
            inBoth += opaque && under;
        }
    }
    // With no region pixel or no drawn pixel the share is 0, which fails the minimum shares asked
    // for later, where a division by zero would give no usable number.
    return {inRegion > 0 ? double(inBoth) / inRegion : 0.0,
            drawn > 0 ? double(inBoth) / drawn : 0.0};
}

// Checks read the data folder that the build wrote beside the test program; the determinism
// test runs the generator itself.
class ContentGenerator : public ::testing::Test {
  protected:
    // The folders are built from the program's own place, so these tests need the build to have
    // generated the data there first.
    static fs::path Out() { return ExecutableFolder(); }
    static fs::path Character(const std::string& name) { return Out() / "Glimmerons" / name; }
    static fs::path Ui() { return Out() / "Glimmerons/UI/Glimmeron"; }

    // A failed load is recorded here without ending the test, so callers that go on to use the
    // element assert that it is not null. The element belongs to doc, which must outlive the
    // returned pointer.
    static const tinyxml2::XMLElement* Load(XmlFile& doc, const fs::path& path) {
        EXPECT_TRUE(doc.Load(path.string())) << path << ": " << doc.Error();
        return doc.FirstChildElement();
    }

    // A missing attribute and an empty one both read as "", which lets callers test with empty();
    // a std::string must not be built from a null pointer.
    static std::string Attr(const tinyxml2::XMLElement* e, const char* name) {
        const char* v = e->Attribute(name);
        return v ? v : "";
    }
    // A missing child and a child without text both give "", which atof then turns into 0.
    static std::string ChildText(const tinyxml2::XMLElement* e, const char* name) {
        const tinyxml2::XMLElement* c = e->FirstChildElement(name);
        return c && c->GetText() ? c->GetText() : "";
    }
};

TEST_F(ContentGenerator, TwoRunsGiveIdenticalBytes) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/contentgen-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root(pattern);
    // A committed file, to be copied to the same relative path.
    fs::create_directories(root / "committed/Resources/Sub");
    std::ofstream(root / "committed/Resources/Sub/Effect.fx") << "technique RenderScene {}\n";
    std::map<std::string, std::string> first, second;
    // Both runs get the same committed folder but separate output folders, and each result is held
    // in memory as a map from relative path to bytes. Relative paths make the two maps comparable
    // although their roots differ.
    for (auto [run, files] : {std::pair{"first", &first}, std::pair{"second", &second}}) {
        ChildProcess child({(ExecutableFolder() / "contentgen").string(), (root / run).string(),
                            (root / "committed").string()},
                           {});
        ASSERT_TRUE(child.started());
        ASSERT_EQ(child.Wait(300000), 0) << "contentgen failed";
        for (const auto& entry : fs::recursive_directory_iterator(root / run)) {
            std::string rel = fs::relative(entry.path(), root / run).generic_string();
            (*files)[rel] = entry.is_regular_file() ? ReadFileText(entry.path()) : "<folder>";
        }
    }
    // All bytes are in memory by now, so the scratch folder goes before the comparisons and is not
    // left behind when one of them ends the test. The error code keeps a failed removal from
    // throwing.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    // Equal sizes, together with each path of the first run being found in the second, mean that
    // both runs wrote the same set of paths.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [path, bytes] : first) {
        ASSERT_TRUE(second.count(path)) << path;
        // Compared inside EXPECT_TRUE so that a mismatch logs the path and not two whole binary
        // files.
        EXPECT_TRUE(bytes == second[path]) << path << " differs between runs";
    }
    for (const char* name : kCharacters) {
        // Looking up a path that was not written yields an empty string, which differs from the
        // marker and fails the check.
        EXPECT_EQ(first[std::string("Glimmerons/") + name + "/Clusters"], "<folder>") << name;
    }
    EXPECT_EQ(first["Resources/Sub/Effect.fx"], "technique RenderScene {}\n");
}

TEST_F(ContentGenerator, ModelsLoadWithSkinAndOneAnimationSet) {
    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        // The importer owns the scene it returns, so it has to live as long as the scene, its
        // meshes and its animation are used below.
        Assimp::Importer importer;
        fs::path model = Character(name) / "Model" / (std::string(name) + ".x");
        // The validation step makes ReadFile return null for a scene with inconsistent indices or
        // references, so the loops below can index by the file's own numbers.
        const aiScene* scene = importer.ReadFile(
            model.string(), aiProcess_ConvertToLeftHanded | aiProcess_ValidateDataStructure);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        std::set<std::string> bones;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            const aiMesh* mesh = scene->mMeshes[m];
            // Weights are stored per bone, so they are added up per vertex over all bones of the
            // mesh. A vertex held 0.6 by one bone and 0.4 by another totals 1; a vertex no bone
            // holds stays at 0 and fails.
            std::vector<double> sum(mesh->mNumVertices, 0.0);
            for (unsigned b = 0; b < mesh->mNumBones; ++b) {
                const aiBone* bone = mesh->mBones[b];
                bones.insert(bone->mName.C_Str());
                // Bones and nodes are tied by name alone: a bone without a node of its name would
                // have nothing to move it.
                EXPECT_NE(scene->mRootNode->FindNode(bone->mName), nullptr) << bone->mName.C_Str();
                for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                    sum[bone->mWeights[w].mVertexId] += bone->mWeights[w].mWeight;
                }
            }
            for (double s : sum) ASSERT_NEAR(s, 1.0, 1e-4);
            EXPECT_TRUE(mesh->HasNormals());
            EXPECT_TRUE(mesh->HasTextureCoords(0));
        }
        // The names are gathered in a set over all meshes, so a bone shared by several meshes
        // counts once.
        EXPECT_GE(bones.size(), 15u);
        for (const char* needed : {"Hips", "Spine", "Chest", "Head", "UpperArm_L", "LowerArm_R",
                                   "UpperLeg_L", "LowerLeg_R"}) {
            EXPECT_TRUE(bones.count(needed)) << needed;
        }
        ASSERT_EQ(scene->mNumAnimations, 1u);
        const aiAnimation* anim = scene->mAnimations[0];
        ASSERT_GT(anim->mTicksPerSecond, 0);
        // The duration is in ticks, hence the check just before that the rate is above zero.
        double seconds = anim->mDuration / anim->mTicksPerSecond;

        // The animation set covers every segment of Animation.xml.
        XmlFile doc;
        const tinyxml2::XMLElement* root = Load(doc, Character(name) / "XML/Animation.xml");
        ASSERT_NE(root, nullptr);
        double lastEnd = 0;
        for (const tinyxml2::XMLElement* s = root->FirstChildElement("segment"); s;
             s = s->NextSiblingElement("segment")) {
            lastEnd = std::max(lastEnd, std::atof(ChildText(s, "end_time").c_str()));
        }
        // One frame at 30 a second is allowed either way, as the last key may lie a frame off the
        // end time; the small extra absorbs rounding.
        EXPECT_NEAR(seconds, lastEnd, 1.0 / 30 + 1e-6);

        // Looping segments are seamless: the pose where the segment counts as finished (its
        // end less the blend) is the pose it starts with, so a replay blends like with like.
        for (const tinyxml2::XMLElement* s = root->FirstChildElement("segment"); s;
             s = s->NextSiblingElement("segment")) {
            std::string type = ChildText(s, "segment_type");
            // Recovery and action segments are left out: they need not end in the pose they began
            // with.
            if (type != "idle" && type != "run") continue;
            double start = std::atof(ChildText(s, "start_time").c_str());
            // With a start of 0, an end of 4.0 and a blend of 0.5, the poses at 0 and 3.5 seconds
            // are compared.
            double finish = std::atof(ChildText(s, "end_time").c_str()) -
                            std::atof(ChildText(s, "transition_out_time").c_str());
            // Returns the first rotation key less than one tick from the given time, or null if
            // the channel has none there. The tolerance absorbs the rounding from decimal seconds
            // in the XML to ticks.
            auto keyAt = [&](const aiNodeAnim* ch, double secondsAt) -> const aiQuatKey* {
                double tick = secondsAt * anim->mTicksPerSecond;
                for (unsigned k = 0; k < ch->mNumRotationKeys; ++k) {
                    if (std::fabs(ch->mRotationKeys[k].mTime - tick) < 1.0)
                        return &ch->mRotationKeys[k];
                }
                return nullptr;
            };
            int compared = 0;
            for (unsigned c = 0; c < anim->mNumChannels; ++c) {
                const aiNodeAnim* ch = anim->mChannels[c];
                const aiQuatKey* a = keyAt(ch, start);
                const aiQuatKey* b = keyAt(ch, finish);
                // A channel without a key at both times cannot be compared; the count below makes
                // sure that not too many drop out this way.
                if (!a || !b) continue;
                double dot = a->mValue.w * b->mValue.w + a->mValue.x * b->mValue.x +
                             a->mValue.y * b->mValue.y + a->mValue.z * b->mValue.z;
                // The absolute value is taken because q and -q are the same rotation. A dot
                // product of 0.9999 is a turn of about 1.6 degrees between the two poses.
                EXPECT_GT(std::fabs(dot), 0.9999)
                    << ChildText(s, "segment_name") << " " << ch->mNodeName.C_Str();
                ++compared;
            }
            // Guards against passing on nothing: if the times met no keys, each channel would be
            // skipped and no pose compared.
            EXPECT_GT(compared, 5) << ChildText(s, "segment_name");
        }

        // No pops: within a segment no bone turns further than a fast motion would in one
        // frame. (The loader rebuilds each key's quaternion from its matrix, so the sign of
        // neighbouring keys is its own; only the turn between them is compared.)
        std::vector<std::pair<double, double>> ranges;
        // Segment times are turned into ticks once, so that the key times below can be compared
        // with them directly.
        for (const tinyxml2::XMLElement* s = root->FirstChildElement("segment"); s;
             s = s->NextSiblingElement("segment")) {
            ranges.push_back({std::atof(ChildText(s, "start_time").c_str()) * anim->mTicksPerSecond,
                              std::atof(ChildText(s, "end_time").c_str()) * anim->mTicksPerSecond});
        }
        double largest = 0;
        for (unsigned c = 0; c < anim->mNumChannels; ++c) {
            const aiNodeAnim* ch = anim->mChannels[c];
            for (unsigned k = 1; k < ch->mNumRotationKeys; ++k) {
                const aiQuatKey& a = ch->mRotationKeys[k - 1];
                const aiQuatKey& b = ch->mRotationKeys[k];
                bool inside = false;
                for (auto [from, to] : ranges) {
                    // Both keys must lie in the same segment, with a tick of slack at each end.
                    // With segments at ticks 0 to 40 and 50 to 90, the pair 39 and 40 counts,
                    // while 40 and 50 is a jump between segments and is skipped.
                    inside |= a.mTime >= from - 1 && b.mTime <= to + 1;
                }
                if (!inside) continue;
                double dot = std::fabs(a.mValue.w * b.mValue.w + a.mValue.x * b.mValue.x +
                                       a.mValue.y * b.mValue.y + a.mValue.z * b.mValue.z);
                // The angle between two rotations is twice the arc cosine of their dot product:
                // 0.9659 gives 15 degrees, doubled to 30, right at the limit. Rounding can push
                // the dot slightly above 1, where acos gives NaN, so it is capped first.
                largest = std::max(largest, 2 * std::acos(std::min(1.0, dot)) * 180 / M_PI);
            }
        }
        EXPECT_LT(largest, 30.0) << "degrees in one frame";
    }
}

// Reads each character's segment list once, collecting types, names and hot keys on the way, and
// judges the totals after the loop, since uniqueness and counts concern the list as a whole.
TEST_F(ContentGenerator, AnimationSegmentsHaveEveryKind) {
    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        XmlFile doc;
        const tinyxml2::XMLElement* root = Load(doc, Character(name) / "XML/Animation.xml");
        ASSERT_NE(root, nullptr);
        std::map<std::string, int> kinds;
        std::set<std::string> names, keys;
        std::string firstType;
        for (const tinyxml2::XMLElement* s = root->FirstChildElement("segment"); s;
             s = s->NextSiblingElement("segment")) {
            std::string type = ChildText(s, "segment_type");
            // The type of the first segment is kept because the order matters: the list has to
            // open with an idle.
            if (firstType.empty()) firstType = type;
            kinds[type]++;
            EXPECT_TRUE(names.insert(ChildText(s, "segment_name")).second) << "duplicate name";
            double start = std::atof(ChildText(s, "start_time").c_str());
            double end = std::atof(ChildText(s, "end_time").c_str());
            double blend = std::atof(ChildText(s, "transition_out_time").c_str());
            // A segment counts as finished at its end less the blend. If the blend were as long as
            // the segment, that moment would fall at or before the start.
            EXPECT_GT(end - start, blend) << ChildText(s, "segment_name");
            EXPECT_GT(blend, 0.0);
            std::string key = ChildText(s, "assigned_key");
            if (!key.empty()) {
                // A hot key is optional, but when given it must begin with a capital letter other
                // than N, and no two segments of a character may share it.
                EXPECT_TRUE(key[0] >= 'A' && key[0] <= 'Z' && key[0] != 'N') << key;
                EXPECT_TRUE(keys.insert(key).second) << "hot key used twice: " << key;
            }
            std::string sound = ChildText(s, "sound");
            if (!sound.empty()) {
                EXPECT_TRUE(fs::exists(Character(name) / "Sounds" / sound)) << sound;
            }
            if (const tinyxml2::XMLElement* a = s->FirstChildElement("attachment")) {
                EXPECT_FALSE(Attr(a, "name").empty());
            }
        }
        EXPECT_EQ(firstType, "idle");
        EXPECT_EQ(kinds["run"], 1);
        EXPECT_GE(kinds["recovery"], 2);
        EXPECT_GE(kinds["action"], 6);
        // The checks above have already put run, recovery and action into the map, and idle is
        // there as the first type, so a fifth entry can come only from a type outside these four.
        EXPECT_EQ(kinds.size(), 4u) << "only idle, run, recovery and action are written";
    }
}

TEST_F(ContentGenerator, RagdollNamesFramesWithJointsBetweenBodies) {
    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        Assimp::Importer importer;
        // Read without any processing steps, as only the node names are looked up and these do not
        // depend on handedness.
        const aiScene* scene =
            importer.ReadFile((Character(name) / "Model" / (std::string(name) + ".x")).string(), 0);
        ASSERT_NE(scene, nullptr);
        XmlFile doc;
        const tinyxml2::XMLElement* bones = Load(doc, Character(name) / "XML/Ragdoll.xml");
        ASSERT_NE(bones, nullptr);
        EXPECT_STREQ(bones->Value(), "bones");
        std::vector<std::string> physical;
        for (const tinyxml2::XMLElement* b = bones->FirstChildElement("bone"); b;
             b = b->NextSiblingElement()) {
            // Each entry has to name a frame of the model, whatever its type, because the XML
            // refers to frames by name.
            EXPECT_NE(scene->mRootNode->FindNode(Attr(b, "name").c_str()), nullptr)
                << Attr(b, "name");
            // Entries of other types stop here; size, position and geometry are required of the
            // physical bodies alone.
            if (Attr(b, "type") != "ragdoll") continue;
            physical.push_back(Attr(b, "name"));
            const tinyxml2::XMLElement* size = b->FirstChildElement("size");
            ASSERT_NE(size, nullptr);
            double x = 0, y = 0, z = 0;
            QueryDoubleAttribute(*size, "x", &x);
            QueryDoubleAttribute(*size, "y", &y);
            QueryDoubleAttribute(*size, "z", &z);
            // The smallest of the three sides is tested, so one thin side is enough to fail the
            // body.
            EXPECT_GT(std::min({x, y, z}), 0.1) << Attr(b, "name");
            EXPECT_NE(b->FirstChildElement("position"), nullptr);
            std::string geometry = Attr(b, "geometry");
            EXPECT_TRUE(geometry == "box" || geometry == "sphere") << geometry;
        }
        ASSERT_GE(physical.size(), 10u);
        // The order of the bodies counts as well: the hips must be the first physical body in the
        // file.
        EXPECT_EQ(physical[0], "Hips");
        // The file has two top-level elements side by side, bones and joints, so the joints are
        // looked up from the document and not below the first element.
        const tinyxml2::XMLElement* joints = doc.FirstChildElement("joints");
        ASSERT_NE(joints, nullptr);
        std::set<std::string> joined;
        for (const tinyxml2::XMLElement* j = joints->FirstChildElement("joint"); j;
             j = j->NextSiblingElement()) {
            for (const char* body : {"bodyA", "bodyB"}) {
                // Both ends of a joint must be physical bodies; a frame that is listed with
                // another type has no body to hold on to.
                EXPECT_NE(std::find(physical.begin(), physical.end(), Attr(j, body)),
                          physical.end());
                joined.insert(Attr(j, body));
            }
            double lower = 0, upper = 0;
            QueryDoubleAttribute(*j, "lowerLimit", &lower);
            QueryDoubleAttribute(*j, "upperLimit", &upper);
            EXPECT_LT(lower, upper);
            EXPECT_NE(j->FirstChildElement("position"), nullptr);
        }
        // The names in the set were each checked against the bodies, so equal counts mean no body
        // is without a joint. With 11 bodies and 10 names here, one would fall away from the
        // figure.
        EXPECT_EQ(joined.size(), physical.size()) << "every body is joined to the figure";
    }
}

TEST_F(ContentGenerator, SoundsAttachmentsAndPlaylistsResolve) {
    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        {
            XmlFile doc;
            const tinyxml2::XMLElement* sounds = Load(doc, Character(name) / "XML/Sounds.xml");
            ASSERT_NE(sounds, nullptr);
            std::set<std::string> seen;
            for (const tinyxml2::XMLElement* s = sounds->FirstChildElement("sound"); s;
                 s = s->NextSiblingElement()) {
                seen.insert(Attr(s, "name"));
                EXPECT_TRUE(fs::exists(Character(name) / "Sounds" / Attr(s, "filename")));
            }
            // Compared as a whole set, so a missing name fails and so does one beyond these four.
            EXPECT_EQ(seen, (std::set<std::string>{"intro", "outro", "hit", "hitGround"}));
        }
        {
            XmlFile doc;
            const tinyxml2::XMLElement* root = Load(doc, Character(name) / "XML/Attachments.xml");
            ASSERT_NE(root, nullptr);
            const tinyxml2::XMLElement* object = root->FirstChildElement("object");
            ASSERT_NE(object, nullptr);
            Assimp::Importer importer;
            EXPECT_NE(
                importer.ReadFile((Character(name) / "Attachments" / Attr(object, "mesh")).string(),
                                  aiProcess_ConvertToLeftHanded),
                nullptr);
            // A second importer keeps this scene apart from the attachment's; an importer frees
            // its earlier scene when it reads another file.
            Assimp::Importer model;
            const aiScene* scene = model.ReadFile(
                (Character(name) / "Model" / (std::string(name) + ".x")).string(), 0);
            ASSERT_NE(scene, nullptr);
            // The attachment hangs on a bone by name, so that name must be a frame of this
            // character's model.
            EXPECT_NE(scene->mRootNode->FindNode(Attr(object, "bone").c_str()), nullptr);
        }
        {
            std::set<std::string> segments;
            XmlFile anim;
            for (const tinyxml2::XMLElement* s = Load(anim, Character(name) / "XML/Animation.xml")
                                                     ->FirstChildElement("segment");
                 s; s = s->NextSiblingElement("segment")) {
                segments.insert(ChildText(s, "segment_name"));
            }
            XmlFile doc;
            const tinyxml2::XMLElement* root = Load(doc, Character(name) / "XML/Playlists.xml");
            ASSERT_NE(root, nullptr);
            // Elements name the character's own segments, or the emos of its default emo
            // pack by their models (the game may have saved the playlists in another order).
            std::set<std::string> emos;
            XmlFile emoDoc;
            const std::string emoPack = std::string(name) + " Emos.zcp";
            {
                const std::string out = ::testing::TempDir() + "emos-" + name + "/";
                fs::create_directories(out);
                // Extracts just the animation list. The -o switch overwrites without asking: a
                // file left by an aborted run would otherwise make unzip wait for an answer.
                ChildProcess unzip(
                    {"/usr/bin/unzip", "-qq", "-o", "-P", BuildSettings::kArchivePassword,
                     (Character(name) / "Clusters" / emoPack).string(), "Animation.xml", "-d", out},
                    {});
                ASSERT_EQ(unzip.Wait(60000), 0);
                for (const tinyxml2::XMLElement* a =
                         Load(emoDoc, out + "Animation.xml")->FirstChildElement("animation");
                     a; a = a->NextSiblingElement())
                    emos.insert(Attr(a, "model"));
                // The model names are copied into the set and the document is parsed in memory, so
                // the extracted file is no longer needed.
                fs::remove_all(out);
            }
            int count = 0, playlists = 0;
            for (const tinyxml2::XMLElement* list = root->FirstChildElement("playlist"); list;
                 list = list->NextSiblingElement("playlist"), ++playlists) {
                EXPECT_FALSE(Attr(list, "name").empty());
                for (const tinyxml2::XMLElement* e = list->FirstChildElement("element"); e;
                     e = e->NextSiblingElement()) {
                    // The clusterName attribute decides where a name is looked up: with it the
                    // element is an emo of the default pack, without it a segment of the character
                    // itself.
                    const bool fromPack = !Attr(e, "clusterName").empty();
                    if (fromPack) {
                        EXPECT_EQ(Attr(e, "clusterName"), emoPack);
                    }
                    EXPECT_TRUE((fromPack ? emos : segments).count(Attr(e, "name")))
                        << Attr(e, "name");
                    ++count;
                }
            }
            EXPECT_EQ(playlists, 3);
            // Makes sure that elements were really looked up; three empty playlists would
            // otherwise pass.
            EXPECT_GT(count, 0);
        }
    }
}

// The default packs open with an independent tool given the build's password, and hold
// what the catalogue looks for: the default marker, skins named by "Skin.xml" with the own
// look first, collider sets whose pictures, regions and sounds resolve, and emos whose
// animation models, sound and attachment are in the pack.
TEST_F(ContentGenerator, DefaultPacksOpenWithThePasswordAndHoldSkinsCollidersAndEmos) {
    // Checked first, so that a machine without the tool fails with a clear message and not with an
    // obscure exit code for the first pack.
    ASSERT_EQ(access("/usr/bin/unzip", X_OK), 0) << "unzip missing: run tools/install-deps.sh";
    // The process id keeps runs at the same time apart and makes the folder new, so unzip below
    // meets no old files and needs no overwrite switch.
    const std::string scratch = ::testing::TempDir() + "packs-" + std::to_string(getpid()) + "/";
    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        int gear = 0, colliderSets = 0, emoPacks = 0;
        for (const auto& entry : fs::directory_iterator(Character(name) / "Clusters")) {
            SCOPED_TRACE(entry.path().filename().string());
            const std::string out = scratch + name + "/" + entry.path().stem().string() + "/";
            fs::create_directories(out);
            ChildProcess unzip({"/usr/bin/unzip", "-qq", "-P", BuildSettings::kArchivePassword,
                                entry.path().string(), "-d", out},
                               {});
            ASSERT_EQ(unzip.Wait(60000), 0);
            EXPECT_TRUE(fs::exists(out + "info"));
            EXPECT_TRUE(fs::exists(out + "default.txt"));
            // What a pack is follows from the XML file it holds, not from its name. The three
            // tests stand side by side and each raises its own counter; the totals are checked
            // once all packs of the character are read.
            if (fs::exists(out + "Skin.xml")) {
                ++gear;
                XmlFile doc;
                std::vector<std::string> files;
                for (const tinyxml2::XMLElement* skin =
                         Load(doc, out + "Skin.xml")->FirstChildElement("skin");
                     skin; skin = skin->NextSiblingElement()) {
                    files.push_back(Attr(skin, "fileName"));
                    EXPECT_FALSE(Attr(skin, "name").empty());
                    // The name is what is shown for the skin, so it must not be a file name with
                    // its ending.
                    EXPECT_EQ(Attr(skin, "name").find('.'), std::string::npos);
                    EXPECT_TRUE(fs::exists(out + "Skins/" + files.back())) << files.back();
                }
                // A fatal check, as the first entry is used right below.
                ASSERT_GE(files.size(), 4u);
                // The first skin must be byte for byte the picture beside the model, so choosing
                // it brings back the original look.
                EXPECT_EQ(ReadFileText(out + "Skins/" + files[0]),
                          ReadFileText(Character(name) / "Model" / (std::string(name) + ".png")));
            }
            if (fs::exists(out + "Cluster.xml")) {
                ++colliderSets;
                std::vector<ClusterSpec> clusters;
                // Passes 640 and 512 as the centre that centred clusters are placed from; a
                // centred x of -100 becomes 540.
                ASSERT_TRUE(ReadClusterFile(out, "Cluster.xml", 640, 512, &clusters));
                ASSERT_GE(clusters.size(), 2u);
                for (const ClusterSpec& cluster : clusters) {
                    // The picture is a counted object that this test owns, so it is released by
                    // hand once its size and pixels have been used.
                    GdkPixbuf* picture =
                        gdk_pixbuf_new_from_file(cluster.picturePath.c_str(), nullptr);
                    ASSERT_NE(picture, nullptr) << cluster.picturePath;
                    const int w = gdk_pixbuf_get_width(picture), h = gdk_pixbuf_get_height(picture);
                    // Positions are the picture's left edge. With the centre at 640 the full width
                    // is 1280, and the picture must lie within it.
                    EXPECT_GE(cluster.x, 0);
                    EXPECT_LE(cluster.x + w, 1280);
                    // The regions follow the drawn shapes: nearly all of them lies on the
                    // picture, and they take in most of it (not leaves, sparkles, brackets).
                    const RegionFit fit = FitOf(picture, cluster.regions);
                    // The measured shares are printed on success as well, so the log shows how
                    // close a picture is to the limits below.
                    std::cout << cluster.picturePath << ": regions " << fit.onDrawing * 100
                              << " % on the drawing, covering " << fit.covered * 100 << " %\n";
                    EXPECT_GE(fit.onDrawing, 0.97) << cluster.picturePath;
                    EXPECT_GE(fit.covered, 0.7) << cluster.picturePath;
                    for (const ObstacleRegion& region : cluster.regions) {  // inside the picture
                        // Region positions are offsets from the picture's centre, so both sides
                        // are doubled to avoid halves: an offset of 20 with a width of 60 needs 40
                        // + 60 = 100 pixels. The extra pixel allows for rounding.
                        EXPECT_LE(std::abs(region.x) * 2 + region.width, w + 1.0f);
                        // A cylinder keeps its diameter in width and has a height of 0, so for
                        // that kind the width is taken as the vertical extent too.
                        EXPECT_LE(std::abs(region.y) * 2 +
                                      std::max(region.height, region.kind ? region.width : 0.0f),
                                  h + 1.0f);
                    }
                    g_object_unref(picture);
                    ASSERT_FALSE(cluster.soundPaths.empty());
                    for (const std::string& sound : cluster.soundPaths) {
                        platform::WaveSound wave;
                        EXPECT_TRUE(platform::ReadWaveFile(sound, &wave)) << sound;
                    }
                }
            }
            if (fs::exists(out + "Animation.xml")) {
                ++emoPacks;
                XmlFile doc;
                int animations = 0, sounds = 0, attachments = 0;
                for (const tinyxml2::XMLElement* a =
                         Load(doc, out + "Animation.xml")->FirstChildElement();
                     a; a = a->NextSiblingElement()) {
                    ++animations;
                    Assimp::Importer importer;
                    // The paths in the list are relative to the pack, so they resolve against the
                    // folder it was unpacked into. One animation a model is required, which leaves
                    // no doubt about which to play.
                    const aiScene* scene = importer.ReadFile(out + Attr(a, "model"), 0);
                    ASSERT_NE(scene, nullptr) << Attr(a, "model");
                    EXPECT_EQ(scene->mNumAnimations, 1u);
                    if (!Attr(a, "sound").empty()) {
                        ++sounds;
                        platform::WaveSound wave;
                        EXPECT_TRUE(platform::ReadWaveFile(out + Attr(a, "sound"), &wave));
                    }
                    for (const tinyxml2::XMLElement* at = a->FirstChildElement("attachment"); at;
                         at = at->NextSiblingElement("attachment")) {
                        ++attachments;
                        EXPECT_TRUE(fs::exists(out + Attr(at, "model")));
                        // Without a hide time it stays until the next segment starts.
                        if (!Attr(at, "hideTime").empty()) {
                            EXPECT_LT(std::stod(Attr(at, "showTime")),
                                      std::stod(Attr(at, "hideTime")));
                        }
                    }
                }
                // Sounds and attachments are optional for a single emo, but the pack as a whole
                // must show both at least once.
                EXPECT_GE(animations, 2);
                EXPECT_GE(sounds, 1);
                EXPECT_GE(attachments, 1);
            }
        }
        // Exactly one skin pack and one emo pack a character, and at least two collider sets to
        // choose between.
        EXPECT_EQ(gear, 1);
        EXPECT_GE(colliderSets, 2);
        EXPECT_EQ(emoPacks, 1);
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
}

TEST_F(ContentGenerator, InterfaceScreensNameExistingPicturesAndKnownActions) {
    // The action words an element may carry; a word outside this list fails, which catches
    // spelling slips in the screens.
    const std::set<std::string> keywords = {"close",
                                            "minimizeUi",
                                            "maximizeAll",
                                            "minimizeAll",
                                            "collisionObjectsOn",
                                            "collisionObjectsOff",
                                            "collisionObjectsToggle",
                                            "gotoWeb",
                                            "getMoreClusters",
                                            "antigravity",
                                            "gravity",
                                            "sound",
                                            "toggleGravity",
                                            "toggleMute",
                                            "clusters",
                                            "colliders",
                                            "installClusterPack",
                                            "characterlist",
                                            "character",
                                            "resetCharacter",
                                            "showAmalgamizer"};
    // Multisets keep repeated entries, so an action used twice on one screen can still be seen
    // after the loop; a set would hide it.
    std::map<std::string, std::multiset<std::string>> actions;
    std::map<std::string, std::multiset<std::string>> types;
    for (const char* screen : {"Intro.xml", "Select.xml", "Main.xml"}) {
        SCOPED_TRACE(screen);
        XmlFile doc;
        const tinyxml2::XMLElement* window = Load(doc, Ui() / screen);
        ASSERT_NE(window, nullptr);
        ASSERT_STREQ(window->Value(), "window");
        EXPECT_TRUE(fs::exists(Ui() / Attr(window, "image")));
        for (const tinyxml2::XMLElement* e = window->FirstChildElement("element"); e;
             e = e->NextSiblingElement()) {
            std::string type = Attr(e, "type");
            types[screen].insert(type);
            for (const char* picture : {"image", "imageDown", "scroll"}) {
                // Pictures are optional, but one that is named has to exist beside the screen
                // file.
                if (e->Attribute(picture)) {
                    EXPECT_TRUE(fs::exists(Ui() / Attr(e, picture))) << Attr(e, picture);
                }
            }
            // A tabbed list describes all its tabs in parallel lists split by "|": pictures,
            // rectangles of four comma-separated numbers, and keys. They belong together by
            // position, so their lengths must agree.
            if (type == "tabbedlist") {
                auto images = Split(Attr(e, "images"), '|'), tabs = Split(Attr(e, "tabs"), '|'),
                     keys = Split(Attr(e, "action"), '|');
                ASSERT_EQ(images.size(), tabs.size());
                ASSERT_EQ(images.size(), keys.size());
                for (const auto& i : images) EXPECT_TRUE(fs::exists(Ui() / i)) << i;
                for (const auto& t : tabs) EXPECT_EQ(Split(t, ',').size(), 4u) << t;
                for (const auto& k : keys) actions[screen].insert(k);
                // The joined action text of a tabbed list is not a keyword itself, so the element
                // must not reach the keyword check below; its separate keys are already recorded.
                continue;
            }
            std::string action = Attr(e, "action");
            EXPECT_TRUE(keywords.count(action)) << action;
            actions[screen].insert(action);
        }
    }
    for (const auto& [screen, list] : actions) {
        // An action may occur on several screens but once on each; the count is taken within one
        // screen's list.
        for (const auto& a : list) EXPECT_EQ(list.count(a), 1u) << screen << " repeats " << a;
    }
    // The selection screen must have exactly these two actions, so an additional element with an
    // action fails here as well.
    EXPECT_EQ(actions["Select.xml"], (std::multiset<std::string>{"characterlist", "character"}));
    for (const char* a :
         {"close", "minimizeUi", "toggleGravity", "toggleMute", "resetCharacter", "showAmalgamizer",
          "installClusterPack", "gotoWeb", "getMoreClusters", "sound", "gravity", "antigravity",
          "collisionObjectsToggle", "clusters", "colliders"}) {
        EXPECT_TRUE(actions["Main.xml"].count(a)) << a;
    }
    // Counts are exact here: three sliders and one toggle button.
    EXPECT_EQ(types["Main.xml"].count("slider"), 3u);
    EXPECT_EQ(types["Main.xml"].count("togglebutton"), 1u);

    XmlFile doc;
    const tinyxml2::XMLElement* collision = Load(doc, Ui() / "MainCollision.xml");
    ASSERT_NE(collision, nullptr);
    EXPECT_STREQ(collision->Value(), "collision");
    int regions = 0;
    for (const tinyxml2::XMLElement* r = collision->FirstChildElement("region"); r;
         r = r->NextSiblingElement()) {
        std::string type = Attr(r, "type");
        EXPECT_TRUE(type == "box" || type == "cylinder") << type;
        ++regions;
    }
    EXPECT_GT(regions, 0);
}

TEST_F(ContentGenerator, PicturesDecodeWithAlpha) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Ui())) {
        // The folder holds the screens' XML files too, which are not pictures.
        if (entry.path().extension() != ".png") continue;
        GError* error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(entry.path().c_str(), &error);
        ASSERT_NE(pixbuf, nullptr) << entry.path() << (error ? error->message : "");
        EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf)) << entry.path();
        EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
        EXPECT_GT(gdk_pixbuf_get_width(pixbuf), 0);
        g_object_unref(pixbuf);
        ++count;
    }
    // An empty folder would pass the loop without a single check, so a minimum number of pictures
    // is required.
    EXPECT_GT(count, 20);
}

TEST_F(ContentGenerator, SoundsArePcmWavesThatDoNotClip) {
    std::vector<fs::path> waves;
    // The built-in sounds are listed by name, so a missing one fails when it is opened; the
    // characters' sounds are taken as found in their folders.
    for (const char* builtIn : {"Hit_Floor_01.wav", "Hit_Sides_01.wav", "Hit_Gui_01.wav",
                                "Colliders_On.wav", "mouseover.wav", "Zelmo_Works_Logo.wav"}) {
        waves.push_back(Out() / "Sound" / builtIn);
    }
    for (const char* name : kCharacters) {
        for (const auto& entry : fs::directory_iterator(Character(name) / "Sounds"))
            waves.push_back(entry.path());
    }
    for (const fs::path& path : waves) {
        SCOPED_TRACE(path.string());
        // libsndfile expects the format field to be zero when a file is opened for reading, hence
        // the empty braces.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        EXPECT_EQ(info.samplerate, 44100);
        // Compared as a whole value, container and sample type together: a float or 24-bit WAV
        // fails.
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // A frame holds one sample for each channel, so the buffer needs frames times channels;
        // sf_read_short counts single samples in the same way.
        std::vector<short> samples(static_cast<std::size_t>(info.frames * info.channels));
        EXPECT_EQ(sf_read_short(file, samples.data(), static_cast<sf_count_t>(samples.size())),
                  static_cast<sf_count_t>(samples.size()));
        sf_close(file);
        int peak = 0;
        // The sample is widened to int before its sign is dropped, as -32768 has no positive
        // counterpart in 16 bits.
        for (short s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        // Full scale is 32767, so a peak below 32000 leaves some headroom, and one above 3000
        // rules out a silent or barely audible file.
        EXPECT_LT(peak, 32000) << "clips";
        EXPECT_GT(peak, 3000) << "too quiet";
        // Five seconds at 44100 frames a second are 220500 frames.
        EXPECT_LT(info.frames, 44100 * 5) << "too long";
        platform::WaveSound sound;
        std::string error;
        // The file is read again with the game's own reader, which must agree with libsndfile on
        // the number of frames.
        EXPECT_TRUE(platform::ReadWaveFile(path.string(), &sound, &error)) << error;
        EXPECT_EQ(sound.Frames(), static_cast<std::size_t>(info.frames));
    }
}

TEST_F(ContentGenerator, CubeMapIsUncompressedWithSixFaces) {
    std::string dds = ReadFileText(Out() / "Resources/LobbyCube.dds");
    // The header takes 128 bytes, so this has to hold before fields are read at fixed offsets.
    ASSERT_GE(dds.size(), 128u);
    // Reads a little-endian number by starting at the highest byte: 00 01 00 00 gives 256. The
    // cast to unsigned char is needed because a negative char would fill the upper bits with ones.
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(dds[at + i]);
        return v;
    };
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    std::uint32_t height = u32(12), width = u32(16);
    EXPECT_EQ(width, height);
    EXPECT_EQ(u32(88), 32u);                 // bits per pixel
    EXPECT_EQ(u32(92), 0x00FF0000u);         // red mask
    EXPECT_EQ(u32(104), 0xFF000000u);        // alpha mask
    EXPECT_EQ(u32(112) & 0xFE00u, 0xFE00u);  // cube map with all six faces
    // Header plus six faces of four bytes a pixel and nothing more, so there is no room for
    // smaller mip levels. A side of 64 would give 128 + 98304 = 98432 bytes.
    EXPECT_EQ(dds.size(), 128u + 6u * width * height * 4u);

    platform::DdsImage image;
    std::string error;
    // The header is right by now; this makes sure that the game's own DDS reader comes to the same
    // result.
    ASSERT_TRUE(platform::ReadDdsFile((Out() / "Resources/LobbyCube.dds").string(), &image, &error))
        << error;
    EXPECT_TRUE(image.isCubeMap);
    EXPECT_EQ(image.faces.size(), 6u);
}

// Frames and containers as the loader describes them, nothing more.
class PlainAllocator : public platform::FrameAllocator {
  public:
    platform::Frame* CreateFrame(const std::string& name) override {
        auto* frame = new platform::Frame;
        frame->name = name;
        return frame;
    }
    platform::MeshContainerBase* CreateMeshContainer(platform::MeshDescription d) override {
        auto* container = new platform::MeshContainerBase;
        container->name = d.name;
        container->mesh = d.mesh;
        container->skinInfo = d.skinInfo;
        return container;
    }
    // Pairs with the plain new above: a tree made through this allocator has to be given back
    // through it.
    void DestroyFrame(platform::Frame* frame) override { delete frame; }
    void DestroyMeshContainer(platform::MeshContainerBase* c) override { delete c; }
};

// Runs the game's own readers over the generated files. The other tests look at the XML and the
// model with general libraries, so a file could pass those and still be refused here.
TEST_F(ContentGenerator, GameReadersAcceptTheFiles) {
    for (const char* screen : {"Intro.xml", "Select.xml", "Main.xml"}) {
        auto window = ReadInterfaceFile((Ui() / screen).string());
        ASSERT_TRUE(window.has_value()) << screen;
        for (const ElementSpec& e : window->elements) {
            if (e.type == ElementType::TabbedList) {
                // Fatal, because the two tabs are used by index next; their order counts, clusters
                // before colliders.
                ASSERT_EQ(e.tabs.size(), 2u);
                EXPECT_EQ(e.tabs[0].key, "clusters");
                EXPECT_EQ(e.tabs[1].key, "colliders");
                // The product is positive for a tab with a real area, so a tab without width or
                // height fails.
                for (const TabSpec& t : e.tabs) EXPECT_GT(t.width * t.height, 0);
            } else {
                // The reader has turned the action word into a number by now, and it must lie
                // between 20000 and 20020, both ends included. Tabbed lists are left out, since
                // their tabs carry keys instead.
                EXPECT_GE(e.action, 20000) << screen;
                EXPECT_LE(e.action, 20020) << screen;
            }
            if (e.type == ElementType::Slider) {
                EXPECT_TRUE(e.value.has_value());
            }
        }
    }
    // The exact number of regions, so one that the reader drops is noticed even though the XML
    // itself is well formed.
    EXPECT_EQ(ReadCollisionFile((Ui() / "MainCollision.xml").string()).size(), 6u);

    for (const char* name : kCharacters) {
        SCOPED_TRACE(name);
        PlainAllocator allocator;
        platform::Frame* root = nullptr;
        std::vector<platform::AnimationSet> sets;
        std::string error;
        // The loader hands back raw frames through root and the animation sets by value; the
        // frames are made by the allocator given here.
        ASSERT_TRUE(platform::LoadHierarchyFromX(
            (Character(name) / "Model" / (std::string(name) + ".x")).string(), allocator, &root,
            &sets, &error))
            << error;
        platform::Frame* hips = platform::FindFrame(root, "Hips");
        ASSERT_NE(hips, nullptr);
        EXPECT_NE(platform::FindFrame(root, "Head"), nullptr);
        // Fatal, as the first set is used right below.
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_GE(sets[0].channels.size(), 15u);
        // Ticks divided by ticks a second give seconds: at 4800 ticks a second, 100800 ticks are
        // 21 seconds, just over the limit.
        EXPECT_GT(sets[0].durationTicks / sets[0].ticksPerSecond, 20.0);
        // Comes last because the frames found above point into this tree, and takes the same
        // allocator that made it.
        platform::DestroyHierarchy(root, allocator);
    }
}

}  // namespace
