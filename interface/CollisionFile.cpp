#include "interface/CollisionFile.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>

#include "engine/DebugLog.h"
#include "interface/InterfaceFile.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

float RealAttribute(const TiXmlElement& element, const char* name) {
    double value = 0.0;
    if (element.QueryDoubleAttribute(name, &value) != TIXML_SUCCESS || !std::isfinite(value))
        return 0.0f;
    return static_cast<float>(
        std::fmax(-kMaxContentExtent * 16.0, std::fmin(value, kMaxContentExtent * 16.0)));
}

int IntAttribute(const TiXmlElement& element, const char* name) {
    int value = 0;
    if (element.QueryIntAttribute(name, &value) != TIXML_SUCCESS) return 0;
    return BoundedExtent(value);
}

}  // namespace

std::vector<ObstacleRegion> ReadCollisionFile(const std::string& path) {
    std::vector<ObstacleRegion> regions;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) {
        LogText("Collision file not loaded: " + path);
        return regions;
    }
    const TiXmlElement* collision = document.FirstChildElement("collision");
    if (collision == nullptr) return regions;
    for (const TiXmlElement* element = collision->FirstChildElement("region"); element != nullptr;
         element = element->NextSiblingElement()) {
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
            region.width = RealAttribute(*element, "diameter");
        } else {
            continue;
        }
        regions.push_back(region);
    }
    return regions;
}
