#include "interface/CatalogueFiles.h"

#include <tinyxml.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DurableRename.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/GdiCatalogue.h"

namespace {

const char* CategoryTypeText(CategoryType type) {
    if (type == kCategoryCollider) return "collider";
    if (type == kCategoryGear) return "gear";
    return "emo";
}

CategoryType CategoryTypeFromText(const std::string& text) {
    if (text == "collider") return kCategoryCollider;
    if (text == "gear") return kCategoryGear;
    return kCategoryEmo;
}

// The first item of the list and every element after it at the same level.
const TiXmlElement* FirstItem(const TiXmlDocument& document, const char* list, const char* item) {
    const TiXmlElement* element = document.FirstChildElement(list);
    return element ? element->FirstChildElement(item) : nullptr;
}

int CategoryOf(const TiXmlElement& item) {
    const char* text = item.Attribute("category");
    return text ? StringToInt(text) : -1;
}

std::string Narrow(const std::wstring& text) { return WideToNarrow(text); }

bool LoadDocument(TiXmlDocument* document, const std::string& path) {
    if (document->LoadFile(path.c_str())) return true;
    LogText("Catalogue file not read: " + path);
    return false;
}

// Writes beside the final name, then renames, so a reader never sees half a file.
bool SaveDocument(TiXmlDocument& document, const std::string& path) {
    const std::string temporary = path + ".new" + std::to_string(getpid());
    if (!document.SaveFile(temporary.c_str())) {
        std::remove(temporary.c_str());
        LogText("Catalogue file not written: " + path);
        return false;
    }
    if (!RenameDurably(temporary, path)) {
        LogText("Catalogue file not replaced: " + path);
        return false;
    }
    return true;
}

TiXmlElement* AddList(TiXmlDocument& document, const char* name) {
    return document.LinkEndChild(new TiXmlElement(name))->ToElement();
}

TiXmlElement* AddItem(TiXmlElement* list, const char* name) {
    return list->LinkEndChild(new TiXmlElement(name))->ToElement();
}

}  // namespace

bool SaveCategoriesXml(const GdiCatalogue& catalogue, const SegBehavior* behavior,
                       const std::string& path) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* categories = AddList(document, "categories");
    for (const GdiCategory& category : catalogue.categories) {
        TiXmlElement* item = AddItem(categories, "category");
        item->SetAttribute("id", category.id);
        item->SetAttribute("name", Narrow(category.name));
        item->SetAttribute("type", CategoryTypeText(category.type));
    }
    TiXmlElement* skins = AddList(document, "skins");
    for (const GdiGearRecord& gear : catalogue.gearRecords) {
        TiXmlElement* item = AddItem(skins, "skin");
        item->SetAttribute("nameInArchive", Narrow(gear.nameInArchive));
        item->SetAttribute("archive", Narrow(gear.archive));
        item->SetAttribute("name", Narrow(gear.name));
        item->SetAttribute("category", gear.category);
    }
    TiXmlElement* colliders = AddList(document, "colliders");
    for (const GdiColliderSetRecord& set : catalogue.colliderSets) {
        TiXmlElement* item = AddItem(colliders, "collider");
        item->SetAttribute("archive", Narrow(set.archive));
        item->SetAttribute("name", Narrow(set.name));
        item->SetAttribute("category", set.category);
    }
    if (behavior != nullptr) {
        TiXmlElement* emos = AddList(document, "emos");
        for (const auto& segment : behavior->segments) {
            TiXmlElement* item = AddItem(emos, "emo");
            item->SetAttribute("segmentName", Narrow(segment->segmentName));
            item->SetAttribute("name", Narrow(segment->name));
            item->SetAttribute("cluster", Narrow(segment->clusterName));
            item->SetAttribute("category", segment->category);
            if (!segment->savedSound.empty()) item->SetAttribute("sound", segment->savedSound);
        }
    }
    return SaveDocument(document, path);
}

void LoadCategoriesXml(GdiCatalogue& catalogue, SegBehavior* behavior, const std::string& path) {
    catalogue.categories.clear();
    TiXmlDocument document;
    if (!LoadDocument(&document, path)) return;
    for (const TiXmlElement* item = FirstItem(document, "categories", "category"); item;
         item = item->NextSiblingElement()) {
        const char* id = item->Attribute("id");
        const char* name = item->Attribute("name");
        const char* type = item->Attribute("type");
        if (id == nullptr || name == nullptr || type == nullptr) continue;
        catalogue.AddCategory(StringToInt(id), NarrowToWide(name), CategoryTypeFromText(type));
    }
    for (const TiXmlElement* item = FirstItem(document, "skins", "skin"); item;
         item = item->NextSiblingElement()) {
        const char* nameInArchive = item->Attribute("nameInArchive");
        const char* archive = item->Attribute("archive");
        const char* name = item->Attribute("name");
        if (nameInArchive == nullptr || archive == nullptr || name == nullptr) continue;
        GdiGearRecord key;
        key.archive = NarrowToWide(archive);
        key.nameInArchive = NarrowToWide(nameInArchive);
        const int index = catalogue.FindGear(key);
        if (index < 0) continue;
        catalogue.RenameGear(index, NarrowToWide(name));
        catalogue.SetGearCategory(index, CategoryOf(*item));
    }
    for (const TiXmlElement* item = FirstItem(document, "colliders", "collider"); item;
         item = item->NextSiblingElement()) {
        const char* archive = item->Attribute("archive");
        const char* name = item->Attribute("name");
        if (archive == nullptr || name == nullptr) continue;
        GdiColliderSetRecord key;
        key.archive = NarrowToWide(archive);
        const int index = catalogue.FindColliderSet(key);
        if (index < 0) continue;
        catalogue.RenameColliderSet(index, NarrowToWide(name));
        catalogue.SetColliderSetCategory(index, CategoryOf(*item));
    }
    if (behavior == nullptr) return;
    const std::string soundFolder = SplitPathA(path).first + "Sounds/";
    for (const TiXmlElement* item = FirstItem(document, "emos", "emo"); item;
         item = item->NextSiblingElement()) {
        const char* cluster = item->Attribute("cluster");
        const char* segmentName = item->Attribute("segmentName");
        if (cluster == nullptr || segmentName == nullptr) continue;
        AnimationSegment* segment =
            behavior->FindAnimation(NarrowToWide(segmentName), NarrowToWide(cluster));
        if (segment == nullptr) continue;
        if (const char* name = item->Attribute("name")) segment->name = NarrowToWide(name);
        if (const char* sound = item->Attribute("sound")) {
            segment->savedSound = sound;
            segment->sound = segment->savedSound;
            if (SoundManager* sounds = SoundManager::instance) {
                const SoundId id = static_cast<SoundId>(kSegmentSoundBase + segment->id);
                sounds->Remove(id);
                sounds->LoadSound(id, NarrowToWide(soundFolder + segment->sound), false);
            }
        }
        segment->category = CategoryOf(*item);
    }
}

bool SaveSettingsXml(const GdiCatalogue& catalogue, const Character* character,
                     const std::string& path) {
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    TiXmlElement* skin = AddList(document, "characterSkin");
    skin->SetAttribute("archive", Narrow(catalogue.currentSkin.archive));
    skin->SetAttribute("name", Narrow(catalogue.currentSkin.nameInArchive));
    if (character != nullptr && character->currentPlaylist != nullptr) {
        TiXmlElement* playlist = AddList(document, "playlist");
        playlist->SetAttribute("index", character->GetCurrentPlaylistIndex());
        playlist->SetAttribute("name", Narrow(character->currentPlaylist->name));
    }
    const SegBehavior* behavior = character ? character->behavior.get() : nullptr;
    if (behavior != nullptr) {
        const AnimationSegment* segment = behavior->defaultSegment;
        if (segment == nullptr && !behavior->segments.empty())
            segment = behavior->segments.front().get();
        TiXmlElement* animation = AddList(document, "defaultAnimation");
        animation->SetAttribute("archive", segment ? Narrow(segment->clusterName) : "");
        animation->SetAttribute("name", segment ? Narrow(segment->segmentName) : "");
    }
    return SaveDocument(document, path);
}

void LoadSettingsXml(GdiCatalogue& catalogue, Character* character, const std::string& path) {
    TiXmlDocument document;
    if (!LoadDocument(&document, path)) return;
    if (const TiXmlElement* skin = document.FirstChildElement("characterSkin")) {
        if (const char* archive = skin->Attribute("archive"))
            catalogue.currentSkin.archive = NarrowToWide(archive);
        if (const char* name = skin->Attribute("name"))
            catalogue.currentSkin.nameInArchive = NarrowToWide(name);
    }
    if (character == nullptr || character->behavior == nullptr) return;
    bool playlistSelected = false;
    if (const TiXmlElement* playlist = document.FirstChildElement("playlist")) {
        int index = -1;
        if (playlist->QueryIntAttribute("index", &index) == TIXML_SUCCESS && index >= 0 &&
            index < static_cast<int>(character->playlists.size())) {
            character->SelectPlaylist(index);
            playlistSelected = true;
        }
    }
    if (const TiXmlElement* animation = document.FirstChildElement("defaultAnimation")) {
        const char* name = animation->Attribute("name");
        const char* archive = animation->Attribute("archive");
        if (name != nullptr && archive != nullptr) {
            SegBehavior& behavior = *character->behavior;
            behavior.defaultSegment =
                behavior.FindAnimation(NarrowToWide(name), NarrowToWide(archive));
            if (!playlistSelected) behavior.RequestDefault();
        }
    }
}
