// The settings file with a real character: its playlist and default animation.
#include <gtest/gtest.h>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/Renderer.h"
#include "engine/StringHelpers.h"
#include "interface/CatalogueFiles.h"
#include "interface/GdiCatalogue.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;

// Gives each test a real character whose animations and playlists are replaced by a small known
// set, so expected indexes and pointers can be written out: segments 0 (Idle.x) and 1 (Wave.x),
// playlists 0 (A) and 1 (B).
class CatalogueSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        renderer = std::make_unique<Renderer>();
        character = std::make_unique<Character>(
            NarrowToWide(GetExeDirectoryA() + "Glimmerons/Pip/Model/Pip.x"), L"",
            NarrowToWide(GetExeDirectoryA() + "Glimmerons/Pip/XML/Ragdoll.xml"), 0.0f, 0.0f, 0.0f);
        ASSERT_NE(character->behavior, nullptr);
        character->behavior->segments.clear();
        for (const wchar_t* name : {L"Idle.x", L"Wave.x"}) {
            auto segment = std::make_unique<AnimationSegment>();
            segment->segmentName = name;
            segment->clusterName = L"Dance.zcp";
            character->behavior->segments.push_back(std::move(segment));
        }
        character->ClearPlaylists();
        character->AddPlaylist(L"A");
        character->AddPlaylist(L"B");
    }
    // The character is released before the renderer, the reverse of the order in which SetUp made
    // them.
    void TearDown() override {
        character.reset();
        renderer.reset();
    }

    // Puts hand-written settings through the real loader, for input that saving would not produce.
    void Load(const std::string& text) {
        WriteBytes(scratch.path() + "settings.xml", text);
        LoadSettingsXml(catalogue, character.get(), scratch.path() + "settings.xml");
    }

    ScratchFolder scratch;
    // Built from the scratch folder's path, so it must stay declared after scratch: members are
    // initialised in declaration order.
    GdiCatalogue catalogue{NarrowToWide(scratch.path())};
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Character> character;
};

TEST_F(CatalogueSettings, PlaylistAndDefaultAnimationRoundTrip) {
    character->SelectPlaylist(1);
    character->behavior->defaultSegment = character->behavior->segments[1].get();
    catalogue.currentSkin.archive = L"Suits.zcp";
    ASSERT_TRUE(SaveSettingsXml(catalogue, character.get(), scratch.path() + "Settings.xml"));
    // All three saved values are overwritten in memory, so the checks below can pass only if
    // loading brings them back.
    character->SelectPlaylist(-1);
    character->behavior->defaultSegment = nullptr;
    catalogue.currentSkin.archive.clear();
    LoadSettingsXml(catalogue, character.get(), scratch.path() + "Settings.xml");
    EXPECT_EQ(character->GetCurrentPlaylistIndex(), 1);
    EXPECT_EQ(character->behavior->defaultSegment, character->behavior->segments[1].get());
    EXPECT_EQ(catalogue.currentSkin.archive, L"Suits.zcp");
}

// With two playlists the valid indexes are 0 and 1, so 2 is just past the end, and the matching
// name "A" does not rescue it. Spin.x is in no segment; the default starts at Wave.x so that a
// null afterwards shows the load cleared it.
TEST_F(CatalogueSettings, OutOfRangePlaylistAndUnknownAnimationFallBack) {
    character->behavior->defaultSegment = character->behavior->segments[1].get();
    Load(
        "<playlist index=\"2\" name=\"A\"/>"
        "<defaultAnimation archive=\"Dance.zcp\" name=\"Spin.x\"/>");
    EXPECT_EQ(character->GetCurrentPlaylistIndex(), -1);
    EXPECT_EQ(character->behavior->defaultSegment, nullptr);  // the first segment serves
    EXPECT_EQ(character->behavior->GetDefault(), character->behavior->segments[0].get());
    // The fallback also reaches the pending animation, which becomes Idle.x, not the earlier
    // default.
    EXPECT_EQ(character->behavior->pending.segment, character->behavior->segments[0].get());
}

}  // namespace
