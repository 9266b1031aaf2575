/*
 * Checks how MakeCharacterInfos turns the wide-string table in VnParameters into a list: names
 * become UTF-8, relative paths get the data folder in front, and the numbers pass through
 * unchanged.
 */
#include <gtest/gtest.h>

#include "engine/CharacterInfo.h"

namespace {

TEST(CharacterInfo, CopiesEntriesInOrderUnderTheDataFolder) {
    const CharacterParams table[] = {
        {L"Pip", L"Pip/Model/Pip.x", L"Pip/XML/Animation.xml", nullptr, 180.0f, 20.0f, 10.0f, 5.0f},
        {L"Zoë", nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    VnParameters params{};
    params.characterCount = 2;
    params.characters = table;
    auto infos = MakeCharacterInfos(params, L"/opt/game/Glimmerons/");
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].name, "Pip");
    EXPECT_EQ(infos[0].modelPath, L"/opt/game/Glimmerons/Pip/Model/Pip.x");
    EXPECT_EQ(infos[0].animationXml, L"/opt/game/Glimmerons/Pip/XML/Animation.xml");
    EXPECT_EQ(infos[0].ragdollXml, L"");  // null stays empty, not the bare data folder
    EXPECT_EQ(infos[0].yawDegrees, 180.0f);
    EXPECT_EQ(infos[0].size, 20.0f);
    EXPECT_EQ(infos[0].marginX, 10.0f);
    EXPECT_EQ(infos[0].marginY, 5.0f);
    // The wide letter U+00EB comes out as its two UTF-8 bytes, C3 AB.
    EXPECT_EQ(infos[1].name, "Zo\xC3\xAB");
    EXPECT_EQ(infos[1].modelPath, L"");
}

TEST(CharacterInfo, NoTableGivesNoInfos) {
    VnParameters params{};
    params.characterCount = 3;
    // A null table wins over a positive count, so three rows are promised and none comes out;
    // below, a real table with a count of -1 gives an empty list too.
    EXPECT_TRUE(MakeCharacterInfos(params, L"/x/").empty());
    CharacterParams one{L"Pip", nullptr, nullptr, nullptr, 0, 0, 0, 0};
    params.characters = &one;
    params.characterCount = -1;
    EXPECT_TRUE(MakeCharacterInfos(params, L"/x/").empty());
}

}  // namespace
