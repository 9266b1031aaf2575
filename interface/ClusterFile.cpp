/*
 * Turns a collider set's XML into cluster specs, taking regions first, since a cluster without a
 * usable region is dropped before it costs a place or any budget. Helpers bound each number as it
 * is read, so later sums and float conversions start from limited values. File names pass two
 * gates in order: they must stay inside the pack, then the budget must accept the file. A refused
 * picture or sound leaves its field out and keeps the cluster, while a refused region is skipped
 * and the reading goes on.
 */
#include "interface/ClusterFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/Ragdoll.h"
#include "engine/DebugLog.h"
#include "engine/XmlFile.h"
#include "interface/PackBudget.h"
#include "interface/ZipArchiveEntryPath.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
// X places windows with 16-bit coordinates: a position beyond them is on no screen.
constexpr int kMaxPosition = 32767;
// Sizes of a region beyond this are no picture's.
constexpr double kMaxRegionExtent = 65536.0;

// An absent attribute leaves the initial 0. Clamping here, before a centre offset is added, keeps
// a huge value in the file from overflowing that sum.
int PositionAttribute(const tinyxml2::XMLElement& element, const char* name) {
    int value = 0;
    QueryIntAttribute(element, name, &value);
    return std::clamp(value, -kMaxPosition, kMaxPosition);
}

// An absent number is 0; false when it is not finite ("nan", "inf", beyond a double).
bool RealAttribute(const tinyxml2::XMLElement& element, const char* name, float* value) {
    // The finite test must come before the clamp: std::clamp hands a NaN back unchanged. On
    // failure *value is not written.
    double read = 0.0;
    QueryDoubleAttribute(element, name, &read);
    if (!std::isfinite(read)) {
        LogText(std::string("Collider region left out: \"") + name + "\" is no number");
        return false;
    }
    *value = static_cast<float>(std::clamp(read, -kMaxRegionExtent, kMaxRegionExtent));
    return true;
}

bool IsCentre(const tinyxml2::XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text != nullptr && std::strcmp(text, "center") == 0;
}

// May return false with the region partly filled, so the caller passes a fresh one for each
// element and drops it on false.
bool ReadRegion(const tinyxml2::XMLElement& element, ObstacleRegion* region) {
    const char* type = element.Attribute("type");
    if (type == nullptr) return false;
    region->x = PositionAttribute(element, "x");
    region->y = PositionAttribute(element, "y");
    if (std::strcmp(type, "box") == 0) {
        region->kind = kRegionBox;
        float degrees = 0.0f;
        if (!RealAttribute(element, "width", &region->width) ||
            !RealAttribute(element, "height", &region->height) ||
            !RealAttribute(element, "rotation", &degrees))
            return false;
        // The file gives degrees and the region holds radians: 90 becomes about 1.5708.
        region->rotation = degrees * kRadiansPerDegree;
        return true;
    }
    if (std::strcmp(type, "cylinder") == 0) {
        region->kind = kRegionCylinder;
        // A cylinder keeps its diameter in width; height and rotation stay at the region's
        // defaults.
        return RealAttribute(element, "diameter", &region->width);
    }
    return false;
}

// Pictures and sounds are files of the pack: a name leading elsewhere is not read.
bool PackFileName(const char* name) {
    if (IsSafeEntryName(name)) return true;
    LogText(std::string("Collider file names a file outside its pack: ") + name);
    return false;
}

}  // namespace

bool ReadClusterFile(const std::string& folder, const std::string& fileName, int halfWidth,
                     int halfHeight, std::vector<ClusterSpec>* clusters,
                     CharacterPackTotal* total) {
    // Cleared before loading, so a caller that reuses its vector sees no clusters of an earlier
    // set after a failure.
    clusters->clear();
    const std::string path = folder + fileName;
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Collider file not read: " + path);
        return false;
    }
    const tinyxml2::XMLElement* list = document.FirstChildElement("clusters");
    if (list == nullptr) return true;
    PackBudget budget(path, total);
    for (const tinyxml2::XMLElement* item = list->FirstChildElement("cluster"); item;
         item = item->NextSiblingElement()) {
        ClusterSpec cluster;
        for (const tinyxml2::XMLElement* region = item->FirstChildElement("region"); region;
             region = region->NextSiblingElement("region")) {
            ObstacleRegion read;
            if (ReadRegion(*region, &read)) cluster.regions.push_back(read);
        }
        if (cluster.regions.empty()) continue;
        // Tested after the empty-region check, so clusters without regions neither count towards
        // the limit nor set off the log line.
        if (clusters->size() == static_cast<std::size_t>(kMaxColliderObstacles)) {
            LogText("Collider file has more clusters than the " +
                    std::to_string(kMaxColliderObstacles) +
                    " the game places; the rest left out: " + path);
            break;
        }
        for (const tinyxml2::XMLElement* sound = item->FirstChildElement("sound"); sound;
             sound = sound->NextSiblingElement("sound")) {
            const char* name = sound->Attribute("name");
            if (name != nullptr && PackFileName(name) && budget.TakeSound(folder + name))
                cluster.soundPaths.push_back(folder + name);
        }
        // Clamped a second time because the offset can leave the range: x 32000 with "center" and
        // a halfWidth of 960 gives 32960, which becomes 32767.
        cluster.x =
            std::clamp(PositionAttribute(*item, "x") + (IsCentre(*item, "alignx") ? halfWidth : 0),
                       -kMaxPosition, kMaxPosition);
        cluster.y =
            std::clamp(PositionAttribute(*item, "y") + (IsCentre(*item, "aligny") ? halfHeight : 0),
                       -kMaxPosition, kMaxPosition);
        const char* image = item->Attribute("image");
        if (image != nullptr && PackFileName(image) && budget.TakePicture(folder + image))
            cluster.picturePath = folder + image;
        clusters->push_back(std::move(cluster));
    }
    return true;
}
