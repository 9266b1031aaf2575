/*
 * Ties an obstacle in a ragdoll's world to the link that put it there. Attach keeps a weak
 * reference and the key; Move and Detach look the ragdoll up again at each use.
 */
#include "characters/ObstacleLink.h"

#include "characters/Ragdoll.h"

RagdollRef::RagdollRef(Ragdoll* ragdoll) {
    if (ragdoll != nullptr) life_ = ragdoll->Life();
}

// The shared object is a pointer to the ragdoll, so holding it does not keep the ragdoll alive.
Ragdoll* RagdollRef::Get() const {
    const std::shared_ptr<Ragdoll* const> alive = life_.lock();
    return alive ? *alive : nullptr;
}

ObstacleLink::~ObstacleLink() { Detach(); }

void ObstacleLink::Attach(Ragdoll* ragdoll, int key, const std::vector<ObstacleRegion>& regions,
                          bool interfaceWindow, const std::vector<std::string>& soundPaths) {
    // First, so that the same key can join the same ragdoll again.
    Detach();
    if (ragdoll == nullptr) return;
    ragdoll_ = RagdollRef(ragdoll);
    key_ = key;
    ragdoll->AddObstacle(key, regions, interfaceWindow, soundPaths);
}

void ObstacleLink::Detach() {
    if (Ragdoll* ragdoll = ragdoll_.Get()) ragdoll->RemoveObstacle(key_);
    // Cleared so that a second Detach removes nothing.
    ragdoll_ = RagdollRef();
}

void ObstacleLink::Move(const platform::Vector3& centre, bool enabled, bool moving) const {
    if (Ragdoll* ragdoll = ragdoll_.Get()) ragdoll->MoveObstacle(key_, centre, enabled, moving);
}
