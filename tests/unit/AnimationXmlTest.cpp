/*
 * Checks how an animation list in XML becomes segments. The generated characters' lists are held
 * against the period of their own models; the other tests write a list into a temporary folder,
 * read it with the debug log open and compare both the segments and the logged text. Together they
 * fix what reading does with odd input: a bad value is replaced or kept but its segment stays,
 * while a text that is not XML yields no segments.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationXml.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "tests/support/RenderFixtures.h"

namespace {

using Segments = std::vector<std::unique_ptr<AnimationSegment>>;

// A file that can't be opened gives an empty string, so a search for a log line then fails instead
// of the read.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads `xml` as an animation list; returns the log.
std::string ReadList(const std::string& xml, Segments* segments) {
    // The log has to be open before the list is read, and it is closed before its text is fetched
    // so that the lines are in the file.
    const std::string folder = MakeTempFolder("AnimationXml");
    WriteFile(folder + "Animation.xml", xml);
    OpenDebugLogAt(folder + "debugLog.txt");
    ReadSegmentsXml(NarrowToWide(folder + "Animation.xml"), segments);
    CloseDebugLog();
    return ReadText(folder + "debugLog.txt");
}

// The children come after a fixed name, so a case has to spell out just the fields it is about.
std::string Segment(const std::string& children) {
    return "<segment><segment_name>s</segment_name>" + children + "</segment>";
}

TEST(AnimationXml, GeneratedCharacterListsFitTheirAnimation) {
    for (const char* name : {"Pip", "Bramble", "Nova"}) {
        SCOPED_TRACE(name);
        const std::string folder = GetExeDirectoryA() + "Glimmerons/" + name + "/";
        AnimatedMesh mesh;
        // The model is loaded for its period alone: a segment that ended later than that would ask
        // for time the animation doesn't have.
        ASSERT_TRUE(mesh.LoadMeshHierarchy(NarrowToWide(folder + "Model/" + name + ".x")));
        const double period = mesh.GetPeriod();
        ASSERT_GT(period, 0.0);
        Segments segments;
        OpenDebugLogAt(MakeTempFolder("AnimationXml") + "debugLog.txt");
        ReadSegmentsXml(NarrowToWide(folder + "XML/Animation.xml"), &segments);
        CloseDebugLog();
        // The kinds counted below add up to this: 1 idle + 1 run + 3 recovery + 9 action = 14.
        ASSERT_EQ(segments.size(), 14u);
        // Indexed by the segment's kind itself, so the array has to be large enough for the
        // highest kind value.
        int kinds[6] = {};
        for (const auto& segment : segments) {
            EXPECT_GE(segment->startTime, 0.0);
            EXPECT_LT(segment->startTime, segment->endTime);
            EXPECT_LE(segment->endTime, period);
            EXPECT_EQ(segment->name, segment->segmentName);
            ++kinds[segment->kind];
        }
        EXPECT_EQ(kinds[kSegmentIdle], 1);
        EXPECT_EQ(kinds[kSegmentRun], 1);
        EXPECT_EQ(kinds[kSegmentRecovery], 3);
        EXPECT_EQ(kinds[kSegmentAction], 9);
        // The idle segment has to come first in the list, not merely be present.
        const AnimationSegment& idle = *segments[0];
        EXPECT_EQ(idle.segmentName, L"idle");
        EXPECT_EQ(idle.kind, kSegmentIdle);
        EXPECT_EQ(idle.hotKey, 'I');
        ASSERT_EQ(idle.attachments.size(), 1u);
        EXPECT_FALSE(idle.attachments[0].name.empty());
    }
}

TEST(AnimationXml, ReadsEveryFieldAndKeepsDefaultsOfMissingOnes) {
    Segments segments;
    // The names of the root and of elements other than segments don't matter. Several values are
    // loose on purpose: "1.5s" reads as 1.5, a loop_sound of 2 counts as true, and "Wx" gives its
    // first letter as the key.
    ReadList(
        "<anything>"
        "<segment><segment_name>wave</segment_name><start_time>1.5s</start_time>"
        "<end_time>3</end_time><transition_out_time>0.25</transition_out_time>"
        "<segment_id>7</segment_id><repeat_times>4</repeat_times><priority>2</priority>"
        "<sound>Wave.wav</sound><loop_sound>2</loop_sound>"
        "<segment_type>action</segment_type><assigned_key>Wx</assigned_key>"
        "<attachment name=\"Hat\" showtime=\"0.5\" hidetime=\"1\"/>"
        "<attachment name=\"Second\"/></segment>"
        "<other/><segment><start_time>0</start_time><end_time>1</end_time></segment>"
        "</anything>",
        &segments);
    ASSERT_EQ(segments.size(), 2u);
    const AnimationSegment& wave = *segments[0];
    EXPECT_EQ(wave.segmentName, L"wave");
    EXPECT_DOUBLE_EQ(wave.startTime, 1.5);
    EXPECT_DOUBLE_EQ(wave.endTime, 3.0);
    EXPECT_DOUBLE_EQ(wave.transitionOutTime, 0.25);
    EXPECT_EQ(wave.segmentId, 7);
    EXPECT_EQ(wave.repeatTimes, 4);
    EXPECT_EQ(wave.priority, 2);
    EXPECT_EQ(wave.sound, "Wave.wav");
    EXPECT_TRUE(wave.defaultLoopSound);
    EXPECT_EQ(wave.kind, kSegmentAction);
    EXPECT_EQ(wave.hotKey, 'W');
    ASSERT_EQ(wave.attachments.size(), 1u);  // only the first one counts
    EXPECT_DOUBLE_EQ(wave.attachments[0].showTime, 0.5);
    EXPECT_DOUBLE_EQ(wave.attachments[0].hideTime, 1.0);

    // The second segment has nothing but times, so what it holds otherwise are the defaults, among
    // them a transition of 0.7 s.
    const AnimationSegment& bare = *segments[1];
    EXPECT_TRUE(bare.segmentName.empty());
    EXPECT_DOUBLE_EQ(bare.transitionOutTime, 0.7);
    EXPECT_EQ(bare.kind, kSegmentUniversal);
    EXPECT_EQ(bare.hotKey, 0);
    EXPECT_TRUE(bare.defaultPlaySound);
    EXPECT_FALSE(bare.defaultLoopSound);
    // `id` is separate from the `segmentId` of the file and differs between segments even where
    // the file gives none.
    EXPECT_NE(bare.id, wave.id);
}

// `segments` is how many are still read: one for a bad value, which costs its segment nothing
// else, and none where the XML itself can't be parsed.
struct BrokenCase {
    const char* what;
    std::string xml;
    std::size_t segments;
    const char* logged;  // part of the log line, empty for none
};

TEST(AnimationXml, BrokenListsAreLoggedAndReadAsFarAsTheyGo) {
    // Valid times, so that the field under test is the one thing wrong with the segment.
    const std::string times = "<start_time>1</start_time><end_time>2</end_time>";
    const BrokenCase cases[] = {
        {"not xml", "<animations><segment>", 0, "Can't read animation list"},
        {"empty file", "", 0, "Can't read animation list"},
        {"unknown kind", "<a>" + Segment(times + "<segment_type>Idle</segment_type>") + "</a>", 1,
         "unknown segment_type"},
        {"repeat count too high",
         "<a>" + Segment(times + "<repeat_times>99</repeat_times>") + "</a>", 1, "repeat_times 99"},
        {"repeat count negative",
         "<a>" + Segment(times + "<repeat_times>-5</repeat_times>") + "</a>", 1, "repeat_times -5"},
        {"priority too high", "<a>" + Segment(times + "<priority>7</priority>") + "</a>", 1,
         "priority 7"},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        Segments segments;
        const std::string log = ReadList(c.xml, &segments);
        EXPECT_EQ(segments.size(), c.segments);
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        for (const auto& segment : segments) {
            // Out-of-range values are brought into range, not refused: 99 and -5 repeats both have
            // to end up within 1 to 25, and a priority of 7 at no more than 3.
            EXPECT_GE(segment->repeatTimes, 1);
            EXPECT_LE(segment->repeatTimes, 25);
            EXPECT_LE(segment->priority, 3);
        }
    }
    Segments none;
    // A missing file leaves the list as it was, here empty.
    ReadSegmentsXml(L"/nonexistent/Animation.xml", &none);
    EXPECT_TRUE(none.empty());
}

// The expected times are those after reading. A missing end time reads as 0 and a missing
// transition as 0.7, even where that puts the end before the start.
struct TimesCase {
    const char* what;
    std::string children;
    double start, end, transition;
};

// Every segment stays in its place with its times as written: the number keys index the
// action list, so leaving one out would move every later action to another key.
TEST(AnimationXml, TimesAreKeptAsWrittenAndNoSegmentIsLeftOut) {
    // Text without a number reads as 0 and a trailing unit is ignored, so "x" gives 0 and "12.5s"
    // gives 12.5. Values that are not finite also read as 0, and that includes the transition:
    // "-inf" gives 0, not the default 0.7.
    const TimesCase cases[] = {
        {"no end time", "<start_time>1</start_time>", 1.0, 0.0, 0.7},
        {"end before start", "<start_time>2</start_time><end_time>1</end_time>", 2.0, 1.0, 0.7},
        {"empty range", "<start_time>3</start_time><end_time>3</end_time>", 3.0, 3.0, 0.7},
        {"negative start", "<start_time>-1</start_time><end_time>4</end_time>", -1.0, 4.0, 0.7},
        {"transition longer than the segment",
         "<start_time>1</start_time><end_time>2</end_time>"
         "<transition_out_time>5</transition_out_time>",
         1.0, 2.0, 5.0},
        {"negative transition",
         "<end_time>2</end_time><transition_out_time>-1</transition_out_time>", 0.0, 2.0, -1.0},
        {"text where numbers belong", "<start_time>x</start_time><end_time>12.5s</end_time>", 0.0,
         12.5, 0.7},
        {"no finite number",
         "<start_time>nan</start_time><end_time>1e999999</end_time>"
         "<transition_out_time>-inf</transition_out_time>",
         0.0, 0.0, 0.0},
    };
    // The cases share one list, so a segment left out would shift the later ones and show up as a
    // wrong name.
    std::string xml = "<a>";
    for (const TimesCase& c : cases)
        xml += "<segment><segment_name>" + std::string(c.what) + "</segment_name>" + c.children +
               "<segment_type>action</segment_type></segment>";
    Segments segments;
    const std::string log = ReadList(xml + "</a>", &segments);
    // This has to stop the test on a mismatch, because the loop below uses the segment's index for
    // `cases` too.
    ASSERT_EQ(segments.size(), std::size(cases));
    EXPECT_NE(log.find("end_time \"1e999999\" is not a finite number, read as 0"),
              std::string::npos)
        << log;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const TimesCase& c = cases[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(segments[i]->segmentName, NarrowToWide(c.what));
        EXPECT_DOUBLE_EQ(segments[i]->startTime, c.start);
        EXPECT_DOUBLE_EQ(segments[i]->endTime, c.end);
        EXPECT_DOUBLE_EQ(segments[i]->transitionOutTime, c.transition);
    }
}

}  // namespace
