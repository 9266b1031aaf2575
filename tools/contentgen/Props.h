// The small models that hang on a character's bone (hats, a wand), modelled around their own
// origin; Attachments.xml places them on the bone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/contentgen/Characters.h"

namespace contentgen {

struct PropTexture {
    std::string fileName;  // beside the model
    std::vector<std::uint8_t> png;
};

struct Prop {
    std::string name;      // attachment name used by the segments
    std::string fileName;  // in the character's "Attachments/" folder
    std::string bone;
    Vec3 position;  // in the bone's frame, before the file's turn
    Vec3 rotationDegrees;
    Mesh mesh;
    std::vector<Material> materials;  // one of them translucent (alpha below 1)
    PropTexture texture;
};

// The character's own prop (a hat or a wand), with its texture.
Prop BuildProp(const Character& character);
// The balloon that the emo pack shows in the character's right hand.
Prop BuildBalloon(const Character& character);

// Where an attachment file places the prop: position and rotation in the bone's frame of
// the model file (which may be turned round).
struct FilePlacement {
    Vec3 position;
    Vec3 rotationDegrees;
};
FilePlacement PlacementInFile(const Character& character, const Prop& prop);
// The mesh turned half round about the vertical axis when `half` (a model file that is
// turned round stores its props so).
Mesh Turned(Mesh mesh, bool half);

}  // namespace contentgen
