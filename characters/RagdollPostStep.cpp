// The post-step: contact sounds, joint limits, and the blend of the animated pose with the
// simulated one that writes the frames' physics pose.
#include <cmath>
#include <glm/geometric.hpp>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/MeshFrame.h"
#include "characters/Ragdoll.h"
#include "engine/SoundManager.h"

namespace {

constexpr float kContactLifetime = 0.1f;
constexpr float kHitBlend = 0.75f;
constexpr float kHitSpeed = 3.0f;
constexpr float kLoudHitSpeed = 30.0f;
constexpr float kLoudHit = 12.0f;
constexpr float kSoftHit = 5.0f;

}  // namespace

// Turns the contacts marked since the last pass into one sound per touch: otherId is the fresh
// mark, lastId the touch still held. The speed is the character's own movement between passes, not
// that of the touching body.
void Ragdoll::ContactSoundPass(float step) {
    const platform::Vector3 c = owner ? owner->position : platform::Vector3(0.0f);
    const float distance = glm::length(c - previousPosition);
    // A step of 0 gives speed 0 instead of a division by zero. Moving 2 units in 0.05 gives 40, a
    // loud hit; 0.5 units gives 10, a soft one.
    const float speed = (distance > 0.0f && step > 0.0f) ? distance / step : 0.0f;
    previousPosition = c;

    if (pickedBody >= 0 && pickedBody < static_cast<int>(contacts.size()) &&
        contacts[pickedBody].otherId != 0)
        touching = true;

    const bool physicsOn = owner && owner->physicsOn;
    for (ContactRecord& contact : contacts) {
        if (contact.otherId != 0) {
            dragTime = 0.0f;
            if (contact.lastId == 0) {
                if (physicsOn && blend > kHitBlend && speed > kHitSpeed) {
                    if (SoundManager* sound = SoundManager::instance) {
                        sound->Play(static_cast<SoundId>(contact.otherId),
                                    speed > kLoudHitSpeed ? kLoudHit : kSoftHit);
                    }
                }
                contact.lastId = contact.otherId;
            }
            contact.age = 0.0f;
        } else if (contact.lastId != 0) {
            contact.age += step;
            // Short gaps do not end a touch, so a jittering body sounds once. With steps of 0.04
            // the age reaches 0.12 on the third pass without contact, and the touch ends.
            if (contact.age > kContactLifetime) {
                if (contact.pickedContact) {
                    touching = false;
                    contact.pickedContact = 0;
                }
                contact.lastId = 0;
                contact.age = 0.0f;
            }
        }
        contact.otherId = 0;
    }
}

void Ragdoll::PostStep() {
    if (!simulator || !owner) return;
    ContactSoundPass(AnimationStep());

    for (JointRecord& record : joints) {
        if (!record.joint) continue;
        const bool on = !owner->busy;
        record.joint->SetLimit(on, record.lowerLimit, record.upperLimit);
        record.joint->SetTwistLimit(on, record.twistLimit);
    }

    for (platform::RigidBody* body : bodies) {
        if (!body) continue;
        // The damping repeats at each post-step: blend 1 keeps the motion whole, while a steady
        // 0.5 leaves a quarter of it after two passes.
        body->SetTorque(body->Torque() * blend);
        body->SetForce(body->Force() * blend);
        body->SetAngularMomentum(body->AngularMomentum() * blend);
        body->SetVelocity(body->Velocity() * blend);
    }

    // The fourth root makes the simulated pose count early: blend 0.0625 already gives w 0.5.
    const float w = owner->physicsOn ? std::sqrt(std::sqrt(blend)) : 0.0f;
    const platform::Vector3 zero(0.0f);
    for (NonPhysBone& bone : nonPhysBones) {
        bone.Update(w, zero, zero, zero);
        bone.ApplyToFrame();
    }
    if (physBones.empty() || !bodies[0]) return;

    const platform::Vector3 t0 = bodies[0]->Position();
    const platform::Vector3 f0 = physBones[0].frame->combined.Translation();
    const platform::Vector3 c = owner->position;
    platform::Vector3 k;
    if (w != 0.0f) {
        k = c + (t0 - c) * w;
    } else {
        // At w 0 the position follows the animation's shift against the character: with c at 10
        // and the offset grown from 2 to 3, f0 is 13 and k is 11. FLT_MAX means no offset is
        // stored yet.
        k = anchor.x == FLT_MAX ? c : f0 - anchor;
    }
    // Stored only after k is taken, which needs the previous offset.
    anchor = f0 - c;

    for (PhysBone& bone : physBones) {
        if (!owner->busy) bone.holdsLie = false;
        bone.Update(w, t0, f0, k);
        bone.ApplyToFrame();
    }
    owner->position = bodies[0]->Position();
    if (MeshFrame* root = owner->mesh ? owner->mesh->RootFrame() : nullptr)
        root->localCopy.SetTranslation(owner->position);
}
