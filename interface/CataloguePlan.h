#pragma once
// The slow part of a catalogue rebuild, made without the engine lock: the packs of a
// character's "Clusters/" as they were seen, their gear and collider sets, the plan of their
// emos (EmoPack.h), and the extraction of the skin worn and of the collider set to be placed.
// It touches no object of the game; GdiComponents::RescanCatalogue applies it under the lock,
// where those two extracted folders only have to be moved into place.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "interface/EmoPack.h"
#include "interface/GdiCatalogue.h"

// The packs of a folder as they were seen: a change of any means a plan made from them is old.
struct PackFolderState {
    struct Pack {
        std::string path;
        std::uintmax_t size = 0;
        std::int64_t changed = 0;  // last change, nanoseconds
        bool operator==(const Pack&) const = default;
    };
    std::vector<Pack> packs;
    bool operator==(const PackFolderState&) const = default;
};
PackFolderState ReadPackFolderState(const std::wstring& clustersFolder);

// What the catalogue uses when the plan is asked for (copied under the lock).
struct CatalogueInUse {
    // The skin worn; without an archive, the one the character folder's settings file names.
    // Neither among the packs: the first gear.
    GdiGearRecord skin;
    // No collider set is placed: the first one is extracted.
    bool placeColliderSet = false;
};

// An item of a pack extracted for the rebuild into the cache folder's "skin-next/" or
// "colliders-next/", beside the folder in use.
struct PlannedExtraction {
    std::wstring archive;  // the pack's file name; empty: nothing was extracted
    std::wstring entry;    // the skin's texture entry; empty for a collider set
};

struct CataloguePlan {
    PackFolderState packs;  // the packs the plan was made from
    PackRecords records;
    EmoPackPlan emos;
    PlannedExtraction skin, colliderSet;
};

// clustersFolder and cacheFolder end in "/". A set stop flag ends the planning at its next
// step (a model check, or an entry or block of data of an extraction, which leaves no
// half-written file); the plan is then to be dropped.
CataloguePlan PlanCatalogue(const std::wstring& clustersFolder, const std::wstring& cacheFolder,
                            const CatalogueInUse& inUse, const std::atomic<bool>* stop = nullptr);
