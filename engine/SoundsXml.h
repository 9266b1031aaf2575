#pragma once
// A character's "XML/Sounds.xml": a "sounds" element holding "sound" elements with the
// attributes "name" and "filename"; file names are relative to the character's "Sounds/".
#include <string>

class SoundManager;

// Replaces the character's intro (10001), outro (10002), hit (10000) and ground-hit (2,
// 32 overlap-limited voices) sounds with those named in characterFolder + "XML/Sounds.xml".
// The four are removed first, so a missing or broken file leaves the character without them.
// characterFolder ends with "/".
void ReadSoundsXml(SoundManager& sound, const std::string& characterFolder);
