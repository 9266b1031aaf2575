// The ragdoll description: reading "Ragdoll.xml", writing it, and generating one from the
// frame tree when a character has none.
#include <algorithm>
#include <cmath>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr int kPhysicalDepthLimit = 6;
// Sizes and places beyond these are not a character's: the file is broken or hostile.
constexpr float kMaxBoneExtent = 10000.0f;
constexpr float kMaxBonePlace = 100000.0f;
constexpr float kMaxBoneMass = 1000000.0f;

MeshFrame* AsMeshFrame(platform::Frame* frame) { return static_cast<MeshFrame*>(frame); }

// Present: the text converted (0 when it is no number). Absent: the field keeps its value.
bool QueryPresentNumber(const tinyxml2::XMLElement& element, const char* name, double* value) {
    if (element.Attribute(name) == nullptr) return false;
    // An attribute that is present but no number replaces the default with 0: a mass of "abc"
    // becomes 0, which BoneFault then refuses.
    QueryDoubleAttribute(element, name, value);
    return true;
}

void ReadNumber(const tinyxml2::XMLElement* element, const char* name, float* field) {
    double value = 0.0;
    if (element && QueryPresentNumber(*element, name, &value)) *field = static_cast<float>(value);
}

// Each axis falls back by itself: a size element with only x = 2, read over the default, gives (2,
// 1, 1). A missing element changes nothing.
void ReadVector(const tinyxml2::XMLElement* element, platform::Vector3* field) {
    ReadNumber(element, "x", &field->x);
    ReadNumber(element, "y", &field->y);
    ReadNumber(element, "z", &field->z);
}

bool IsExact(const char* text, const char* expected) {
    return text != nullptr && std::string(text) == expected;
}

bool Finite(const platform::Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool WithinExtent(float value) {
    return std::isfinite(value) && value > 0.0f && value <= kMaxBoneExtent;
}

// Why a physical bone cannot be simulated, or null when it can.
const char* BoneFault(const PhysBone& bone) {
    // The axes tested depend on the shape: x for a sphere, x and y for a cylinder, all three for a
    // box.
    if (!WithinExtent(bone.size.x)) return "size";
    if (bone.shape != kBoneSphere && !WithinExtent(bone.size.y)) return "size";
    if (bone.shape == kBoneBox && !WithinExtent(bone.size.z)) return "size";
    if (!(std::isfinite(bone.mass) && bone.mass > 0.0f && bone.mass <= kMaxBoneMass)) return "mass";
    if (!Finite(bone.position) || std::fabs(bone.position.x) > kMaxBonePlace ||
        std::fabs(bone.position.y) > kMaxBonePlace || std::fabs(bone.position.z) > kMaxBonePlace)
        return "position";
    if (!std::isfinite(bone.zRotation)) return "zrotation";
    return nullptr;
}

tinyxml2::XMLElement* AddVector(XmlWriter& document, tinyxml2::XMLElement* parent, const char* name,
                                const platform::Vector3& v) {
    tinyxml2::XMLElement* element = document.Add(parent, name);
    element->SetAttribute("x", FloatToString(v.x).c_str());
    element->SetAttribute("y", FloatToString(v.y).c_str());
    element->SetAttribute("z", FloatToString(v.z).c_str());
    return element;
}

int Depth(const MeshFrame* frame) {
    int depth = 0;
    for (const MeshFrame* f = frame->parent; f; f = f->parent) ++depth;
    return depth;
}

// Counts from `first` to the end of the sibling chain, so it needs the group's first frame; from a
// later one, the frames before it would be missed.
int NamedInGroup(const MeshFrame* first) {
    int count = 0;
    for (const platform::Frame* f = first; f; f = f->sibling) count += f->name.empty() ? 0 : 1;
    return count;
}

bool HasNamedDescendant(const MeshFrame* frame) {
    for (const platform::Frame* child = frame->firstChild; child; child = child->sibling) {
        if (!child->name.empty() || HasNamedDescendant(static_cast<const MeshFrame*>(child)))
            return true;
    }
    return false;
}

// Some sibling group below the frame holds more than one named frame.
bool HasCrowdedGroupBelow(const MeshFrame* frame) {
    const auto* first = static_cast<const MeshFrame*>(frame->firstChild);
    if (!first) return false;
    if (NamedInGroup(first) > 1) return true;
    for (const platform::Frame* child = first; child; child = child->sibling) {
        if (HasCrowdedGroupBelow(static_cast<const MeshFrame*>(child))) return true;
    }
    return false;
}

// Generations from the frame to its deepest descendant (0 without children).
int GenerationsBelow(const MeshFrame* frame) {
    int deepest = 0;
    for (const platform::Frame* child = frame->firstChild; child; child = child->sibling) {
        const int below = 1 + GenerationsBelow(static_cast<const MeshFrame*>(child));
        if (below > deepest) deepest = below;
    }
    return deepest;
}

// Covers the frame, its later siblings and everything below them; null is fine. The child lists
// must be emptied because BuildBoneTree appends to them, and a second run would list a child
// twice.
void ClearMarks(MeshFrame* frame) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        frame->physical = 0;
        frame->physicsBoneIndex = 0;
        frame->physicalParent = nullptr;
        frame->physicalChildren.clear();
        ClearMarks(AsMeshFrame(frame->firstChild));
    }
}

}  // namespace

// The first match wins. Helpers are not in this list, so a joint that names one gets -1 and is
// dropped by the reader.
int FindBoneByName(const std::vector<PhysBone>& bones, const std::string& name) {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].frame && bones[i].frame->name == name) return static_cast<int>(i);
    }
    return -1;
}

// Reads the bones first, since joints name them and are stored as indices into physBones. An entry
// that can't be used is skipped and the rest is still read. The links between physical parents and
// children are cleared here but not set again; BuildBoneTree makes those.
void Ragdoll::ReadRagdollXml(MeshFrame* root, const std::string& path) {
    // Marks left by an earlier description of the same model go too.
    ClearMarks(root);
    // Emptied before the load, so a file that can't be read leaves no bones rather than the old
    // ones.
    physBones.clear();
    nonPhysBones.clear();
    joints.clear();

    XmlFile document;
    if (!document.Load(path)) {
        LogText("Can't read ragdoll file " + path + ": " + document.Error());
        return;
    }
    // The bones are in the first top-level element, whatever its name; the joints are in another
    // one beside it, found by name.
    const tinyxml2::XMLElement* container = document.FirstChildElement();
    const tinyxml2::XMLElement* first = container ? container->FirstChildElement("bone") : nullptr;
    for (const tinyxml2::XMLElement* element = first; element;
         element = element->NextSiblingElement()) {
        const char* name = element->Attribute("name");
        if (name == nullptr || *name == '\0') continue;
        MeshFrame* frame = AsMeshFrame(platform::FindFrame(root, name));
        if (!frame) {
            LogText(std::string("Ragdoll bone without frame: ") + name);
            continue;
        }
        // Another type, or none, makes a helper that follows the animation.
        if (!IsExact(element->Attribute("type"), "ragdoll")) {
            NonPhysBone bone(frame);
            ReadNumber(element, "dampValue", &bone.smoothing);
            nonPhysBones.push_back(bone);
            continue;
        }
        // The mark set below doubles as the record of frames already taken. It is set after the
        // fault test, so a refused bone leaves its frame free for a later entry of the same name.
        if (frame->physical) {
            LogText(std::string("Ragdoll bone named twice: ") + name);
            continue;
        }
        PhysBone bone(frame);
        const char* geometry = element->Attribute("geometry");
        if (IsExact(geometry, "sphere")) bone.shape = kBoneSphere;
        if (IsExact(geometry, "cylinder")) bone.shape = kBoneCylinder;
        ReadNumber(element, "dampValue", &bone.smoothing);
        float degrees = 0.0f;
        ReadNumber(element, "zrotation", &degrees);
        bone.zRotation = degrees * kDegreesToRadians;
        ReadNumber(element, "mass", &bone.mass);
        ReadVector(element->FirstChildElement("position"), &bone.position);
        ReadVector(element->FirstChildElement("size"), &bone.size);
        if (const char* fault = BoneFault(bone)) {
            LogText(std::string("Ragdoll bone ") + name + " skipped: bad " + fault);
            continue;
        }
        frame->physical = 1;
        // The size before the push is the index the bone is about to get. Skipped entries take no
        // number, so the frame's index and the bone's place in physBones agree.
        frame->physicsBoneIndex = static_cast<std::int32_t>(physBones.size());
        physBones.push_back(bone);
    }

    const tinyxml2::XMLElement* jointList = document.FirstChildElement("joints");
    first = jointList ? jointList->FirstChildElement("joint") : nullptr;
    for (const tinyxml2::XMLElement* element = first; element;
         element = element->NextSiblingElement()) {
        const char* nameA = element->Attribute("bodyA");
        const char* nameB = element->Attribute("bodyB");
        if (!nameA || !nameB || !*nameA || !*nameB) continue;
        JointRecord joint;
        // A bone refused above is unknown here, so its joints are dropped with it.
        joint.bodyA = FindBoneByName(physBones, nameA);
        joint.bodyB = FindBoneByName(physBones, nameB);
        if (joint.bodyA < 0 || joint.bodyB < 0) {
            LogText(std::string("Ragdoll joint between unknown bones: ") + nameA + " " + nameB);
            continue;
        }
        if (joint.bodyA == joint.bodyB) {
            LogText(std::string("Ragdoll joint of a bone with itself: ") + nameA);
            continue;
        }
        ReadVector(element->FirstChildElement("position"), &joint.position);
        // The file holds degrees, the record radians. The defaults are radians already, so only a
        // value that is present is converted: 45 becomes 0.785398, the same as the default upper
        // limit.
        for (auto [attribute, field] : {std::pair{"lowerLimit", &joint.lowerLimit},
                                        std::pair{"upperLimit", &joint.upperLimit},
                                        std::pair{"twistLimit", &joint.twistLimit}}) {
            double value = 0.0;
            if (QueryPresentNumber(*element, attribute, &value))
                *field = static_cast<float>(value) * kDegreesToRadians;
        }
        if (!Finite(joint.position) || !std::isfinite(joint.lowerLimit) ||
            !std::isfinite(joint.upperLimit) || !std::isfinite(joint.twistLimit)) {
            LogText(std::string("Ragdoll joint skipped: bad number: ") + nameA + " " + nameB);
            continue;
        }
        joint.type = IsExact(element->Attribute("type"), "hinge") ? 1 : 0;
        // Only the exact text "true" switches a limit on; without the attribute it is off, whereas
        // BuildBones switches both on.
        joint.limitEnabled = IsExact(element->Attribute("enableLimit"), "true");
        joint.twistLimitEnabled = IsExact(element->Attribute("enableTwistLimit"), "true");
        joints.push_back(joint);
    }
}

// Writes what ReadRagdollXml takes: angles in degrees, and joints by bone name instead of index.
// The indices are used unchecked, so they must point into physBones. A bone's offset is not
// stored, and a bone just read back has it at zero.
bool Ragdoll::WriteRagdollXml(const std::string& path) const {
    XmlWriter document;
    tinyxml2::XMLElement* boneList = document.Add("bones");
    // Beside the bone list and after it, not inside: the reader takes the first top-level element
    // for the bones.
    tinyxml2::XMLElement* jointList = document.Add("joints");

    for (const PhysBone& bone : physBones) {
        tinyxml2::XMLElement* element = document.Add(boneList, "bone");
        element->SetAttribute("name", bone.frame->name.c_str());
        element->SetAttribute("type", bone.IsNonPhysical() ? "helper" : "ragdoll");
        element->SetAttribute("geometry", bone.shape == kBoneBox      ? "box"
                                          : bone.shape == kBoneSphere ? "sphere"
                                                                      : "cylinder");
        element->SetAttribute("zrotation",
                              FloatToString(bone.zRotation * kRadiansToDegrees).c_str());
        element->SetAttribute("mass", FloatToString(bone.mass).c_str());
        element->SetAttribute("dampValue", FloatToString(bone.smoothing).c_str());
        AddVector(document, element, "position", bone.position);
        AddVector(document, element, "size", bone.size);
    }
    for (const NonPhysBone& bone : nonPhysBones) {
        tinyxml2::XMLElement* element = document.Add(boneList, "bone");
        element->SetAttribute("name", bone.frame->name.c_str());
        element->SetAttribute("type", bone.IsNonPhysical() ? "helper" : "ragdoll");
        element->SetAttribute("dampValue", FloatToString(bone.smoothing).c_str());
    }
    for (const JointRecord& joint : joints) {
        tinyxml2::XMLElement* element = document.Add(jointList, "joint");
        element->SetAttribute("bodyA", physBones[joint.bodyA].frame->name.c_str());
        element->SetAttribute("bodyB", physBones[joint.bodyB].frame->name.c_str());
        element->SetAttribute("type", joint.type == 1 ? "hinge" : "ball");
        element->SetAttribute("enableLimit", joint.limitEnabled ? "true" : "false");
        element->SetAttribute("enableTwistLimit", joint.twistLimitEnabled ? "true" : "false");
        element->SetAttribute("lowerLimit",
                              FloatToString(joint.lowerLimit * kRadiansToDegrees).c_str());
        element->SetAttribute("upperLimit",
                              FloatToString(joint.upperLimit * kRadiansToDegrees).c_str());
        element->SetAttribute("twistLimit",
                              FloatToString(joint.twistLimit * kRadiansToDegrees).c_str());
        AddVector(document, element, "position", joint.position);
    }

    if (!document.Save(path)) {
        LogText("Can't write ragdoll file " + path);
        return false;
    }
    return true;
}

void Ragdoll::ClearFrameMarks() {
    if (owner && owner->mesh) ClearMarks(owner->mesh->RootFrame());
}

// Goes depth first, so a parent is decided and numbered before anything under it. `group` is the
// first frame of the sibling chain, as NamedInGroup needs. Physical frames and the remaining named
// skin bones are collected in visiting order; unnamed frames are only passed through to their
// children.
void Ragdoll::BuildBoneTree(MeshFrame* frame, MeshFrame* group, std::vector<MeshFrame*>* collected,
                            int* physicalCount) {
    for (; frame; frame = AsMeshFrame(frame->sibling)) {
        if (!frame->name.empty()) {
            // A skin bone with a name below it gets a body if it has a named sibling, if no group
            // below it holds two names, or if it lies deeper than 6. A lone frame at depth 3 with
            // two named children fails all three, while each of those children passes the first.
            const bool skinPhysical = frame->skinBone && HasNamedDescendant(frame) &&
                                      (NamedInGroup(group) > 1 || !HasCrowdedGroupBelow(frame) ||
                                       Depth(frame) > kPhysicalDepthLimit);
            // A direct child of the root with six or more generations under it gets a body even
            // when it is no skin bone.
            const bool trunk = GenerationsBelow(frame) >= kPhysicalDepthLimit && frame->parent &&
                               !frame->parent->parent;
            if (skinPhysical || trunk) {
                frame->physical = 1;
                // BuildBones pushes the physical frames in this same order, so the number is also
                // the index in physBones: a physical frame, a helper and another physical frame
                // give 0, none and 1.
                frame->physicsBoneIndex = (*physicalCount)++;
                // The nearest physical ancestor becomes the parent, past any plain frames between;
                // its mark is already final, as parents are visited first.
                for (MeshFrame* up = frame->parent; up; up = up->parent) {
                    if (!up->physical) continue;
                    frame->physicalParent = up;
                    up->physicalChildren.push_back(frame);
                    break;
                }
                collected->push_back(frame);
            } else if (frame->skinBone) {
                collected->push_back(frame);
            }
            std::string line = (frame->physical ? "+" : "-") + frame->name;
            if (frame->physicalParent) line += "\t" + frame->physicalParent->name;
            LogText(line);
        }
        auto* child = AsMeshFrame(frame->firstChild);
        BuildBoneTree(child, child, collected, physicalCount);
    }
}

// Works from the distances between frames, so their combined matrices must be filled in before the
// call. Shape, size and mass stay at PhysBone's defaults. Without a mesh the root is null, the
// walk collects nothing and the lists stay empty.
void Ragdoll::BuildBones() {
    physBones.clear();
    nonPhysBones.clear();
    joints.clear();
    ClearFrameMarks();
    MeshFrame* root = owner && owner->mesh ? owner->mesh->RootFrame() : nullptr;
    std::vector<MeshFrame*> collected;
    int physicalCount = 0;
    BuildBoneTree(root, root, &collected, &physicalCount);
    if (collected.empty()) {
        LogText("Ragdoll: the model has no frame for a bone");
        return;
    }
    const platform::Vector3 t0 = collected.front()->combined.Translation();
    LogVector("offsetPos", t0.x, t0.y, t0.z);
    for (MeshFrame* frame : collected) {
        if (!frame->physical) {
            nonPhysBones.emplace_back(frame);
            continue;
        }
        const platform::Vector3 d = frame->combined.Translation() - t0;
        // The far end of the limb: the first physical child, else the first child of either kind,
        // else the frame itself, which puts the body on the frame's origin.
        platform::Vector3 e = d;
        if (!frame->physicalChildren.empty()) {
            e = frame->physicalChildren.front()->combined.Translation() - t0;
        } else if (frame->firstChild) {
            e = AsMeshFrame(frame->firstChild)->combined.Translation() - t0;
        }
        PhysBone bone(frame);
        // The body sits halfway along: d = (0, 10, 0) and e = (0, 4, 0) give the position (0, 7,
        // 0) and the offset (0, -3, 0).
        bone.position = (d + e) * 0.5f;
        bone.offset = bone.position - d;
        physBones.push_back(bone);
        if (MeshFrame* parent = frame->physicalParent) {
            JointRecord joint;
            joint.bodyA = frame->physicsBoneIndex;
            joint.bodyB = parent->physicsBoneIndex;
            // The joint sits at the child frame's origin, where the limb turns against its parent,
            // not at the middle of the body. The angles keep their defaults, 45 degrees either way
            // and 22.5 of twist.
            joint.position = d;
            joint.limitEnabled = 1;
            joint.twistLimitEnabled = 1;
            joints.push_back(joint);
            LogVector(frame->name + "\t" + parent->name, d.x, d.y, d.z);
        }
    }
}
