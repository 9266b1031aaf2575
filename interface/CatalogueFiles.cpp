/*
 * Carries the user's choices between the catalogue in memory and two XML files. Installed content
 * is matched by what identifies it in its pack (archive and entry name, archive alone for a
 * collider set, segment and cluster name for an animation), and the file's display name and folder
 * are then laid over the match. Loading therefore needs the catalogue and the behaviour to hold
 * their items already, and reads the categories before the items that refer to them. Each
 * attribute a loader uses has to keep the name and meaning the matching save function gives it.
 */
#include "interface/CatalogueFiles.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "engine/XmlFile.h"
#include "interface/GdiCatalogue.h"
#include "interface/ZipArchiveEntryPath.h"

namespace {

constexpr int kMaxCategoryId = 1000000;

const char* CategoryTypeText(CategoryType type) {
    if (type == kCategoryCollider) return "collider";
    if (type == kCategoryGear) return "gear";
    return "emo";
}

// Reverses CategoryTypeText. The comparison is exact, so any other text, "Gear" with a capital
// included, becomes an emo category instead of an error.
CategoryType CategoryTypeFromText(const std::string& text) {
    if (text == "collider") return kCategoryCollider;
    if (text == "gear") return kCategoryGear;
    return kCategoryEmo;
}

// The first item of the list and every element after it at the same level.
const tinyxml2::XMLElement* FirstItem(const XmlFile& document, const char* list, const char* item) {
    // A null result for an absent list simply makes the caller's loop run zero times.
    const tinyxml2::XMLElement* element = document.FirstChildElement(list);
    return element ? element->FirstChildElement(item) : nullptr;
}

// The item's folder, or the Default folder (-1) when the file names none of the item's kind:
// the item would be listed nowhere and could not be managed.
int CategoryOf(const GdiCatalogue& catalogue, const tinyxml2::XMLElement& item, CategoryType type) {
    const char* text = item.Attribute("category");
    const int id = text ? StringToInt(text) : -1;
    // Default has no entry in the category list, so -1 is answered before the search and without a
    // log line.
    if (id == -1) return -1;
    for (const GdiCategory& category : catalogue.categories) {
        // The type has to match as well as the id: a skin that names folder 5 goes to Default when
        // folder 5 holds colliders.
        if (category.id == id && category.type == type) return id;
    }
    const char* name = item.Attribute("name");
    LogText(std::string("Catalogue item of a folder that does not exist put in Default: ") +
            (name ? name : "") + " (folder " + text + ")");
    return -1;
}

// Ids are handed out counting up from the highest read: one near the top of the int range
// would leave no room. Such an id is taken as none, and the category gets a new one.
int CategoryIdOf(const char* text) {
    const int id = StringToInt(text);
    // 1000000 is kept and 1000001 becomes -1. Items of the file that name the refused id are still
    // looked up by it, not by the new id the category gets.
    if (id <= kMaxCategoryId) return id;
    LogText(std::string("Category id out of range, a new one given: ") + text);
    return -1;
}

std::string Narrow(const std::wstring& text) { return WideToNarrow(text); }

// The item's "name"; null when it has none, or one that is not UTF-8 (a blank row, left out
// with a log line).
const char* TextName(const tinyxml2::XMLElement& item) {
    const char* name = item.Attribute("name");
    // An absent name passes through as null without a log line. Callers differ on null: a
    // category, skin or collider set is skipped whole, while an animation only keeps the name it
    // has.
    if (name == nullptr || IsUtf8Text(name)) return name;
    LogText("Catalogue name left out, it is not UTF-8: " + PrintableEntryName(name));
    return nullptr;
}

// An animation's sound is a file of the character's "Sounds/" folder: a name leading out of
// it (or that no file can have) is not read.
bool SoundFileName(const char* name) {
    if (IsSafeEntryName(name) && EntryNameProblem(name).empty()) return true;
    LogText("Catalogue sound left out, it names no file of the Sounds folder: " +
            PrintableEntryName(name));
    return false;
}

bool LoadDocument(XmlFile* document, const std::string& path) {
    if (document->Load(path)) return true;
    // XmlFile says nothing about a missing file; this line is what puts that case in the log.
    LogText("Catalogue file not read: " + path);
    return false;
}

bool SaveDocument(XmlWriter& document, const std::string& path) {
    if (document.Save(path)) return true;
    LogText("Catalogue file not written: " + path);
    return false;
}

void ReadSkinInUse(const XmlFile& document, GdiGearRecord* skin) {
    const tinyxml2::XMLElement* element = document.FirstChildElement("characterSkin");
    if (element == nullptr) return;
    if (const char* archive = element->Attribute("archive")) skin->archive = NarrowToWide(archive);
    // In the settings file "name" is the entry name inside the archive, as SaveSettingsXml writes
    // it, and not the display name that the categories file keeps under the same word.
    if (const char* name = element->Attribute("name")) skin->nameInArchive = NarrowToWide(name);
}

}  // namespace

std::string SettingsFilePath(const std::string& characterFolder) {
    // The names are joined without a separator, so characterFolder has to end in "/".
    const std::string settings = characterFolder + kSettingsFileName;
    struct stat info {};
    // A directory called "Settings.xml" does not count as the file. When neither spelling exists
    // the lower-case path is returned, so the result is no proof that there is a file to read.
    const bool exists = stat(settings.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    // Files written by other tools may carry the lower-case name.
    return exists ? settings : characterFolder + "settings.xml";
}

void ReadSettingsSkin(const std::string& path, GdiGearRecord* skin) {
    XmlFile document;
    // Quietly: the rebuild reads the whole file again and says when it could not.
    if (document.Load(path)) ReadSkinInUse(document, skin);
}

bool SaveCategoriesXml(const GdiCatalogue& catalogue, const SegBehavior* behavior,
                       const std::string& path) {
    XmlWriter document;
    tinyxml2::XMLElement* categories = document.Add("categories");
    for (const GdiCategory& category : catalogue.categories) {
        tinyxml2::XMLElement* item = document.Add(categories, "category");
        item->SetAttribute("id", category.id);
        item->SetAttribute("name", Narrow(category.name).c_str());
        item->SetAttribute("type", CategoryTypeText(category.type));
    }
    tinyxml2::XMLElement* skins = document.Add("skins");
    for (const GdiGearRecord& gear : catalogue.gearRecords) {
        tinyxml2::XMLElement* item = document.Add(skins, "skin");
        // nameInArchive and archive are the key by which the load finds this gear again; name and
        // category are the user's part and may change freely between runs.
        item->SetAttribute("nameInArchive", Narrow(gear.nameInArchive).c_str());
        item->SetAttribute("archive", Narrow(gear.archive).c_str());
        item->SetAttribute("name", Narrow(gear.name).c_str());
        item->SetAttribute("category", gear.category);
    }
    tinyxml2::XMLElement* colliders = document.Add("colliders");
    for (const GdiColliderSetRecord& set : catalogue.colliderSets) {
        tinyxml2::XMLElement* item = document.Add(colliders, "collider");
        item->SetAttribute("archive", Narrow(set.archive).c_str());
        item->SetAttribute("name", Narrow(set.name).c_str());
        item->SetAttribute("category", set.category);
    }
    // The file is rewritten whole, so a save without a behaviour leaves no "emos" list in it, even
    // if the previous file had one.
    if (behavior != nullptr) {
        tinyxml2::XMLElement* emos = document.Add("emos");
        for (const auto& segment : behavior->segments) {
            tinyxml2::XMLElement* item = document.Add(emos, "emo");
            item->SetAttribute("segmentName", Narrow(segment->segmentName).c_str());
            item->SetAttribute("name", Narrow(segment->name).c_str());
            item->SetAttribute("cluster", Narrow(segment->clusterName).c_str());
            item->SetAttribute("category", segment->category);
            // Without a saved sound the attribute is left out, and the load then leaves the
            // animation's sound as it is.
            if (!segment->savedSound.empty())
                item->SetAttribute("sound", segment->savedSound.c_str());
        }
    }
    return SaveDocument(document, path);
}

void LoadCategoriesXml(GdiCatalogue& catalogue, SegBehavior* behavior, const std::string& path) {
    // Cleared before the read, so an unreadable file leaves no categories, while gear, collider
    // sets and animations keep the names and folder ids they have.
    catalogue.categories.clear();
    XmlFile document;
    if (!LoadDocument(&document, path)) return;
    // The categories must come first: CategoryOf checks each item below against this list and
    // would put every one of them in Default if it were still empty.
    for (const tinyxml2::XMLElement* item = FirstItem(document, "categories", "category"); item;
         item = item->NextSiblingElement()) {
        const char* id = item->Attribute("id");
        const char* name = TextName(*item);
        const char* type = item->Attribute("type");
        // A category lacking any of the three attributes is dropped, and items that name its id
        // then end in Default unless another category of their type has that id.
        if (id == nullptr || name == nullptr || type == nullptr) continue;
        catalogue.AddCategory(CategoryIdOf(id), NarrowToWide(name), CategoryTypeFromText(type));
    }
    for (const tinyxml2::XMLElement* item = FirstItem(document, "skins", "skin"); item;
         item = item->NextSiblingElement()) {
        const char* nameInArchive = item->Attribute("nameInArchive");
        const char* archive = item->Attribute("archive");
        const char* name = TextName(*item);
        if (nameInArchive == nullptr || archive == nullptr || name == nullptr) continue;
        // Only the two identifying fields are filled in; the record serves as a search key and is
        // not added to the catalogue.
        GdiGearRecord key;
        key.archive = NarrowToWide(archive);
        key.nameInArchive = NarrowToWide(nameInArchive);
        const int index = catalogue.FindGear(key);
        if (index < 0) continue;
        catalogue.RenameGear(index, NarrowToWide(name));
        catalogue.SetGearCategory(index, CategoryOf(catalogue, *item, kCategoryGear));
    }
    for (const tinyxml2::XMLElement* item = FirstItem(document, "colliders", "collider"); item;
         item = item->NextSiblingElement()) {
        const char* archive = item->Attribute("archive");
        const char* name = TextName(*item);
        if (archive == nullptr || name == nullptr) continue;
        GdiColliderSetRecord key;
        key.archive = NarrowToWide(archive);
        const int index = catalogue.FindColliderSet(key);
        if (index < 0) continue;
        catalogue.RenameColliderSet(index, NarrowToWide(name));
        catalogue.SetColliderSetCategory(index, CategoryOf(catalogue, *item, kCategoryCollider));
    }
    if (behavior == nullptr) return;
    // The folder comes from the path of the XML file itself, so the sounds are looked for beside
    // the file being read, whichever character it belongs to.
    const std::string soundFolder = SplitPathA(path).first + "Sounds/";
    // Each animation's sound is loaded once, after the whole list: the file may name one
    // animation (and one sound) any number of times.
    std::vector<AnimationSegment*> sounded;
    // The set tells whether an animation is already listed; the vector keeps the order of the file
    // for the loading below.
    std::set<const AnimationSegment*> soundedSet;
    for (const tinyxml2::XMLElement* item = FirstItem(document, "emos", "emo"); item;
         item = item->NextSiblingElement()) {
        const char* cluster = item->Attribute("cluster");
        const char* segmentName = item->Attribute("segmentName");
        if (cluster == nullptr || segmentName == nullptr) continue;
        AnimationSegment* segment =
            behavior->FindAnimation(NarrowToWide(segmentName), NarrowToWide(cluster));
        if (segment == nullptr) continue;
        // An unusable name does not end the item here: its sound and category are still applied.
        if (const char* name = TextName(*item)) segment->name = NarrowToWide(name);
        if (const char* sound = item->Attribute("sound");
            sound != nullptr && SoundFileName(sound)) {
            // savedSound is what SaveCategoriesXml writes back, sound is what gets loaded below. A
            // refused file name leaves both as they were.
            segment->savedSound = sound;
            segment->sound = segment->savedSound;
            // An animation listed three times with sounds a, b and c is entered once and loads c,
            // because the fields above are overwritten each time and read only after the loop.
            if (soundedSet.insert(segment).second) sounded.push_back(segment);
        }
        segment->category = CategoryOf(catalogue, *item, kCategoryEmo);
    }
    SoundManager* sounds = SoundManager::instance;
    // Without a sound manager the names are already stored in the segments, so a later save still
    // writes them; only the loading is skipped.
    if (sounds == nullptr) return;
    for (const AnimationSegment* segment : sounded) {
        // The id comes from the animation, not from the file name, so two animations that share
        // one sound file each get an entry of their own. Whatever an earlier load put under the id
        // is removed before the new sound goes in.
        const SoundId id = static_cast<SoundId>(kSegmentSoundBase + segment->id);
        sounds->Remove(id);
        sounds->LoadSound(id, NarrowToWide(soundFolder + segment->sound), false);
    }
}

bool SaveSettingsXml(const GdiCatalogue& catalogue, const Character* character,
                     const std::string& path) {
    XmlWriter document;
    tinyxml2::XMLElement* skin = document.Add("characterSkin");
    skin->SetAttribute("archive", Narrow(catalogue.currentSkin.archive).c_str());
    skin->SetAttribute("name", Narrow(catalogue.currentSkin.nameInArchive).c_str());
    if (character != nullptr && character->currentPlaylist != nullptr) {
        tinyxml2::XMLElement* playlist = document.Add("playlist");
        // LoadSettingsXml selects by the index alone; the name is written beside it but not read
        // back there.
        playlist->SetAttribute("index", character->GetCurrentPlaylistIndex());
        playlist->SetAttribute("name", Narrow(character->currentPlaylist->name).c_str());
    }
    const SegBehavior* behavior = character ? character->behavior.get() : nullptr;
    if (behavior != nullptr) {
        const AnimationSegment* segment = behavior->defaultSegment;
        // With no default chosen the first animation is written as the default. With no animations
        // at all the element is still written, with both attributes empty.
        if (segment == nullptr && !behavior->segments.empty())
            segment = behavior->segments.front().get();
        tinyxml2::XMLElement* animation = document.Add("defaultAnimation");
        // Here "archive" carries the cluster name and "name" the segment name, the pair that
        // LoadSettingsXml passes to FindAnimation.
        animation->SetAttribute("archive", segment ? Narrow(segment->clusterName).c_str() : "");
        animation->SetAttribute("name", segment ? Narrow(segment->segmentName).c_str() : "");
    }
    return SaveDocument(document, path);
}

void LoadSettingsXml(GdiCatalogue& catalogue, Character* character, const std::string& path) {
    XmlFile document;
    if (!LoadDocument(&document, path)) return;
    // The skin is read before the character is checked, so it is restored even when there is no
    // character or behaviour to take the rest.
    ReadSkinInUse(document, &catalogue.currentSkin);
    if (character == nullptr || character->behavior == nullptr) return;
    bool playlistSelected = false;
    if (const tinyxml2::XMLElement* playlist = document.FirstChildElement("playlist")) {
        int index = -1;
        // The saved index may no longer fit the playlists present: with three of them, 2 is
        // selected and 3 is ignored, which leaves playlistSelected false and lets the default
        // animation be requested below.
        if (QueryIntAttribute(*playlist, "index", &index) && index >= 0 &&
            index < static_cast<int>(character->playlists.size())) {
            character->SelectPlaylist(index);
            playlistSelected = true;
        }
    }
    if (const tinyxml2::XMLElement* animation = document.FirstChildElement("defaultAnimation")) {
        const char* name = animation->Attribute("name");
        const char* archive = animation->Attribute("archive");
        if (name != nullptr && archive != nullptr) {
            SegBehavior& behavior = *character->behavior;
            // The result is stored even when nothing is found, so a default whose pack is gone
            // becomes null rather than keeping the previous one; SaveSettingsXml copes with null
            // by taking the first animation.
            behavior.defaultSegment =
                behavior.FindAnimation(NarrowToWide(name), NarrowToWide(archive));
            if (!playlistSelected) behavior.RequestDefault();
        }
    }
}
