// The small models that hang on a character's bone (hats, a wand), modelled around their own
// origin; Attachments.xml places them on the bone.
#pragma once

#include <string>
#include <vector>

#include "tools/contentgen/Characters.h"

namespace contentgen {

struct Prop {
    std::string name;      // attachment name used by the segments
    std::string fileName;  // in the character's "Attachments/" folder
    std::string bone;
    Vec3 position;  // in the bone's frame, before the file's turn
    Vec3 rotationDegrees;
    Mesh mesh;
    std::vector<Material> materials;
};

Prop BuildProp(const Character& character);

}  // namespace contentgen
