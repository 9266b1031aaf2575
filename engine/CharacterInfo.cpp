/*
 * Copies the launcher's character table into strings the engine owns, turning each relative path
 * into a full one along the way.
 */
#include "engine/CharacterInfo.h"

#include "engine/StringHelpers.h"

namespace {

std::wstring InDataFolder(const std::wstring& dataFolderPath, const wchar_t* relative) {
    // A missing path stays empty instead of becoming the bare folder; DesktopEngine::Init relies
    // on this when it tests modelPath.empty().
    if (!relative) return {};
    // No separator is added, so the folder must end with one: "data/" and "a.x" give "data/a.x".
    return dataFolderPath + relative;
}

}  // namespace

std::vector<CharacterInfo> MakeCharacterInfos(const VnParameters& params,
                                              const std::wstring& dataFolderPath) {
    std::vector<CharacterInfo> infos;
    if (!params.characters || params.characterCount <= 0) return infos;
    infos.reserve(size_t(params.characterCount));
    for (int i = 0; i < params.characterCount; ++i) {
        const CharacterParams& entry = params.characters[i];
        CharacterInfo info;
        info.name = entry.name ? WideToNarrow(entry.name) : std::string();
        info.modelPath = InDataFolder(dataFolderPath, entry.modelPath);
        info.animationXml = InDataFolder(dataFolderPath, entry.animationXml);
        info.ragdollXml = InDataFolder(dataFolderPath, entry.ragdollXml);
        info.yawDegrees = entry.yawDegrees;
        info.size = entry.size;
        info.marginX = entry.marginX;
        info.marginY = entry.marginY;
        infos.push_back(std::move(info));
    }
    return infos;
}
