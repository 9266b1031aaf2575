#pragma once
// The start record the launcher hands to VnStart, and its character entries. The strings and
// the table belong to the launcher and stay valid for the whole VnStart call.
#include <cstdint>

struct CharacterParams {
    const wchar_t* name;          // menu text, select-screen key and folder name
    const wchar_t* modelPath;     // relative to the data folder; null means empty
    const wchar_t* animationXml;  // relative to the data folder; null means empty
    const wchar_t* ragdollXml;    // relative to the data folder; null means empty
    float yawDegrees;
    float size;  // above 0: the render area is size x 20 pixels square (truncated)
    float marginX;
    float marginY;
};

struct VnParameters {
    const wchar_t* appName;
    const wchar_t* exeName;
    const wchar_t* title;       // tooltip of the tray icon
    const wchar_t* dataFolder;  // relative to the executable's folder, ends in "/"; may be null
    const wchar_t* uiFolder;    // relative to the data folder, ends in "/"; may be null
    bool reservedFlag;
    bool physicsSkinning;
    std::int32_t characterCount;
    const CharacterParams* characters;
};
