/*
 * Loads a model that hangs on a character's bone and computes the matrices of its frames. The
 * constructor builds the fixed local matrix, loads the frame tree and, if the model has animation
 * sets, connects a controller to the frames' transformations. AdvanceAnimation moves that
 * controller on, and UpdateMatrices then combines the transformations from the root down, so a new
 * pose reaches the combined matrices only with the next UpdateMatrices call. ReadAttachmentsXml
 * separately reads descriptions of such models from XML.
 */
#include "characters/Attachment.h"

#include <cmath>
#include <filesystem>

#include "characters/MeshHierarchy.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/XmlFile.h"
#include "platform/model/XFileLoader.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// Only the four turning cells are written, which relies on a new Matrix4 being the identity. The
// signs suit row vectors, like the local-times-parent products further down.
platform::Matrix4 RotationX(float a) {
    platform::Matrix4 m;
    m.m[1][1] = std::cos(a);
    m.m[1][2] = std::sin(a);
    m.m[2][1] = -std::sin(a);
    m.m[2][2] = std::cos(a);
    return m;
}

platform::Matrix4 RotationZ(float a) {
    platform::Matrix4 m;
    m.m[0][0] = std::cos(a);
    m.m[0][1] = std::sin(a);
    m.m[1][0] = -std::sin(a);
    m.m[1][1] = std::cos(a);
    return m;
}

float FloatAttribute(const tinyxml2::XMLElement* element, const char* name, float fallback) {
    // Starting from the fallback lets a null element return it unchanged, so callers can pass the
    // result of FirstChildElement without a check.
    double value = fallback;
    if (element) QueryDoubleAttribute(*element, name, &value);
    return static_cast<float>(value);
}

platform::Vector3 VectorChild(const tinyxml2::XMLElement& element, const char* name) {
    const tinyxml2::XMLElement* child = element.FirstChildElement(name);
    return {FloatAttribute(child, "x", 0.0f), FloatAttribute(child, "y", 0.0f),
            FloatAttribute(child, "z", 0.0f)};
}

}  // namespace

platform::Matrix4 AttachmentLocalMatrix(const platform::Vector3& position,
                                        const platform::Vector3& rotation, float scale) {
    const platform::Matrix4 yawPitchRoll =
        RotationZ(rotation.z) * RotationX(rotation.x) * platform::Matrix4::RotationY(rotation.y);
    // The translation comes first, so the offset is itself rotated and scaled: position (1, 0, 0)
    // with scale 2 and no rotation puts the model's origin at (2, 0, 0).
    return platform::Matrix4::Translation(position.x, position.y, position.z) * yawPitchRoll *
           platform::Matrix4::Scaling(scale, scale, scale);
}

std::vector<AttachmentDescription> ReadAttachmentsXml(const std::string& path) {
    std::vector<AttachmentDescription> result;
    XmlFile document;
    if (!document.Load(path) || !document.RootElement()) return result;
    for (const tinyxml2::XMLElement* element = document.RootElement()->FirstChildElement("object");
         element; element = element->NextSiblingElement()) {
        AttachmentDescription description;
        if (const char* text = element->Attribute("name")) description.name = text;
        if (const char* text = element->Attribute("mesh")) description.mesh = text;
        if (const char* text = element->Attribute("bone")) description.bone = text;
        description.position = VectorChild(*element, "position");
        // AttachmentLocalMatrix takes radians: 90 in the file becomes about 1.5708.
        description.rotation = VectorChild(*element, "rotation") * kDegreesToRadians;
        description.scale = FloatAttribute(element->FirstChildElement("scale"), "value", 1.0f);
        result.push_back(description);
    }
    return result;
}

Attachment::Attachment(std::string boneName, std::string name, std::string meshPath,
                       const platform::Vector3& position, const platform::Vector3& rotation,
                       float scale, bool permanent)
    : name(std::move(name)),
      boneName(std::move(boneName)),
      meshPath(std::move(meshPath)),
      localMatrix(AttachmentLocalMatrix(position, rotation, scale)),
      permanent(permanent) {
    // Textures: the character folder's "Attachments/" first, then beside the model.
    std::vector<std::string> textureFolders;
    if (DesktopEngine* engine = DesktopEngine::instance)
        textureFolders.push_back(engine->DataPathA() + "Attachments/");
    // `this->` matters here: the parameter of the same name was moved from in the initializer
    // list, and only the member still holds the path.
    textureFolders.push_back(std::filesystem::path(this->meshPath).parent_path().string() + "/");
    CMeshHierarchy allocator(this->meshPath, std::move(textureFolders));
    platform::Frame* root = nullptr;
    std::string error;
    if (!platform::LoadHierarchyFromX(this->meshPath, allocator, &root, &animationSets, &error)) {
        LogText("Can't load attachment mesh");
        // Leaves rootFrame and controller null, which the destructor, UpdateMatrices and
        // AdvanceAnimation all accept.
        return;
    }
    LogText("Loaded attachment mesh: " + this->meshPath);
    rootFrame = static_cast<MeshFrame*>(root);
    if (!animationSets.empty() && rootFrame) {
        controller = std::make_unique<platform::AnimationController>();
        for (const platform::AnimationSet& set : animationSets)
            controller->RegisterAnimationSet(set);
        // Visits the whole tree with an explicit stack and gives the controller a pointer to the
        // transformation of each named frame. Those pointers lead into the frames, so the tree
        // must stay in place while the controller is advanced.
        std::vector<MeshFrame*> stack{rootFrame};
        while (!stack.empty()) {
            MeshFrame* frame = stack.back();
            stack.pop_back();
            if (!frame->name.empty())
                controller->RegisterOutput(frame->name, &frame->transformation);
            if (frame->sibling) stack.push_back(static_cast<MeshFrame*>(frame->sibling));
            if (frame->firstChild) stack.push_back(static_cast<MeshFrame*>(frame->firstChild));
        }
        controller->SetTrackEnable(0, true);
        controller->AdvanceTime(0.0);
    }
}

Attachment::~Attachment() {
    // The frames are held by a raw pointer and released here, which is why the class cannot be
    // copied.
    if (rootFrame) {
        CMeshHierarchy allocator("");
        platform::DestroyHierarchy(rootFrame, allocator);
    }
}

void Attachment::UpdateMatrices(const platform::Matrix4* parent) {
    worldMatrix = parent ? localMatrix * *parent : localMatrix;
    UpdateFrameMatrices(rootFrame, &worldMatrix);
}

void Attachment::UpdateFrameMatrices(MeshFrame* frame, const platform::Matrix4* parent) {
    // Siblings share one parent matrix, so they are handled in the loop, and recursion only goes
    // down to children. A frame's combined matrix must be ready before its children use it.
    for (; frame; frame = static_cast<MeshFrame*>(frame->sibling)) {
        frame->combined = parent ? frame->transformation * *parent : frame->transformation;
        UpdateFrameMatrices(static_cast<MeshFrame*>(frame->firstChild), &frame->combined);
    }
}

void Attachment::AdvanceAnimation(double dt) {
    if (controller) controller->AdvanceTime(dt);
}
