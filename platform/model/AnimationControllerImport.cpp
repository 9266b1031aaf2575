/*
 * Loads a model file through the ordinary hierarchy loader, but with an allocator that keeps only
 * names, then walks the resulting frames to fill the list and frees them. The geometry handed over
 * in a mesh description is dropped once the container has taken its name.
 */
#include "platform/model/AnimationControllerImport.h"

#include <algorithm>

#include "platform/model/XFileLoader.h"

namespace platform {

namespace {

// Frames with their names only; meshes become empty named records.
class AnimationOnlyAllocator : public FrameAllocator {
  public:
    Frame* CreateFrame(const std::string& name) override {
        auto* frame = new Frame;
        frame->name = name;
        return frame;
    }
    MeshContainerBase* CreateMeshContainer(MeshDescription description) override {
        auto* container = new MeshContainerBase;
        container->name = description.name;
        return container;
    }
    void DestroyFrame(Frame* frame) override { delete frame; }
    void DestroyMeshContainer(MeshContainerBase* container) override { delete container; }
};

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The loop walks siblings and the recursion goes into children. A frame without a name is counted
// but not listed, so frameCount can exceed the size of frameNames.
void CollectNames(const Frame* frame, FrameNameList* list) {
    for (; frame; frame = frame->sibling) {
        ++list->frameCount;
        if (!frame->name.empty()) list->frameNames.push_back(Widen(frame->name));
        CollectNames(frame->firstChild, list);
    }
}

}  // namespace

bool FrameNameList::LoadFromX(const std::string& path, std::string* error) {
    animationSets.clear();
    frameNames.clear();
    frameCount = 0;
    AnimationOnlyAllocator allocator;
    Frame* root = nullptr;
    if (!LoadHierarchyFromX(path, allocator, &root, &animationSets, error)) return false;
    if (!root) {
        if (error) *error = "no frames";
        return false;
    }
    CollectNames(root, this);
    std::sort(frameNames.begin(), frameNames.end());
    // The names were copied out, so the frames can go now, through the allocator that made them.
    DestroyHierarchy(root, allocator);
    return true;
}

}  // namespace platform
