#include <gtest/gtest.h>

#include <filesystem>

#include "characters/AnimatedMesh.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/DebugLog.h"
#include "engine/Renderer.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/EmoPack.h"
#include "interface/PackBudget.h"
#include "interface/ZipArchive.h"
#include "tests/support/CharacterFixture.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/ZipTestSupport.h"

namespace {

using namespace ziptest;
using Entries = std::vector<std::pair<std::string, std::string>>;

// A character made from a small fixture model, with emo packs in its "Clusters/".
class EmoPacks : public ::testing::Test {
  protected:
    void SetUp() override {
        renderer = std::make_unique<Renderer>();
        WriteBytes(scratch.path() + "Quad.x", FixtureModelText());
        std::filesystem::create_directories(Clusters());
        std::filesystem::create_directories(Cache());
        character = std::make_unique<Character>(NarrowToWide(scratch.path() + "Quad.x"), L"",
                                                NarrowToWide(scratch.path() + "Ragdoll.xml"), 0.0f,
                                                0.0f, 0.0f);
        ASSERT_NE(character->behavior, nullptr);
        ownSegments = character->behavior->segments.size();
    }
    void TearDown() override {
        character.reset();
        renderer.reset();
    }

    std::string Clusters() const { return scratch.path() + "Clusters/"; }
    std::string Cache() const { return scratch.path() + "cache/"; }

    void MakePack(const std::string& name, const Entries& entries) {
        const std::string source = scratch.path() + "src-" + name + "/";
        std::vector<std::string> names;
        for (const auto& [entry, bytes] : entries) {
            WriteBytes(source + entry, bytes);
            names.push_back(entry);
        }
        ASSERT_TRUE(CreateZipFromFiles(NarrowToWide(Clusters() + name), names, source,
                                       BuildSettings::kArchivePassword));
    }

    void Scan() { ScanEmoPacks(*character, NarrowToWide(Clusters()), NarrowToWide(Cache())); }

    std::vector<const AnimationSegment*> Emos() const {
        std::vector<const AnimationSegment*> emos;
        for (const auto& segment : character->behavior->segments)
            if (!segment->clusterName.empty()) emos.push_back(segment.get());
        return emos;
    }

    ScratchFolder scratch;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<Character> character;
    std::size_t ownSegments = 0;
};

TEST_F(EmoPacks, EachRebuildReadsTheEmosOfThePacksAgain) {
    const std::string animationXml = R"(<animations>
        <animation name="Wave" model="Wave.x" duration="2.5" sound="wave.wav">
          <attachment model="hat.x" bone="Root" showTime="0.5" hideTime="2">
            <position x="1" y="2" z="3"/></attachment>
          <attachment model="hat.x" bone="Root"/>
        </animation>
        <animation name="Broken" model="Missing.x">
          <attachment model="cane.x" bone="Root"/></animation>
        <animation name="Escape" model="../Quad.x" sound="../../x.wav"/>
        <other name="Bow" model="Bow.x"><attachment model="cane.x" bone="Root"/></other>
      </animations>)";
    MakePack("Dance.zcp", {{"info", "Pip"},
                           {"Animation.xml", animationXml},
                           {"Wave.x", FixtureModelText()},
                           {"Bow.x", FixtureModelText()},
                           {"hat.x", FixtureModelText()},
                           {"cane.x", FixtureModelText()}});
    MakePack("Party.zcp", {{"info", "Pip"},
                           {"default.txt", "d"},
                           {"Animation.xml", R"(<animations><animation name="Hi" model="Wave.x"/>
                                                </animations>)"},
                           {"Wave.x", FixtureModelText()}});
    MakePack("NoInfo.zcp", {{"Animation.xml", animationXml}, {"Wave.x", FixtureModelText()}});
    WriteBytes(scratch.path() + "ShippedPacks.txt", "Party.zcp\n");
    Scan();

    std::vector<const AnimationSegment*> emos = Emos();
    ASSERT_EQ(emos.size(), 3u);  // a model outside the pack (the character's own) is not read
    std::sort(emos.begin(), emos.end(), [](auto* a, auto* b) { return a->id < b->id; });
    const AnimationSegment* wave = nullptr;
    const AnimationSegment* hi = nullptr;
    for (const AnimationSegment* emo : emos) {
        if (emo->name == L"Wave") wave = emo;
        if (emo->name == L"Hi") hi = emo;
    }
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(wave->segmentName, L"Wave.x");
    EXPECT_EQ(wave->modelFile, L"Wave.x");
    EXPECT_EQ(wave->clusterName, L"Dance.zcp");
    EXPECT_GE(wave->animationSet, 1);
    EXPECT_DOUBLE_EQ(wave->endTime, 2.5);
    EXPECT_DOUBLE_EQ(wave->transitionOutTime, 0.15);
    EXPECT_EQ(wave->sound, "wave.wav");
    EXPECT_FALSE(wave->fromDefaultPack);
    ASSERT_EQ(wave->attachments.size(), 2u);
    EXPECT_EQ(wave->attachments[0].name, "WaveDance.zcphat.x0");
    EXPECT_EQ(wave->attachments[1].name, "WaveDance.zcphat.x1");
    EXPECT_DOUBLE_EQ(wave->attachments[0].showTime, 0.5);
    EXPECT_DOUBLE_EQ(wave->attachments[0].hideTime, 2.0);
    // The counter runs over the whole file, also past an emo that was left out.
    const AnimationSegment* bow = character->behavior->FindAnimation(L"Bow.x", L"Dance.zcp");
    ASSERT_NE(bow, nullptr);
    ASSERT_EQ(bow->attachments.size(), 1u);
    EXPECT_EQ(bow->attachments[0].name, "BowDance.zcpcane.x3");
    // The same model in two packs gives two emos.
    EXPECT_EQ(hi->segmentName, L"Wave.x");
    EXPECT_EQ(hi->clusterName, L"Party.zcp");
    EXPECT_TRUE(hi->fromDefaultPack);

    // A rebuild replaces them with new ids; a removed pack's emos are gone; the own stay.
    character->behavior->defaultSegment =
        character->behavior->FindAnimation(L"Wave.x", L"Party.zcp");
    const int oldId = wave->id;
    std::filesystem::remove(Clusters() + "Dance.zcp");
    Scan();
    emos = Emos();
    ASSERT_EQ(emos.size(), 1u);
    EXPECT_EQ(emos[0]->clusterName, L"Party.zcp");
    EXPECT_GT(emos[0]->id, oldId);
    EXPECT_EQ(character->behavior->defaultSegment, emos[0]);
    EXPECT_EQ(character->behavior->segments.size(), ownSegments + 1);
}

// "nan" or "inf" in a time or a place leaves the emo out, as does a name that is not UTF-8
// (a blank row in the lists); the others of the pack stay.
TEST_F(EmoPacks, EmosWithNumbersThatAreNoneAreLeftOut) {
    MakePack("Odd.zcp",
             {{"info", "Pip"},
              {"Animation.xml", R"(<animations>
                 <animation name="A" model="Wave.x" duration="nan"/>
                 <animation name="B" model="Wave.x" duration="1"><attachment model="hat.x"
                   bone="Root" showTime="inf"/></animation>
                 <animation name="C" model="Wave.x"><attachment model="hat.x" bone="Root">
                   <rotation x="1" y="-inf"/></attachment></animation>
                 <animation name="D" model="Wave.x" duration="1e999"/>)"
                                "<animation name=\"caf\xe9\" model=\"Wave.x\"/>"
                                R"(<animation name="Fine" model="Wave.x" duration="2" nan="nan"/>
               </animations>)"},
              {"Wave.x", FixtureModelText()}});
    Scan();
    const std::vector<const AnimationSegment*> emos = Emos();
    ASSERT_EQ(emos.size(), 1u);
    EXPECT_EQ(emos[0]->name, L"Fine");
    EXPECT_DOUBLE_EQ(emos[0]->endTime, 2.0);
}

// The rebuild at every engine start deletes the emos and makes them anew; an emo that is
// still playing must leave nothing behind that points at it.
TEST_F(EmoPacks, ARebuildWhileAnEmoPlaysLeavesNoPointerToTheOldEmo) {
    MakePack("Dance.zcp", {{"info", "Pip"},
                           {"Animation.xml",
                            R"(<animations><animation name="Wave" model="Wave.x" duration="0.5"/>
                                  </animations>)"},
                           {"Wave.x", FixtureModelText()}});
    // A segment start asks the sound manager what the mesh played last.
    SoundManager sound([]() -> std::unique_ptr<platform::AudioDevice> { return nullptr; }, L"");
    SegBehavior& behavior = *character->behavior;
    AnimatedMesh& mesh = *character->mesh;
    behavior.LoadAnimations(NarrowToWide(WriteQuadCharacter() + "XML/Animation.xml"));
    ASSERT_NE(behavior.GetDefault(), nullptr);
    Scan();
    const AnimationSegment* emo = behavior.FindAnimation(L"Wave.x", L"Dance.zcp");
    ASSERT_NE(emo, nullptr);
    behavior.SetEngineStep(0.02);
    behavior.RequestByIndex(behavior.IndexOf(emo));
    behavior.Update(0.02);
    ASSERT_EQ(mesh.currentSegment, emo);

    // Without the pack no new emo can take the old one's place (or its address).
    std::filesystem::remove(Clusters() + "Dance.zcp");
    Scan();
    const auto stillHeld = [&](const AnimationSegment* segment) {
        return segment == nullptr || behavior.IndexOf(segment) >= 0;
    };
    EXPECT_TRUE(stillHeld(mesh.currentSegment));
    EXPECT_TRUE(stillHeld(behavior.current.segment));
    EXPECT_TRUE(stillHeld(behavior.pending.segment));
    EXPECT_TRUE(stillHeld(behavior.forcedSegment));
    // The default follows, started as a request and then chained.
    for (int frame = 0; frame < 100; ++frame) behavior.Update(0.02);
    EXPECT_EQ(mesh.currentSegment, behavior.GetDefault());
    EXPECT_EQ(behavior.current.segment, behavior.GetDefault());
}

// A pack whose "Animation.xml" does not extract has no emos: it never reads what another
// pack, in this rebuild or an earlier one, left in the cache.
TEST_F(EmoPacks, APackWhoseFilesFailReadsNoOtherPacksFiles) {
    const Entries wave = {{"info", "Pip"},
                          {"Animation.xml", R"(<animations><animation name="Wave" model="Wave.x"/>
                                               </animations>)"},
                          {"Wave.x", FixtureModelText()}};
    MakePack("Dance.zcp", wave);
    Scan();
    ASSERT_EQ(Emos().size(), 1u);

    MakePack("Broken.zcp", wave);
    std::string broken = ReadBytes(Clusters() + "Broken.zcp");
    for (const CentralRecord& entry : ReadCentralDirectory(broken)) {
        if (entry.name == "Animation.xml") PutLe32(broken, entry.position + 16, entry.crc ^ 1);
    }
    WriteBytes(Clusters() + "Broken.zcp", broken);
    for (bool withDance : {true, false}) {
        SCOPED_TRACE(withDance ? "beside a good pack" : "after a good pack's rebuild");
        if (!withDance) std::filesystem::remove(Clusters() + "Dance.zcp");
        Scan();
        const std::vector<const AnimationSegment*> emos = Emos();
        ASSERT_EQ(emos.size(), withDance ? 1u : 0u);
        if (withDance) {
            EXPECT_EQ(emos[0]->clusterName, L"Dance.zcp");
        }
    }
}

// A pack's extracted copy serves the next rebuild while the pack is unchanged; a changed pack
// is extracted afresh, and a removed one leaves nothing in the cache.
TEST_F(EmoPacks, AnUnchangedPackIsNotExtractedAgain) {
    const auto pack = [](const std::string& model) -> Entries {
        return {{"info", "Pip"},
                {"Animation.xml", R"(<animations><animation name="Wave" model="Wave.x"/>
                                     </animations>)"},
                {"Wave.x", model}};
    };
    // A file of the test's own in the copy's folder stays only while the copy does.
    const std::string copy = Cache() + "emos/Dance.zcp/";
    MakePack("Dance.zcp", pack(FixtureModelText()));
    Scan();
    WriteBytes(copy + "mark", "");
    Scan();
    EXPECT_TRUE(std::filesystem::exists(copy + "mark"));
    ASSERT_EQ(Emos().size(), 1u);

    MakePack("Dance.zcp", pack(FixtureModelText() + "\n"));
    Scan();
    EXPECT_FALSE(std::filesystem::exists(copy + "mark"));
    EXPECT_EQ(ReadBytes(copy + "Wave.x"), FixtureModelText() + "\n");
    ASSERT_EQ(Emos().size(), 1u);

    std::filesystem::remove(Clusters() + "Dance.zcp");
    Scan();
    EXPECT_TRUE(Emos().empty());
    EXPECT_TRUE(std::filesystem::is_empty(Cache() + "emos/"));
}

// A copy of which one entry did not extract is not marked complete: the next rebuild extracts
// the pack again, and once it extracts whole its copy is kept.
TEST_F(EmoPacks, APackWithAnEntryThatDidNotExtractIsExtractedAgain) {
    const Entries entries = {
        {"info", "Pip"},
        {"Animation.xml", R"(<animations><animation name="Wave" model="Wave.x"/>
                                                  </animations>)"},
        {"Wave.x", FixtureModelText()},
        {"extra.bin", "extra"}};
    MakePack("Dance.zcp", entries);
    const std::string good = ReadBytes(Clusters() + "Dance.zcp");
    std::string broken = good;
    for (const CentralRecord& entry : ReadCentralDirectory(broken)) {
        if (entry.name == "extra.bin") PutLe32(broken, entry.position + 16, entry.crc ^ 1);
    }
    const std::string copy = Cache() + "emos/Dance.zcp/";
    const std::string stamp = Cache() + "emos/Dance.zcp.stamp";
    WriteBytes(Clusters() + "Dance.zcp", broken);
    Scan();
    ASSERT_EQ(Emos().size(), 1u);  // what did extract serves this time
    EXPECT_FALSE(std::filesystem::exists(stamp));
    WriteBytes(copy + "mark", "");
    Scan();
    EXPECT_FALSE(std::filesystem::exists(copy + "mark"));
    EXPECT_FALSE(std::filesystem::exists(stamp));

    // Mended in place (same size): extracted whole, then kept.
    WriteBytes(Clusters() + "Dance.zcp", good);
    Scan();
    EXPECT_TRUE(std::filesystem::exists(stamp));
    EXPECT_EQ(ReadBytes(copy + "extra.bin"), "extra");
    WriteBytes(copy + "mark", "");
    Scan();
    EXPECT_TRUE(std::filesystem::exists(copy + "mark"));
    ASSERT_EQ(Emos().size(), 1u);
}

// Thousands of emos naming one model and one attachment under many spellings: each file is
// imported once, the emos share one attachment, and the pack's budget of emos holds.
TEST_F(EmoPacks, AModelIsLoadedOncePerFileWithinThePacksBudget) {
    std::string xml = "<animations>";
    for (int n = 0; n < 6000; ++n) {
        std::string dots;
        for (int i = 0; i < n % 16; ++i) dots += "./";
        xml += "<animation name=\"E" + std::to_string(n) + "\" model=\"" + dots +
               "Wave.x\"><attachment model=\"" + dots + "hat.x\" bone=\"Root\"/></animation>";
    }
    xml += "</animations>";
    MakePack("Many.zcp", {{"info", "Pip"},
                          {"Animation.xml", xml},
                          {"Wave.x", FixtureModelText()},
                          {"hat.x", FixtureModelText()}});
    const std::string log = scratch.path() + "debugLog.txt";
    OpenDebugLogAt(log);
    const std::size_t ownAttachments = character->mesh->attachments.size();
    Scan();
    CloseDebugLog();

    const std::vector<const AnimationSegment*> emos = Emos();
    ASSERT_EQ(emos.size(), static_cast<std::size_t>(kMaxPackAnimations));
    for (const AnimationSegment* emo : emos) {
        EXPECT_EQ(emo->animationSet, emos[0]->animationSet);
        ASSERT_EQ(emo->attachments.size(), 1u);
        EXPECT_EQ(emo->attachments[0].name, "E0Many.zcphat.x0");
    }
    EXPECT_EQ(character->mesh->attachments.size(), ownAttachments + 1);
    EXPECT_NE(ReadBytes(log).find("Many.zcp: over the pack's animation budget of 64"),
              std::string::npos)
        << ReadBytes(log);
}

}  // namespace
