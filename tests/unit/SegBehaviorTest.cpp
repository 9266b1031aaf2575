/*
 * Checks how a character's behaviour picks, chains and replaces animation segments, by running a
 * real character through fixed steps. Keys, playlists, walking and direct calls only leave a
 * pending request; a later frame with a positive step turns it into the current segment and tells
 * the listener. The tests therefore make a request, run frames, then compare the current segment
 * or the logged names of the starts. Later tests swap in catalogues of their own, with zero or
 * negative lengths or with nothing at all, to show that playback neither stalls nor fails on them.
 */
#include <gtest/gtest.h>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationClock.h"
#include "characters/AnimationPlaylist.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "tests/support/CharacterFixture.h"
#include "tests/support/RenderFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

// Seconds of animation per frame. It is well below the third of a second a blend takes, so tests
// can look at the state in the middle of a blend.
constexpr double kStep = 0.02;

// Names the segments as they start.
struct StartLog {
    // Names are copied rather than segment pointers kept, so the log can still be compared after a
    // segment has been removed.
    std::vector<std::wstring> started;
    void Started(const SegmentRequest& request) { started.push_back(request.segment->segmentName); }
};

class SegBehaviorTest : public ::testing::Test {
  protected:
    // A fixture that is not ready fails here, and gtest then skips the test body, so the tests may
    // use the character and its behaviour without checking again. The behaviour stays owned by the
    // character; the pointer is only borrowed.
    void SetUp() override {
        ASSERT_TRUE(fixture.ready);
        behavior = fixture.character->behavior.get();
        listener = behavior->ListenForAnimationStarts(
            [this](const SegmentRequest& started) { log.Started(started); });
    }
    // The empty cluster name finds the character's own segments; one added under a cluster such as
    // "Pack" is not found this way.
    AnimationSegment* Named(const wchar_t* name) { return behavior->FindAnimation(name, L""); }
    AnimatedMesh& Mesh() { return *fixture.character->mesh; }
    // Frames until `seconds` of animation have passed.
    void Run(double seconds) {
        // Rounds up to whole frames: for 0.33 seconds it runs 17 frames, which is 0.34 seconds.
        for (double t = 0.0; t < seconds; t += kStep) fixture.Frame(kStep);
    }

    CharacterFixture fixture;
    SegBehavior* behavior = nullptr;
    StartLog log;
    int listener = 0;
};

TEST_F(SegBehaviorTest, IdlesByDefaultPlaysAHotKeyActionOnceThenIdlesAgain) {
    AnimationSegment* idle = Named(L"idle");
    ASSERT_EQ(behavior->GetDefault(), idle);
    fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, idle);
    EXPECT_EQ(Mesh().currentSegment, idle);
    // The idle shows the hat from the character's attachments.
    Attachment* hat = Mesh().FindAttachment("Hat");
    ASSERT_NE(hat, nullptr);
    EXPECT_NE(hat->rootFrame, nullptr);
    fixture.Frame(kStep);
    EXPECT_TRUE(hat->visible);

    // The action list holds indices into the segments, not pointers. Index 2 is the third action,
    // the one that number key 3 picks.
    AnimationSegment* action = behavior->segments[behavior->actionList[2]].get();
    ASSERT_NE(action->hotKey, 0);
    action->repeatTimes = 5;  // a key plays a segment once whatever the list says
    fixture.character->HandleAnimationKey(action->hotKey);
    fixture.Frame(kStep);
    ASSERT_EQ(behavior->current.segment, action);
    // The new track starts at the segment's start and blends in over a third of a second.
    const int track = Mesh().currentTrack;
    EXPECT_NEAR(Mesh().controller->GetTrackDescription(track).position, action->startTime, 1e-9);
    Run(0.33 + AnimationClock::kTick);  // the animation's clock may lag by half a tick
    EXPECT_FLOAT_EQ(Mesh().controller->GetTrackDescription(track).weight, 1.0f);
    // Two tracks take turns, so 1 - track is the one the idle was playing on. It has to be
    // switched off once the new one has full weight.
    EXPECT_FALSE(Mesh().controller->GetTrackDescription(1 - track).enabled);

    // The blend above has already used part of the action, so running its full length again is
    // sure to pass its end. Exactly three logged starts then prove that it played once in spite of
    // repeatTimes being 5.
    Run(action->endTime - action->startTime);
    EXPECT_EQ(behavior->current.segment, idle);
    EXPECT_EQ(log.started, (std::vector<std::wstring>{L"idle", action->segmentName, L"idle"}));
}

// One listener hears the starts: a later one takes its place, and a listener that goes ends
// only its own listening, so a window gone never hears and the one after it keeps hearing.
TEST_F(SegBehaviorTest, ALaterListenerTakesOverAndOnlyTheOneListeningCanStop) {
    StartLog later;
    const int second = behavior->ListenForAnimationStarts(
        [&later](const SegmentRequest& started) { later.Started(started); });
    EXPECT_NE(second, listener);
    behavior->StopListeningForAnimationStarts(listener);  // the first one goes: not listening
    fixture.Frame(kStep);
    EXPECT_TRUE(log.started.empty());
    EXPECT_EQ(later.started, std::vector<std::wstring>{L"idle"});

    // With the second listener gone the first is not put back: the action started by the key below
    // reaches neither log, and the later one keeps only its idle.
    behavior->StopListeningForAnimationStarts(second);
    fixture.character->HandleAnimationKey('3');
    fixture.Frame(kStep);
    EXPECT_EQ(later.started.size(), 1u);
    EXPECT_TRUE(log.started.empty());
}

TEST_F(SegBehaviorTest, KeysPickActionsByNumberAndUpperCaseHotKeysOnly) {
    fixture.Frame(kStep);
    fixture.character->HandleAnimationKey('3');
    fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, behavior->segments[behavior->actionList[2]].get());
    AnimationSegment* idle = Named(L"idle");
    ASSERT_EQ(idle->hotKey, 'I');
    fixture.character->HandleAnimationKey('i');
    // The lower case letter matches nothing although the idle's key is 'I', and zero is refused as
    // a key.
    EXPECT_FALSE(behavior->RequestByHotKey('i'));
    EXPECT_FALSE(behavior->RequestByHotKey(0));
    // This is ':', which counted from '1' would be index 9.
    fixture.character->HandleAnimationKey('9' + 1);  // past the action list: ignored
    fixture.character->busy = true;
    fixture.character->HandleAnimationKey('I');
    // A negative delay means that no request is pending, so none of the ignored keys, nor the
    // valid one pressed while the character was busy, has left anything to start later.
    EXPECT_LT(behavior->pendingDelay, 0.0);
    fixture.character->busy = false;
    fixture.character->HandleAnimationKey('I');
    // A request waits for a frame in which the engine's step is positive.
    fixture.Frame(0.0);
    EXPECT_NE(behavior->current.segment, idle);
    fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, idle);
}

TEST_F(SegBehaviorTest, PlaylistEntryRepeatsThenTheListAdvances) {
    AnimationPlaylist* playlist =
        fixture.character->playlists.emplace_back(std::make_unique<AnimationPlaylist>(L"Test"))
            .get();
    // Three plays of one entry, then a name that no segment has, then an ordinary entry.
    playlist->AddElement(PlaylistElement(L"wave", L"", 3, true, false, false));
    playlist->AddElement(PlaylistElement(L"gone", L"Pack", 1, true, false, true));
    playlist->AddElement(PlaylistElement(L"jump", L"", 1, true, false, false));
    fixture.character->currentPlaylist = playlist;
    // Passing -1 begins with the first entry. No frame has run yet, so the default idle never
    // starts and the log opens with the wave.
    behavior->RequestPlaylistEntry(playlist, -1);
    AnimationSegment* wave = Named(L"wave");
    AnimationSegment* jump = Named(L"jump");
    ASSERT_TRUE(wave && jump);
    // The next start comes when the transition out begins, so that part does not count towards the
    // time between two plays.
    const double waveLength = wave->endTime - wave->transitionOutTime - wave->startTime;
    // Chained starts wait while a blend still runs; give them room.
    Run(3 * (waveLength + 1.0));
    ASSERT_GE(log.started.size(), 3u);
    EXPECT_EQ(std::vector<std::wstring>(log.started.begin(), log.started.begin() + 3),
              (std::vector<std::wstring>(3, L"wave")));
    Run(2.0);
    // The missing entry gives the default in its place, then the list goes on.
    ASSERT_GE(log.started.size(), 4u);
    EXPECT_EQ(log.started[3], L"idle");
}

TEST_F(SegBehaviorTest, RunRepeatsWhileWalkingAndFinishesItsLoopAfterTheKeysAreReleased) {
    fixture.Frame(kStep);
    AnimationSegment* run = Named(L"run");
    ASSERT_EQ(behavior->runSegment, run);
    const double loop = run->endTime - run->transitionOutTime - run->startTime;
    // Long enough for at least three starts of the run. The walking keys are reported before each
    // frame, as they would be while held down.
    for (double t = 0.0; t < 2.5 * loop + 1.0; t += kStep) {
        fixture.character->WalkByArrowKeys(true, false, false, false);
        fixture.Frame(kStep);
    }
    EXPECT_EQ(behavior->current.segment, run);
    EXPECT_GE(std::count(log.started.begin(), log.started.end(), L"run"), 3);
    fixture.character->WalkByArrowKeys(false, false, false, false);
    fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, run);
    // One loop finishes the run from wherever it was when the keys were released; the extra second
    // leaves room for the blend to the idle.
    Run(loop + 1.0);
    EXPECT_EQ(behavior->current.segment, Named(L"idle"));
}

TEST_F(SegBehaviorTest, RandomRecoveryPicksFromTheRecoveryList) {
    // The choice is random, so it is drawn repeatedly. No frame runs in between, because only the
    // pending request matters here.
    for (int i = 0; i < 20; ++i) {
        behavior->RequestRandom();
        EXPECT_EQ(behavior->pending.segment->kind, kSegmentRecovery);
        EXPECT_TRUE(behavior->soundsDuringPhysics);
    }
    // With a single index in the list the draw has one possible result.
    behavior->recoveryList = {behavior->IndexOf(Named(L"rollup"))};
    behavior->RequestRandom();
    EXPECT_EQ(behavior->pending.segment, Named(L"rollup"));
}

TEST_F(SegBehaviorTest, RemovingAnEmoLeavesNothingPointingAtIt) {
    const std::size_t own = behavior->segments.size();
    auto emo = std::make_unique<AnimationSegment>();
    emo->segmentName = L"emo";
    emo->clusterName = L"Pack";
    emo->animationSet = 1;
    emo->endTime = 1.0;
    // After the removal this pointer is only compared as an address, never followed.
    AnimationSegment* added = emo.get();
    behavior->segments.push_back(std::move(emo));
    behavior->SetDefaultByIndex(static_cast<int>(own));
    behavior->RequestDefault();
    EXPECT_EQ(behavior->pending.segment, added);

    EXPECT_FALSE(behavior->RemoveAnimation(0));  // the character's own: stays
    EXPECT_EQ(behavior->segments.size(), own + 1);
    // The result is false here as well, although this segment does go; the size of the list tells
    // the two cases apart.
    EXPECT_FALSE(behavior->RemoveAnimation(static_cast<int>(own)));
    EXPECT_EQ(behavior->segments.size(), own);
    // The removed segment was both the default and the pending request. The default is cleared,
    // and GetDefault falls back to the first segment.
    EXPECT_EQ(behavior->defaultSegment, nullptr);
    EXPECT_EQ(behavior->GetDefault(), behavior->segments[0].get());
    EXPECT_NE(behavior->pending.segment, added);
    fixture.Frame(kStep);
    fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, Named(L"idle"));

    // Emos go with a rebuild of the catalogue; the character's own stay.
    behavior->segments.push_back(std::make_unique<AnimationSegment>());
    // A cluster name is all this segment is given, and the rebuild still drops it.
    behavior->segments.back()->clusterName = L"Pack";
    behavior->ClearAnimations(false);
    EXPECT_EQ(behavior->segments.size(), own);
}

TEST(SegBehaviorLog, EachListedKindIsOneLogEntry) {
    const std::string folder = WriteQuadCharacter();
    const std::string log = MakeTempFolder("SegBehaviorLog") + "debugLog.txt";
    // The log must be open before the character is built, since loading the catalogue writes the
    // entries, and closed before the file is read.
    OpenDebugLogAt(log);
    {
        CharacterFixture fixture(folder + "Model/Quad.x", folder + "XML/Animation.xml");
        ASSERT_TRUE(fixture.ready);
    }
    CloseDebugLog();
    const std::string text = ReadFileText(log);
    EXPECT_NE(text.find("idle,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("run,\n"), std::string::npos) << text;
    // A comma alone on its line would be an empty entry between two kinds.
    EXPECT_EQ(text.find(",\n,\n"), std::string::npos) << text;
}

std::string ActionXml(const std::string& name, double start, double end, double transition) {
    return "<segment><segment_name>" + name + "</segment_name><start_time>" +
           std::to_string(start) + "</start_time><end_time>" + std::to_string(end) +
           "</end_time><transition_out_time>" + std::to_string(transition) +
           "</transition_out_time><segment_type>action</segment_type></segment>";
}

// Actions without length keep their number keys, and playing them never stalls the list.
TEST(SegBehaviorOddTimes, EmptyAndReversedActionsKeepTheirKeysAndPlayThrough) {
    const std::string folder = WriteQuadCharacter();
    // The idle is no action, so the number keys begin with "empty". That one has no length but a
    // transition of 0.7 seconds; "reversed" ends 0.6 seconds before it starts.
    WriteFile(folder + "XML/Animation.xml",
              "<animations><segment><segment_name>idle</segment_name><start_time>0</start_time>"
              "<end_time>1</end_time><transition_out_time>0.2</transition_out_time>"
              "<segment_type>idle</segment_type></segment>" +
                  ActionXml("empty", 0.5, 0.5, 0.7) + ActionXml("reversed", 0.8, 0.2, 0.1) +
                  ActionXml("wave", 0.0, 1.0, 0.2) + "</animations>");
    CharacterFixture fixture(folder + "Model/Quad.x", folder + "XML/Animation.xml");
    ASSERT_TRUE(fixture.ready);
    SegBehavior* behavior = fixture.character->behavior.get();
    StartLog log;
    behavior->ListenForAnimationStarts(
        [&log](const SegmentRequest& started) { log.Started(started); });
    fixture.Frame(kStep);
    const wchar_t* byKey[] = {L"empty", L"reversed", L"wave"};
    for (char key = '1'; key <= '3'; ++key) {
        fixture.character->HandleAnimationKey(key);
        // A single frame is enough although the previous segment started only one step earlier: a
        // key does not wait for a running blend as chained starts do.
        fixture.Frame(kStep);
        ASSERT_NE(behavior->current.segment, nullptr);
        EXPECT_EQ(behavior->current.segment->segmentName, byKey[key - '1']);
    }

    // An empty segment repeated by a playlist entry: each play takes a frame or two, then the
    // list goes on.
    AnimationPlaylist* playlist =
        fixture.character->playlists.emplace_back(std::make_unique<AnimationPlaylist>(L"Odd"))
            .get();
    playlist->AddElement(PlaylistElement(L"empty", L"", 5, true, false, false));
    playlist->AddElement(PlaylistElement(L"wave", L"", 1, true, false, false));
    fixture.character->currentPlaylist = playlist;
    behavior->RequestPlaylistEntry(playlist, -1);
    // The key presses above have already logged a wave, which would end the loop below before its
    // first frame.
    log.started.clear();
    // The limit of 100 frames, two seconds of animation, turns a stalled list into a failed
    // comparison instead of an endless loop.
    for (int frame = 0;
         frame < 100 && std::count(log.started.begin(), log.started.end(), L"wave") == 0; ++frame)
        fixture.Frame(kStep);
    std::vector<std::wstring> expected(5, L"empty");
    expected.push_back(L"wave");
    EXPECT_EQ(log.started, expected);
}

TEST(SegBehaviorWithoutSegments, AnEmptyListPlaysNothingAndDoesNotFail) {
    CharacterFixture fixture;
    ASSERT_TRUE(fixture.ready);
    SegBehavior* behavior = fixture.character->behavior.get();
    // Loading from a path that does not exist replaces the fixture's catalogue with an empty one.
    // Each kind of request and a number key must then find nothing to play, and the frames must
    // run without a current segment.
    behavior->LoadAnimations(L"/nonexistent/XML/Animation.xml");
    EXPECT_TRUE(behavior->segments.empty());
    behavior->RequestRandom();
    behavior->RequestDefault();
    behavior->RequestRun();
    fixture.character->HandleAnimationKey('1');
    for (int i = 0; i < 5; ++i) fixture.Frame(kStep);
    EXPECT_EQ(behavior->current.segment, nullptr);
}

}  // namespace
