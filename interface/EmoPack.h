#pragma once
// Emos: extra animations of the character delivered in packs with an "Animation.xml" entry,
// their animation-only models, optional sounds and attachments shown while they play. Each
// catalogue rebuild drops the emos of the previous one and reads them again from the packs.
#include <cstdint>
#include <string>

class Character;

// Drops the character's emos and imported animations, then extracts each pack of
// clustersFolder that has "info" and "Animation.xml" into a fresh folder of its own,
// cacheFolder + "emos/" + pack file name + "/", and reads its emos from there.
void ScanEmoPacks(Character& character, const std::wstring& clustersFolder,
                  const std::wstring& cacheFolder);

// Reads folder + fileName as an emo "Animation.xml" of the pack packName and appends one
// segment per animation whose model imports, within the pack's budget (PackBudget.h). Each
// model file is checked and imported once; emos naming the same model file on the same bone
// in the same place share one attachment. Attachments are named after the first animation
// naming them, the pack, the attachment model and a counter over the file, so that no two
// collide.
void LoadClusterAnimationXml(Character& character, const std::wstring& folder,
                             const std::wstring& packName, const std::wstring& fileName,
                             std::uint64_t packDate, bool fromDefaultPack);
