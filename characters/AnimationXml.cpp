/*
 * Turns an animation list in XML into segment objects, one for each "segment" child of the root.
 * ReadSegmentsXml loads the document and walks those elements, and ReadSegment fills one object
 * through small helpers that fetch a child's text and convert it. A missing child leaves the field
 * at its default, while unusable numbers are replaced instead of rejecting the segment.
 */
#include "characters/AnimationXml.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"

namespace {

constexpr int kMaxPriority = 3;

// Tells a missing child (null) from one without text (an empty string). The callers skip the field
// on null, but an empty element still overwrites the default: an empty transition_out_time gives
// 0, a missing one keeps 0.7.
const char* ChildText(const tinyxml2::XMLElement& segment, const char* name) {
    const tinyxml2::XMLElement* child = segment.FirstChildElement(name);
    if (!child) return nullptr;
    const char* text = child->GetText();
    return text ? text : "";
}

// The longest leading number of the text, 0 when it starts with none. "inf", "nan" and
// numbers past the double range are no time a segment can play: read as 0, logged.
double LeadingDecimal(const char* text, const char* field, const std::string& segment) {
    const double value = std::strtod(text, nullptr);
    if (std::isfinite(value)) return value;
    LogText("Animation.xml: " + segment + ": " + field + " \"" + text +
            "\" is not a finite number, read as 0");
    return 0.0;
}
int LeadingInteger(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    // Clamped while still a long, because a larger value might not fit the int.
    return static_cast<int>(std::clamp<long>(value, -1000000, 1000000));
}

int ClampedCount(const char* text, int maximum, const char* field, const std::string& segment) {
    const int value = LeadingInteger(text);
    // The lower bound is 1, so "0", a negative number or text without a leading number all become
    // 1. A priority of "5" becomes 3. Only a changed value is logged.
    const int clamped = std::clamp(value, 1, maximum);
    if (clamped != value) {
        LogText("Animation.xml: " + segment + ": " + field + " " + std::to_string(value) +
                " kept within 1.." + std::to_string(maximum));
    }
    return clamped;
}

void ReadSegment(const tinyxml2::XMLElement& element, AnimationSegment* segment) {
    if (const char* text = ChildText(element, "segment_name")) {
        segment->segmentName = NarrowToWide(text);
        segment->name = segment->segmentName;
    }
    // Taken after the name is read, since the log lines below use it to say which segment they
    // mean. It is empty for a segment without a name.
    const std::string label = WideToNarrow(segment->segmentName);
    if (const char* text = ChildText(element, "start_time"))
        segment->startTime = LeadingDecimal(text, "start_time", label);
    if (const char* text = ChildText(element, "end_time"))
        segment->endTime = LeadingDecimal(text, "end_time", label);
    if (const char* text = ChildText(element, "transition_out_time"))
        segment->transitionOutTime = LeadingDecimal(text, "transition_out_time", label);
    if (const char* text = ChildText(element, "segment_id"))
        segment->segmentId = LeadingInteger(text);
    if (const char* text = ChildText(element, "repeat_times"))
        segment->repeatTimes = ClampedCount(text, kMaxRepeatTimes, "repeat_times", label);
    if (const char* text = ChildText(element, "priority"))
        segment->priority = ClampedCount(text, kMaxPriority, "priority", label);
    if (const char* text = ChildText(element, "sound")) segment->sound = text;
    if (const char* text = ChildText(element, "loop_sound"))
        segment->defaultLoopSound = LeadingInteger(text) != 0;
    if (const char* text = ChildText(element, "segment_type")) {
        segment->kind = ParseSegmentType(text);
        // Universal is also the parser's fallback, so the text itself must be compared to tell a
        // real "universal" from an unknown name.
        if (segment->kind == kSegmentUniversal && std::string(text) != "universal") {
            LogText("Animation.xml: " + label + ": unknown segment_type \"" + text +
                    "\" taken as universal");
        }
    }
    // Only the first character counts. Empty text yields its terminating zero, the same value as
    // the default hotKey.
    if (const char* text = ChildText(element, "assigned_key")) segment->hotKey = text[0];
    // Only the first "attachment" child is read, so a segment gets at most one entry here.
    if (const tinyxml2::XMLElement* attachment = element.FirstChildElement("attachment")) {
        SegmentAttachment shown;
        if (const char* name = attachment->Attribute("name")) shown.name = name;
        QueryDoubleAttribute(*attachment, "showtime", &shown.showTime);
        QueryDoubleAttribute(*attachment, "hidetime", &shown.hideTime);
        segment->attachments.push_back(shown);
    }
}

}  // namespace

void ReadSegmentsXml(const std::wstring& path,
                     std::vector<std::unique_ptr<AnimationSegment>>* segments) {
    XmlFile document;
    if (!document.Load(WideToNarrow(path))) {
        LogText("Can't read animation list " + WideToNarrow(path) + ": " + document.Error());
        return;
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root) return;
    for (const tinyxml2::XMLElement* element = root->FirstChildElement("segment"); element;
         element = element->NextSiblingElement("segment")) {
        auto segment = std::make_unique<AnimationSegment>();
        ReadSegment(*element, segment.get());
        segments->push_back(std::move(segment));
    }
}
