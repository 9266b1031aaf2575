#pragma once
// How objects that may outlive a ragdoll refer to it. The ragdoll lives for the chosen
// character; the interface, which lives for the process, and its windows, which live for a run,
// put obstacles into its world. A RagdollRef is empty once its ragdoll has gone; an
// ObstacleLink ends its obstacle when it is detached or goes itself, and does nothing once its
// ragdoll has gone first. Both are used where the ragdoll's world is (under the engine lock).
#include <memory>
#include <string>
#include <vector>

#include "interface/ObstacleRegion.h"
#include "platform/render/Matrix.h"

class Ragdoll;

class RagdollRef {
  public:
    RagdollRef() = default;
    // Null: refers to nothing.
    explicit RagdollRef(Ragdoll* ragdoll);

    // The ragdoll while it lives, else null.
    Ragdoll* Get() const;

  private:
    std::weak_ptr<Ragdoll* const> life_;
};

class ObstacleLink {
  public:
    ObstacleLink() = default;
    ~ObstacleLink();
    ObstacleLink(const ObstacleLink&) = delete;
    ObstacleLink& operator=(const ObstacleLink&) = delete;

    // Ends the obstacle it had, then adds one keyed by `key` to ragdoll (null: none).
    void Attach(Ragdoll* ragdoll, int key, const std::vector<ObstacleRegion>& regions,
                bool interfaceWindow, const std::vector<std::string>& soundPaths);
    void Detach();
    // False when never attached, detached or its ragdoll has gone.
    bool Attached() const { return ragdoll_.Get() != nullptr; }
    // centre: screen pixels (x, y, 0).
    void Move(const platform::Vector3& centre, bool enabled, bool moving) const;

  private:
    RagdollRef ragdoll_;
    int key_ = 0;
};
