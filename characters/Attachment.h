#pragma once
// A separate model (a hat, a prop) hung on one bone of the character and drawn with it while
// the playing segment shows it.
#include <memory>
#include <string>
#include <vector>

#include "characters/MeshFrame.h"
#include "platform/model/AnimationController.h"

class Attachment {
  public:
    // Rotation in radians (x pitch, y yaw, z roll). Loads the model; one that does not load
    // leaves the attachment without frames (logged), drawing nothing.
    Attachment(std::string boneName, std::string name, std::string meshPath,
               const platform::Vector3& position, const platform::Vector3& rotation, float scale,
               bool permanent);
    ~Attachment();
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    // world = local x parent (or local without parent); the frames combine under it.
    void UpdateMatrices(const platform::Matrix4* parent);
    // The model's own animation, when it has one.
    void AdvanceAnimation(double dt);

    std::string name;
    std::string boneName;
    std::string meshPath;
    platform::Matrix4 localMatrix;
    platform::Matrix4 worldMatrix;
    MeshFrame* rootFrame = nullptr;
    std::unique_ptr<platform::AnimationController> controller;
    bool permanent = false;
    bool visible = false;

  private:
    void UpdateFrameMatrices(MeshFrame* frame, const platform::Matrix4* parent);
    std::vector<platform::AnimationSet> animationSets;
};

// Translation, then the rotation (roll about z, pitch about x, yaw about y), then the scale.
platform::Matrix4 AttachmentLocalMatrix(const platform::Vector3& position,
                                        const platform::Vector3& rotation, float scale);

// Reads an attachments file: the root's first "object" element and every later sibling
// element, whatever its name. Rotations are converted from degrees.
struct AttachmentDescription {
    std::string name;
    std::string mesh;
    std::string bone;
    platform::Vector3 position{0.0f, 0.0f, 0.0f};
    platform::Vector3 rotation{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
};
std::vector<AttachmentDescription> ReadAttachmentsXml(const std::string& path);
