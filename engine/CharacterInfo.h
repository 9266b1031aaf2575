#pragma once
// The engine's own copy of one character entry of the start record.
#include <string>
#include <vector>

#include "engine/StartRecord.h"

struct CharacterInfo {
    std::string name;  // menu text, select-screen key and folder name
    // Full paths: the data folder followed by the launcher's relative path; empty when the
    // launcher gave none.
    std::wstring modelPath;
    std::wstring animationXml;
    std::wstring ragdollXml;
    float yawDegrees = 0.0f;
    float size = 0.0f;
    float marginX = 0.0f;
    float marginY = 0.0f;
};

// One info per entry, in launcher order; a null table or a negative count gives none.
std::vector<CharacterInfo> MakeCharacterInfos(const VnParameters& params,
                                              const std::wstring& dataFolderPath);
