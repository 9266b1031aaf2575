// Writes figures and props as text DirectX model files ("xof 0303txt 0032"): the frame
// hierarchy with FrameTransformMatrix, one skinned Mesh with normals, texture coordinates,
// materials and skin weights, and one AnimationSet holding the whole timeline.
#pragma once

#include <string>

#include "tools/contentgen/Animations.h"
#include "tools/contentgen/Figure.h"

namespace contentgen {

std::string WriteCharacterModel(const Figure& figure, const Timeline& timeline);

// Frames and animation only, no mesh: an emo's animation for the character's skeleton.
std::string WriteAnimationModel(const Figure& figure, const Timeline& timeline);

// A prop without bones: one frame holding one mesh (its weights are ignored).
std::string WritePropModel(const std::string& name, const Mesh& mesh,
                           const std::vector<Material>& materials);

}  // namespace contentgen
