// The packs every character ships with, in its "Clusters/" folder: a gear pack with its own
// look and further skins, collider sets and an emo pack. Each holds an entry whose name
// begins with "default", which marks its content as built in (it cannot be removed).
#pragma once

#include "tools/contentgen/Characters.h"
#include "tools/contentgen/OutputFolder.h"
#include "tools/contentgen/SkinTextures.h"
#include "tools/contentgen/SoundSynth.h"

namespace contentgen {

// The emo pack's file name and the segment names (its animations' models) that playlists
// use to play them.
std::string EmoPackName(const Character& character);
inline constexpr const char* kSparkleShowModel = "SparkleShow.x";
inline constexpr const char* kBalloonFloatModel = "BalloonFloat.x";

void WriteDefaultPacks(OutputFolder& out, const Character& character, const Voice& voice,
                       const std::vector<SkinPicture>& skins);

}  // namespace contentgen
