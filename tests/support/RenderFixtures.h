#pragma once
// Small files for the model and renderer tests: a skinned model, DDS pictures, and a data
// folder with the renderer's resources.
#include <cstdint>
#include <string>
#include <vector>

// A text model: frames Root > Body > Arm, a skinned two-material quad on Body (red left half
// of the faces, blue right), bones Body and Arm, one animation set "Wave" keyed on Arm.
// The Arm frame is turned 90 degrees about z; its rotation key at time 0 is that rotation.
std::string FixtureModelText();
// The same model with its materials, normals or frames left out, for the loader's fallbacks.
std::string FixtureModelWithoutMaterialsOrNormals();
// The same frames and quad with no skin: a model without a skeleton.
std::string FixtureModelWithoutSkin();

// A DDS file: 32-bit A8R8G8B8 (alpha mask set) with the given faces (1, or 6 for a cube map
// of square faces) all filled with one BGRA colour.
std::vector<std::uint8_t> MakeDds(int width, int height, int faces, std::uint32_t bgra);

void WriteFile(const std::string& path, const std::string& text);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A fresh folder under the test temporary folder ending in "/".
std::string MakeTempFolder(const std::string& tag);

// Fills folder + "Resources/" with the effect file of the source tree and a small cube map.
void WriteRendererResources(const std::string& folder);
