// The three characters of the build: skeleton, mesh and materials of each, plus the
// proportions that the animations, the ragdoll and the attachments are fitted to.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Figure.h"

namespace contentgen {

// Material indices of every character, in this order.
enum MaterialSlot { kSkin, kBelly, kEyeWhite, kPupil, kMouth, kCheek, kNose, kAccent, kExtra };
// The body materials, which take their colour from the character's texture.
inline constexpr int kTexturedSlots[] = {kSkin, kBelly, kAccent, kExtra};

struct Proportions {
    double legLength = 3;  // hip joint to sole
    double hipHalfWidth = 1.5;
    double bodyTop = 5;       // top of the torso
    double bodyRadius = 3;    // widest half width of the torso
    double bodyDepth = 0.85;  // depth / width of the torso
    Vec3 headRadii{5, 4.5, 4.5};
    double headCentreY = 10;
    double upperArm = 1.6, lowerArm = 1.5, armRadius = 0.8;
    double upperLeg = 1.5, lowerLeg = 1.4, legRadius = 1.0;
    double shoulderY = 4, shoulderX = 2.6;
    double armDownDegrees = 35;  // bind pose: arms hang this far from vertical
};

struct Character {
    Figure figure;
    Proportions body;
    bool wearsProp = true;  // a hat stays on in every segment; a held prop shows in some
    std::vector<std::string> swayBones;  // extra bones (ears, tail, antenna) that follow motion
    double idleSeconds = 4.0;            // length of one idle loop: quick or calm
    double bounce = 1.0;                 // how lively the idle sways and bobs
};

Character BuildPip();
Character BuildBramble();
Character BuildNova();

}  // namespace contentgen
