// The character texture and the skins painted on its layout. The texture is a square in
// four regions, one per body material (fur, belly, accent, hands and feet); every piece of a
// material covers its whole region, so a pattern painted there shows on all of them. The
// face (eyes, mouth, cheeks, nose) is untextured and keeps its colours under any skin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/contentgen/Characters.h"
#include "tools/contentgen/MeshBuilder.h"

namespace contentgen {

constexpr int kSkinTextureSize = 256;

// The texture file of the character's own look, beside its model.
std::string CharacterTextureName(const std::string& characterName);

// The part of the texture that a textured material covers (inset by two texels, so filtering
// never reaches the neighbour region).
UvRect SkinTextureRegion(int materialSlot);

struct SkinPicture {
    std::string fileName;     // inside the gear pack's "Skins/"
    std::string displayName;  // for "Skin.xml"
    std::vector<std::uint8_t> png;
};

// The character's own look first, then the further skins of its default gear pack.
std::vector<SkinPicture> CharacterSkins(const Character& character);

}  // namespace contentgen
