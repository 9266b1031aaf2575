/*
 * Numbers each new segment from a file-wide counter and maps type names to segment kinds by exact
 * comparison, falling back to universal.
 */
#include "characters/AnimationSegment.h"

namespace {

int animationSegmentIdCounter = 0;

}  // namespace

AnimationSegment::AnimationSegment() : id(animationSegmentIdCounter++) {}

SegmentKind ParseSegmentType(const std::string& text) {
    if (text == "idle") return kSegmentIdle;
    if (text == "action") return kSegmentAction;
    if (text == "recovery") return kSegmentRecovery;
    if (text == "walk") return kSegmentWalk;
    if (text == "run") return kSegmentRun;
    return kSegmentUniversal;
}
