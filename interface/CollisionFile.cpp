/*
 * Reads the regions of a window outline into a list, replacing unreadable numbers by 0 and
 * bounding the rest, so a bad number alters its region but does not remove it. An element without
 * a known type adds nothing, and the reading goes on with its next sibling.
 */
#include "interface/CollisionFile.h"

#include <cmath>
#include <cstring>

#include "engine/DebugLog.h"
#include "engine/XmlFile.h"
#include "interface/InterfaceFile.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float RealAttribute(const tinyxml2::XMLElement& element, const char* name) {
    double value = 0.0;
    // The finite test has to come first: fmin and fmax ignore a NaN operand, so "nan" would
    // otherwise come out as the upper limit instead of 0.
    if (!QueryDoubleAttribute(element, name, &value) || !std::isfinite(value)) return 0.0f;
    return static_cast<float>(
        std::fmax(-kMaxContentExtent * 16.0, std::fmin(value, kMaxContentExtent * 16.0)));
}

int IntAttribute(const tinyxml2::XMLElement& element, const char* name) {
    int value = 0;
    if (!QueryIntAttribute(element, name, &value)) return 0;
    return BoundedExtent(value);
}

}  // namespace

std::vector<ObstacleRegion> ReadCollisionFile(const std::string& path) {
    // Returned empty both when the file does not load and when it has no "collision" element; only
    // the first case is logged.
    std::vector<ObstacleRegion> regions;
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Collision file not loaded: " + path);
        return regions;
    }
    const tinyxml2::XMLElement* collision = document.FirstChildElement("collision");
    if (collision == nullptr) return regions;
    for (const tinyxml2::XMLElement* element = collision->FirstChildElement("region");
         element != nullptr; element = element->NextSiblingElement()) {
        const char* type = element->Attribute("type");
        if (type == nullptr) continue;
        ObstacleRegion region;
        region.x = IntAttribute(*element, "x");
        region.y = IntAttribute(*element, "y");
        if (std::strcmp(type, "box") == 0) {
            region.kind = kRegionBox;
            region.width = RealAttribute(*element, "width");
            region.height = RealAttribute(*element, "height");
            region.rotation = RealAttribute(*element, "rotation") * kDegreesToRadians;
        } else if (std::strcmp(type, "cylinder") == 0) {
            region.kind = kRegionCylinder;
            // The diameter goes into width; height and rotation keep the region's defaults.
            region.width = RealAttribute(*element, "diameter");
        } else {
            continue;
        }
        regions.push_back(region);
    }
    return regions;
}
