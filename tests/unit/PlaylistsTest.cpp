/*
 * Checks playlists from the XML file up to the character that owns them. The first tests write
 * crafted files, read them with ReadPlaylistsXml and inspect the elements, limits and reported
 * packs; one writes playlists out and reads them back. The next drives AnimationPlaylist alone,
 * following its current and last played entries through moves and removals. The last test covers
 * the whole life of a character, where loading must come before anything is saved on destruction.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "characters/AnimationPlaylist.h"
#include "characters/PlaylistsXml.h"
#include "characters/SegBehavior.h"
#include "engine/StringHelpers.h"
#include "tests/support/CharacterFixture.h"
#include "tests/support/RenderFixtures.h"

namespace {

// A file that cannot be opened gives an empty string rather than an error.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::wstring> Names(const AnimationPlaylist& playlist) {
    std::vector<std::wstring> names;
    for (const PlaylistElement& element : playlist.elements) names.push_back(element.name);
    return names;
}

TEST(PlaylistsXml, ReadsFlagsMarksMissingEntriesAndListsTheirPacks) {
    const std::string folder = MakeTempFolder("Playlists");
    WriteFile(
        folder + "Playlists.xml",
        "<anything>"
        "<playlist><element name=\"wave\"/></playlist>"  // no name: skipped
        "<playlist name=\"Mix\">"
        "<element name=\"a\" clusterName=\"A\" id=\"77\" playSound=\"FALSE\" loopSound=\"TRUE\"/>"
        "<element name=\"b\" clusterName=\"A\" repeatTimes=\"3\" playSound=\"false\"/>"
        "<element name=\"c\" clusterName=\"B\" repeatTimes=\"-2\" loopSound=\"true\"/>"
        "<element name=\"d\" clusterName=\"A\"/>"
        "</playlist></anything>");
    std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
    std::string missing;
    // The reader appends to the vector and fills missing with the packs of entries it could not
    // find. A pack is left out only when it equals the one just before: the entries name A, A, B,
    // A, which gives "A B A".
    ReadPlaylistsXml(&playlists, folder + "Playlists.xml", nullptr, &missing);
    ASSERT_EQ(playlists.size(), 1u);
    const AnimationPlaylist& mix = *playlists[0];
    EXPECT_EQ(mix.name, L"Mix");
    ASSERT_EQ(mix.elements.size(), 4u);
    // Ids in a file are ignored, and each entry read gets a new one.
    EXPECT_NE(mix.elements[0].id, 77);
    EXPECT_TRUE(mix.elements[0].playSound);   // only "false" switches it off
    EXPECT_FALSE(mix.elements[0].loopSound);  // only "true" switches it on
    EXPECT_EQ(mix.elements[0].repeatTimes, 1);
    EXPECT_FALSE(mix.elements[1].playSound);
    EXPECT_EQ(mix.elements[1].repeatTimes, 3);
    EXPECT_EQ(mix.elements[2].repeatTimes, -2);  // kept; it plays once
    EXPECT_TRUE(mix.elements[2].loopSound);
    EXPECT_TRUE(mix.elements[3].missing);
    EXPECT_EQ(missing, "A B A");

    // A file that is not there leaves the playlists as they were, but still clears the text left
    // in missing by the call above.
    ReadPlaylistsXml(&playlists, folder + "Missing.xml", nullptr, &missing);
    EXPECT_EQ(playlists.size(), 1u);
    EXPECT_TRUE(missing.empty());
}

// A playlist's repeat counts are kept as written (a count below 1 plays the entry once); a
// number too large for an int stops at its largest value, text that is no number reads as 1.
TEST(PlaylistsXml, RepeatCountsAreKeptAsWritten) {
    // Reading stops at the first character that is no digit, so "9e99" is 9. Too many digits stop
    // at the largest int instead of wrapping round to a negative count.
    const std::pair<const char*, int> kCases[] = {
        {"25", 25},
        {"26", 26},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"9e99", 9},
        {"99999999999", std::numeric_limits<int>::max()},
        {"x", 1},
    };
    const std::string folder = MakeTempFolder("Playlists");
    std::string text = "<playlists><playlist name=\"P\">";
    for (const auto& [repeat, expected] : kCases)
        text += std::string("<element name=\"a\" repeatTimes=\"") + repeat + "\"/>";
    WriteFile(folder + "Hostile.emo", text + "</playlist></playlists>");
    std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
    ReadPlaylistsXml(&playlists, folder + "Hostile.emo", nullptr, nullptr);
    ASSERT_EQ(playlists.size(), 1u);
    // The loop below indexes both lists together, so their sizes must match first.
    ASSERT_EQ(playlists[0]->elements.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(playlists[0]->elements[i].repeatTimes, kCases[i].second) << kCases[i].first;
}

// Crafted files that once made the character's menu too large to draw: what lies beyond the
// bounds is left out, the rest read, and the playlists already there count.
TEST(PlaylistsXml, CountsAndNamesAreBounded) {
    // The index is appended to the name, which matters for the length limit: 255 letters plus "0"
    // make exactly 256 characters.
    const auto playlistsOf = [](int count, const std::string& name, int elements) {
        std::string text = "<playlists>";
        for (int i = 0; i < count; ++i) {
            text += "<playlist name=\"" + name + std::to_string(i) + "\">";
            for (int e = 0; e < elements; ++e) text += "<element name=\"a\"/>";
            text += "</playlist>";
        }
        return text + "</playlists>";
    };
    // The column read counts the playlists added, not the total. With 990 already there, only 10
    // of 20 fit under the bound of 1000. A playlist with too long a name is dropped whole, while
    // one with too many elements is kept with its first 1000.
    const struct {
        const char* what;
        std::size_t before;  // playlists already there
        std::string file;
        std::size_t read, elements;
    } kCases[] = {
        {"1,500 playlists", 0, playlistsOf(1500, "P", 0), 1000, 0},
        {"import beyond the bound", 990, playlistsOf(20, "P", 0), 10, 0},
        {"a name of 4,000 characters", 0, playlistsOf(1, std::string(4000, 'L'), 1), 0, 0},
        {"a name of 256 characters", 0, playlistsOf(1, std::string(255, 'L'), 1), 1, 1},
        {"3,000 elements", 0, playlistsOf(1, "P", 3000), 1, 1000},
    };
    const std::string folder = MakeTempFolder("Playlists");
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        WriteFile(folder + "Crafted.emo", c.file);
        std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
        for (std::size_t i = 0; i < c.before; ++i) {
            playlists.push_back(std::make_unique<AnimationPlaylist>(L"Mine"));
        }
        ReadPlaylistsXml(&playlists, folder + "Crafted.emo", nullptr, nullptr);
        ASSERT_EQ(playlists.size(), c.before + c.read);
        // In the case that reads nothing the vector is empty, and calling back() on it would be
        // undefined.
        if (c.read > 0) {
            EXPECT_EQ(playlists.back()->elements.size(), c.elements);
        }
    }
}

TEST(PlaylistsXml, WritingAndReadingBackKeepsEverythingButTheIds) {
    const std::string folder = MakeTempFolder("Playlists");
    AnimationPlaylist first(L"First");
    // The two entries carry opposite flags, so a flag lost or fixed at one value shows up in at
    // least one of them. The pack name and the quoted playlist name hold characters that XML needs
    // escaped.
    first.AddElement(PlaylistElement(L"wave", L"", 2, false, true, false));
    first.AddElement(PlaylistElement(L"jump", L"Pack <&>", 1, true, false, true));
    AnimationPlaylist empty(L"Empty \"quoted\"");
    ASSERT_TRUE(WritePlaylistsXml({&first, &empty}, folder + "Playlists.xml"));
    const std::string text = ReadText(folder + "Playlists.xml");
    // Searching backwards from position 0 can only match at the start, so this tests that the text
    // begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>", 0), 0u) << text;
    EXPECT_EQ(text.find("id="), std::string::npos);

    std::vector<std::unique_ptr<AnimationPlaylist>> read;
    ReadPlaylistsXml(&read, folder + "Playlists.xml", nullptr, nullptr);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1]->name, L"Empty \"quoted\"");
    EXPECT_TRUE(read[1]->IsEmpty());
    ASSERT_EQ(read[0]->elements.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const PlaylistElement& a = first.elements[i];
        const PlaylistElement& b = read[0]->elements[i];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.clusterName, b.clusterName);
        EXPECT_EQ(a.repeatTimes, b.repeatTimes);
        EXPECT_EQ(a.playSound, b.playSound);
        EXPECT_EQ(a.loopSound, b.loopSound);
        // Ids are not written, so the entries read back must have been given new ones.
        EXPECT_NE(a.id, b.id);
    }
    // The writer does not create folders; it reports failure instead.
    EXPECT_FALSE(WritePlaylistsXml({&first}, folder + "NoSuchFolder/Playlists.xml"));
}

TEST(AnimationPlaylist, AdvancesInOrderResumesAfterTheLastPlayedAndMovesEntries) {
    AnimationPlaylist list(L"L");
    for (const wchar_t* name : {L"a", L"b", L"c"})
        list.AddElement({name, L"", 1, true, false, false});
    EXPECT_EQ(list.Next(false)->name, L"a");
    EXPECT_EQ(list.Next(false)->name, L"b");
    // The last played entry is "b", which the move shifts from index 1 to 2. The list must follow
    // the entry and not its old index.
    ASSERT_TRUE(list.MoveElement(2, 0));
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"c", L"a", L"b"}));
    EXPECT_TRUE(list.IsEmpty() == false);
    // With -1 there is no current entry, and Next looks for the one after the last played. "b" is
    // now at the end, so it wraps round to "c".
    list.currentIndex = -1;  // re-selected: resumes after "b", the last one played
    EXPECT_EQ(list.Next(false)->name, L"c");
    list.RemoveElement(0);  // the last played is gone: back to the first
    list.currentIndex = -1;
    EXPECT_EQ(list.Next(false)->name, L"a");
    // Moving an entry onto itself counts as no move and returns false. Two entries are left, so
    // index 5 and index 2 are both out of range.
    EXPECT_FALSE(list.MoveElement(0, 0));
    EXPECT_FALSE(list.MoveElement(5, 0));
    EXPECT_FALSE(list.RemoveElement(2));
    // With true the order is not fixed, so only the promise that a filled list gives an entry is
    // checked.
    for (int i = 0; i < 50; ++i) EXPECT_NE(list.Next(true), nullptr);
}

// The character keeps its playlists in its folder: read by the first load, written back when
// it goes, never written over when they were not read.
TEST(CharacterPlaylists, SavedWhenTheCharacterGoesOnlyOnceLoaded) {
    const std::string folder = WriteQuadCharacter();
    const std::string file = folder + "XML/Playlists.xml";
    // "idle" names no pack and is found in the character itself; "hop" belongs to a pack that is
    // not installed, which must bring up the balloon.
    WriteFile(file,
              "<playlists><playlist name=\"Keep\"><element name=\"idle\"/>"
              "<element name=\"hop\" clusterName=\"Hops\"/></playlist></playlists>");
    std::wstring balloon, title;
    // The callback is static and refers to locals of this test, so it has to be cleared before
    // they go out of scope.
    Character::showBalloon = [&](const std::wstring& text, const std::wstring& heading) {
        balloon = text;
        title = heading;
    };
    {
        // This character is destroyed without loading its playlists. Saving its empty list then
        // would wipe the file, so "Keep" must still be there afterwards.
        CharacterFixture fixture(folder + "Model/Quad.x", folder + "XML/Animation.xml");
        ASSERT_TRUE(fixture.ready);
    }
    EXPECT_NE(ReadText(file).find("Keep"), std::string::npos);
    {
        CharacterFixture fixture(folder + "Model/Quad.x", folder + "XML/Animation.xml");
        ASSERT_TRUE(fixture.ready);
        Character& character = *fixture.character;
        character.LoadPlaylists();
        ASSERT_EQ(character.playlists.size(), 1u);
        EXPECT_FALSE(character.playlists[0]->elements[0].missing);
        EXPECT_TRUE(character.playlists[0]->elements[1].missing);
        EXPECT_EQ(title, L"Zelmo");
        EXPECT_EQ(
            balloon.rfind(L"You are currently missing packs:\nHops\nto play this playlist.", 0),
            0u);
        character.AddPlaylist(L"Added");
        character.AddPlaylist(L"Bee");
        // The two additions do not simply go to the front or the end: the order is now "Added",
        // "Bee", "Keep", which puts the playlist from the file at index 2.
        EXPECT_EQ(character.playlists[0]->name, L"Added");
        character.SelectPlaylist(2);
        EXPECT_EQ(character.GetCurrentPlaylistIndex(), 2);
        // The behavior holds a plain pointer to a playlist the character owns. Removing that
        // playlist must clear both this pointer and currentPlaylist, or they would point to freed
        // memory.
        EXPECT_EQ(character.behavior->pending.playlist, character.playlists[2].get());
        character.RemovePlaylist(2);
        EXPECT_EQ(character.currentPlaylist, nullptr);
        EXPECT_EQ(character.behavior->pending.playlist, nullptr);
    }
    Character::showBalloon = nullptr;
    // The file is read only after the block has ended, because the destructor does the saving.
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("Added"), std::string::npos);
    EXPECT_EQ(saved.find("Keep"), std::string::npos);
    EXPECT_NE(saved.find("Bee"), std::string::npos);
}

}  // namespace
