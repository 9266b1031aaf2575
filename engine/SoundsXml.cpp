/*
 * Clears the four character sounds, then walks the entries of the XML file and turns each
 * recognised name into loads on the sound manager. Entries with other names or a missing attribute
 * are skipped.
 */
#include "engine/SoundsXml.h"

#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"

namespace {

constexpr int kGroundHitVoices = 32;

}  // namespace

void ReadSoundsXml(SoundManager& sound, const std::string& characterFolder) {
    for (SoundId id : {kSoundIntro, kSoundOutro, kSoundHit, kSoundGroundHit}) sound.Remove(id);

    XmlFile document;
    if (!document.Load(characterFolder + "XML/Sounds.xml")) return;
    const tinyxml2::XMLElement* sounds = document.FirstChildElement("sounds");
    if (sounds == nullptr) return;

    // The first "sound" and every element after it, whatever its name.
    for (const tinyxml2::XMLElement* entry = sounds->FirstChildElement("sound"); entry != nullptr;
         entry = entry->NextSiblingElement()) {
        const char* name = entry->Attribute("name");
        const char* fileName = entry->Attribute("filename");
        if (name == nullptr || fileName == nullptr) continue;
        std::wstring file = NarrowToWide(characterFolder + "Sounds/" + fileName);
        std::string kind = name;
        // Repeated entries of one kind add up: two "hit" entries that load give two voices that
        // play in turn.
        if (kind == "intro") {
            sound.LoadSound(kSoundIntro, file, false);
        } else if (kind == "outro") {
            sound.LoadSound(kSoundOutro, file, false);
        } else if (kind == "hit") {
            sound.LoadSound(kSoundHit, file, false);
        } else if (kind == "hitGround") {
            // The same file is loaded once per voice, because a set replays a voice by rewinding
            // it; 32 voices let hits overlap.
            for (int i = 0; i < kGroundHitVoices; ++i) sound.LoadSound(kSoundGroundHit, file, true);
        }
    }
}
