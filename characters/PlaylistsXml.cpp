/*
 * Converts playlists between memory and an XML file in which "playlist" elements hold "element"
 * entries. Reading appends to the caller's list and checks each entry against the behaviour,
 * gathering the packs of absent animations. Writing puts out the attributes that reading takes in;
 * the missing mark is not stored but worked out anew at each read.
 */
#include "characters/PlaylistsXml.h"

#include <string_view>

#include "characters/AnimationPlaylist.h"
#include "characters/AnimationSegment.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"

namespace {

// Far beyond what a user makes by hand, and small enough that every menu and list that shows
// the playlists stays quick and within what a window can be.
constexpr std::size_t kMaxPlaylists = 1000;
constexpr std::size_t kMaxPlaylistElements = 1000;
// Measured on the converted wide name, not on the bytes in the file.
constexpr std::size_t kMaxPlaylistNameLength = 256;

// A std::string must not be built from a null pointer, so an absent attribute becomes the empty
// string, the same as an empty one.
std::string AttributeText(const tinyxml2::XMLElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

}  // namespace

bool ReadPlaylistsXml(std::vector<std::unique_ptr<AnimationPlaylist>>* playlists,
                      const std::string& path, const SegBehavior* behavior,
                      std::string* missingPacks) {
    std::vector<std::string> missing;
    XmlFile document;
    std::size_t beyondCount = 0;
    if (document.Load(path) && document.RootElement()) {
        for (const tinyxml2::XMLElement* list =
                 document.RootElement()->FirstChildElement("playlist");
             list; list = list->NextSiblingElement("playlist")) {
            const char* name = list->Attribute("name");
            if (!name) continue;
            // With 998 playlists already in the list and five good ones in the file, two are added
            // and three counted. They are logged as one number after the loop, not with a line
            // each.
            if (playlists->size() >= kMaxPlaylists) {
                ++beyondCount;
                continue;
            }
            std::wstring wideName = NarrowToWide(name);
            // Tested before anything is appended, so a playlist left out here takes no place in
            // the total.
            if (wideName.size() > kMaxPlaylistNameLength) {
                LogText("Playlist left out, its name is longer than " +
                        std::to_string(kMaxPlaylistNameLength) +
                        " characters: " + WideToNarrow(wideName.substr(0, 40)) + "... in " + path);
                continue;
            }
            auto playlist = std::make_unique<AnimationPlaylist>(std::move(wideName));
            std::size_t elementCount = 0;
            for (const tinyxml2::XMLElement* entry = list->FirstChildElement("element"); entry;
                 entry = entry->NextSiblingElement("element")) {
                // Element 1000 still passes and element 1001 ends the loop; the shortened playlist
                // is appended all the same.
                if (++elementCount > kMaxPlaylistElements) {
                    LogText("Playlist cut to its first " + std::to_string(kMaxPlaylistElements) +
                            " elements: " + name + " in " + path);
                    break;
                }
                const std::wstring animation = NarrowToWide(AttributeText(*entry, "name"));
                const std::string cluster = AttributeText(*entry, "clusterName");
                // As written: a count below 1 plays the animation once.
                int repeatTimes = 1;
                QueryIntAttribute(*entry, "repeatTimes", &repeatTimes);
                const char* playSound = entry->Attribute("playSound");
                const char* loopSound = entry->Attribute("loopSound");
                // Without a behaviour all entries count as missing. A pack is compared only with
                // the last one listed, so A, A, B, A is reported as A B A.
                const bool absent =
                    !behavior || !behavior->HasAnimation(animation, NarrowToWide(cluster));
                // Even an empty pack name is listed: the entry is missing all the same.
                if (absent && (missing.empty() || missing.back() != cluster))
                    missing.push_back(cluster);
                // The two flags have opposite defaults: the sound plays unless the text is exactly
                // "false", and loops only if it is exactly "true". An entry without either
                // attribute plays its sound once through.
                playlist->AddElement(
                    PlaylistElement(animation, NarrowToWide(cluster), repeatTimes,
                                    !(playSound && std::string_view(playSound) == "false"),
                                    loopSound && std::string_view(loopSound) == "true", absent));
            }
            playlists->push_back(std::move(playlist));
        }
    }
    if (beyondCount > 0) {
        LogText(std::to_string(beyondCount) + " playlists left out, a character holds at most " +
                std::to_string(kMaxPlaylists) + ": " + path);
    }
    if (missingPacks) {
        missingPacks->clear();
        for (const std::string& pack : missing) {
            if (!missingPacks->empty()) *missingPacks += ' ';
            *missingPacks += pack;
        }
    }
    // Taken from the list and not from the text: a single missing entry with an empty pack name
    // gives true although missingPacks is empty.
    return !missing.empty();
}

bool WritePlaylistsXml(const std::vector<const AnimationPlaylist*>& playlists,
                       const std::string& path) {
    XmlWriter document;
    tinyxml2::XMLElement* root = document.Add("playlists");
    for (const AnimationPlaylist* playlist : playlists) {
        tinyxml2::XMLElement* list = document.Add(root, "playlist");
        list->SetAttribute("name", WideToNarrow(playlist->name).c_str());
        for (const PlaylistElement& element : playlist->elements) {
            tinyxml2::XMLElement* entry = document.Add(list, "element");
            entry->SetAttribute("name", WideToNarrow(element.name).c_str());
            entry->SetAttribute("clusterName", WideToNarrow(element.clusterName).c_str());
            entry->SetAttribute("repeatTimes", element.repeatTimes);
            // These must stay the exact words that ReadPlaylistsXml compares with; a loopSound of
            // "1" would be read back as off.
            entry->SetAttribute("playSound", element.playSound ? "true" : "false");
            entry->SetAttribute("loopSound", element.loopSound ? "true" : "false");
        }
    }
    if (!document.Save(path)) {
        LogText("Can't write playlists to " + path);
        return false;
    }
    return true;
}
