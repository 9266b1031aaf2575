// Everything in one character's folder: the model, its attachment, the XML descriptions
// (animation segments, ragdoll, sounds, attachments, playlists), the sounds and the empty
// pack folder.
#pragma once

#include "tools/contentgen/Characters.h"
#include "tools/contentgen/OutputFolder.h"
#include "tools/contentgen/SoundSynth.h"

namespace contentgen {

void WriteCharacterFolder(OutputFolder& out, const Character& character, const Voice& voice);

}  // namespace contentgen
