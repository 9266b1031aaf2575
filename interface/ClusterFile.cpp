#include "interface/ClusterFile.h"

#include <cstring>

#include "engine/DebugLog.h"
#include "engine/XmlFile.h"
#include "interface/ZipArchiveEntryPath.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;

int IntAttribute(const tinyxml2::XMLElement& element, const char* name) {
    int value = 0;
    QueryIntAttribute(element, name, &value);
    return value;
}

float FloatAttribute(const tinyxml2::XMLElement& element, const char* name) {
    double value = 0.0;
    QueryDoubleAttribute(element, name, &value);
    return static_cast<float>(value);
}

bool IsCentre(const tinyxml2::XMLElement& element, const char* name) {
    const char* text = element.Attribute(name);
    return text != nullptr && std::strcmp(text, "center") == 0;
}

bool ReadRegion(const tinyxml2::XMLElement& element, ObstacleRegion* region) {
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

// Pictures and sounds are files of the pack: a name leading elsewhere is not read.
bool PackFileName(const char* name) {
    if (IsSafeEntryName(name)) return true;
    LogText(std::string("Collider file names a file outside its pack: ") + name);
    return false;
}

}  // namespace

bool ReadClusterFile(const std::string& folder, const std::string& fileName, int halfWidth,
                     int halfHeight, std::vector<ClusterSpec>* clusters) {
    clusters->clear();
    const std::string path = folder + fileName;
    XmlFile document;
    if (!document.Load(path)) {
        LogText("Collider file not read: " + path);
        return false;
    }
    const tinyxml2::XMLElement* list = document.FirstChildElement("clusters");
    if (list == nullptr) return true;
    for (const tinyxml2::XMLElement* item = list->FirstChildElement("cluster"); item;
         item = item->NextSiblingElement()) {
        ClusterSpec cluster;
        for (const tinyxml2::XMLElement* region = item->FirstChildElement("region"); region;
             region = region->NextSiblingElement("region")) {
            ObstacleRegion read;
            if (ReadRegion(*region, &read)) cluster.regions.push_back(read);
        }
        if (cluster.regions.empty()) continue;
        for (const tinyxml2::XMLElement* sound = item->FirstChildElement("sound"); sound;
             sound = sound->NextSiblingElement("sound")) {
            const char* name = sound->Attribute("name");
            if (name != nullptr && PackFileName(name)) cluster.soundPaths.push_back(folder + name);
        }
        cluster.x = IntAttribute(*item, "x") + (IsCentre(*item, "alignx") ? halfWidth : 0);
        cluster.y = IntAttribute(*item, "y") + (IsCentre(*item, "aligny") ? halfHeight : 0);
        const char* image = item->Attribute("image");
        if (image != nullptr && PackFileName(image)) cluster.picturePath = folder + image;
        clusters->push_back(std::move(cluster));
    }
    return true;
}
