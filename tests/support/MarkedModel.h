#pragma once
// Changes to the game's text model files that make parts of a character easy to find in a
// picture: a part drawn in one flat colour (emitted light only, no texture, no shading), so
// every pixel of it has exactly that colour wherever it is turned.
#include <cstdint>
#include <string>

// 0xRRGGBB.
using FlatColour = std::uint32_t;

// The faces of the model's mesh whose three vertices all follow `bone` with at least half
// their weight are drawn in `colour`. False when the file is not a skinned mesh in the layout
// the game's models are written in, or no face follows the bone.
bool MarkBoneFaces(const std::string& path, const std::string& bone, FlatColour colour);

// Every material of the model is drawn in `colour`, opaque.
bool FlattenMaterials(const std::string& path, FlatColour colour);
// Opaque materials are drawn in `opaque`; translucent ones (diffuse alpha below 1) keep their
// alpha and are drawn in `translucent`.
bool FlattenMaterials(const std::string& path, FlatColour opaque, FlatColour translucent);
// Every material of the model is drawn opaque: the one named `marked` in `colour`, the others
// in `rest`. False when no material bears that name.
bool FlattenMaterials(const std::string& path, const std::string& marked, FlatColour colour,
                      FlatColour rest);
