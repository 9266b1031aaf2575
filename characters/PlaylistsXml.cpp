#include "characters/PlaylistsXml.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "characters/AnimationPlaylist.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DurableRename.h"
#include "engine/StringHelpers.h"

namespace {

std::string AttributeText(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

}  // namespace

void ReadPlaylistsXml(std::vector<AnimationPlaylist*>* playlists, const std::string& path,
                      const SegBehavior* behavior, std::string* missingPacks) {
    std::vector<std::string> missing;
    TiXmlDocument document;
    if (document.LoadFile(path.c_str()) && document.RootElement()) {
        for (const TiXmlElement* list = document.RootElement()->FirstChildElement("playlist"); list;
             list = list->NextSiblingElement("playlist")) {
            const char* name = list->Attribute("name");
            if (!name) continue;
            auto* playlist = new AnimationPlaylist(NarrowToWide(name));
            for (const TiXmlElement* entry = list->FirstChildElement("element"); entry;
                 entry = entry->NextSiblingElement("element")) {
                const std::wstring animation = NarrowToWide(AttributeText(*entry, "name"));
                const std::string cluster = AttributeText(*entry, "clusterName");
                int repeatTimes = 1;
                entry->QueryIntAttribute("repeatTimes", &repeatTimes);
                const char* playSound = entry->Attribute("playSound");
                const char* loopSound = entry->Attribute("loopSound");
                const bool absent =
                    !behavior || !behavior->HasAnimation(animation, NarrowToWide(cluster));
                if (absent && (missing.empty() || missing.back() != cluster))
                    missing.push_back(cluster);
                playlist->AddElement(
                    PlaylistElement(animation, NarrowToWide(cluster), repeatTimes,
                                    !(playSound && std::string_view(playSound) == "false"),
                                    loopSound && std::string_view(loopSound) == "true", absent));
            }
            playlists->push_back(playlist);
        }
    }
    if (missingPacks) {
        missingPacks->clear();
        for (const std::string& pack : missing) {
            if (!missingPacks->empty()) *missingPacks += ' ';
            *missingPacks += pack;
        }
    }
}

bool WritePlaylistsXml(const std::vector<AnimationPlaylist*>& playlists, const std::string& path) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("playlists");
    document.LinkEndChild(root);
    for (const AnimationPlaylist* playlist : playlists) {
        auto* list = new TiXmlElement("playlist");
        list->SetAttribute("name", WideToNarrow(playlist->name));
        for (const PlaylistElement& element : playlist->elements) {
            auto* entry = new TiXmlElement("element");
            entry->SetAttribute("name", WideToNarrow(element.name));
            entry->SetAttribute("clusterName", WideToNarrow(element.clusterName));
            entry->SetAttribute("repeatTimes", element.repeatTimes);
            entry->SetAttribute("playSound", element.playSound ? "true" : "false");
            entry->SetAttribute("loopSound", element.loopSound ? "true" : "false");
            list->LinkEndChild(entry);
        }
        root->LinkEndChild(list);
    }
    const std::string temporary = path + ".new" + std::to_string(getpid());
    if (!document.SaveFile(temporary.c_str()) || !RenameDurably(temporary, path)) {
        std::remove(temporary.c_str());
        LogText("Can't write playlists to " + path);
        return false;
    }
    return true;
}
