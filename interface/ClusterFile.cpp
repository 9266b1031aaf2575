#include "interface/ClusterFile.h"

#include <tinyxml.h>

#include <cstring>

#include "engine/DebugLog.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

int IntAttribute(const TiXmlElement& element, const char* name) {
    int value = 0;
    element.QueryIntAttribute(name, &value);
    return value;
}

float FloatAttribute(const TiXmlElement& element, const char* name) {
    double value = 0.0;
    element.QueryDoubleAttribute(name, &value);
    return static_cast<float>(value);
}

bool IsCentre(const TiXmlElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text != nullptr && std::strcmp(text, "center") == 0;
}

bool ReadRegion(const TiXmlElement& element, ObstacleRegion* region) {
    const char* type = element.Attribute("type");
    if (type == nullptr) return false;
    region->x = IntAttribute(element, "x");
    region->y = IntAttribute(element, "y");
    if (std::strcmp(type, "box") == 0) {
        region->kind = kRegionBox;
        region->width = FloatAttribute(element, "width");
        region->height = FloatAttribute(element, "height");
        region->rotation = FloatAttribute(element, "rotation") * kRadiansPerDegree;
        return true;
    }
    if (std::strcmp(type, "cylinder") == 0) {
        region->kind = kRegionCylinder;
        region->width = FloatAttribute(element, "diameter");
        return true;
    }
    return false;
}

}  // namespace

bool ReadClusterFile(const std::string& folder, const std::string& fileName, int halfWidth,
                     int halfHeight, std::vector<ClusterSpec>* clusters) {
    clusters->clear();
    const std::string path = folder + fileName;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str())) {
        LogText("Collider file not read: " + path);
        return false;
    }
    const TiXmlElement* list = document.FirstChildElement("clusters");
    if (list == nullptr) return true;
    for (const TiXmlElement* item = list->FirstChildElement("cluster"); item;
         item = item->NextSiblingElement()) {
        ClusterSpec cluster;
        for (const TiXmlElement* region = item->FirstChildElement("region"); region;
             region = region->NextSiblingElement("region")) {
            ObstacleRegion read;
            if (ReadRegion(*region, &read)) cluster.regions.push_back(read);
        }
        if (cluster.regions.empty()) continue;
        for (const TiXmlElement* sound = item->FirstChildElement("sound"); sound;
             sound = sound->NextSiblingElement("sound")) {
            if (const char* name = sound->Attribute("name"))
                cluster.soundPaths.push_back(folder + name);
        }
        cluster.x = IntAttribute(*item, "x") + (IsCentre(*item, "alignx") ? halfWidth : 0);
        cluster.y = IntAttribute(*item, "y") + (IsCentre(*item, "aligny") ? halfHeight : 0);
        if (const char* image = item->Attribute("image")) cluster.picturePath = folder + image;
        clusters->push_back(std::move(cluster));
    }
    return true;
}
