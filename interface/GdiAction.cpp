/*
 * Turns the text of an action attribute into a numeric action code by an exact search through a
 * table; text not found there is either "none", which gets a number of its own, or unknown.
 */
#include "interface/GdiAction.h"

#include <cstring>

namespace {

struct KeywordCode {
    const char* keyword;
    int code;
};

constexpr KeywordCode kKeywords[] = {
    {"close", kActionClose},
    {"minimizeUi", kActionMinimizeUi},
    {"maximizeAll", kActionMaximizeAll},
    {"minimizeAll", kActionMinimizeAll},
    {"collisionObjectsOn", kActionCollisionObjectsOn},
    {"collisionObjectsOff", kActionCollisionObjectsOff},
    {"collisionObjectsToggle", kActionCollisionObjectsToggle},
    {"gotoWeb", kActionGotoWeb},
    {"getMoreClusters", kActionGetMoreClusters},
    {"antigravity", kActionAntigravity},
    {"gravity", kActionGravity},
    {"sound", kActionSound},
    {"toggleGravity", kActionToggleGravity},
    {"toggleMute", kActionToggleMute},
    {"clusters", kActionClusters},
    {"colliders", kActionColliders},
    {"installClusterPack", kActionInstallClusterPack},
    {"characterlist", kActionCharacterList},
    {"character", kActionCharacter},
    {"resetCharacter", kActionResetCharacter},
    {"showAmalgamizer", kActionShowAmalgamizer},
};

int noneCounter = 0;

}  // namespace

int GdiActionFromKeyword(const char* keyword) {
    if (keyword == nullptr) return kActionUnknown;
    for (const KeywordCode& entry : kKeywords) {
        if (std::strcmp(entry.keyword, keyword) == 0) return entry.code;
    }
    // Not in the table because its code changes: the first "none" gives 20023, the next 20024.
    // These lie above the range IsDispatchedAction accepts, so a click on such an element runs
    // nothing.
    if (std::strcmp(keyword, "none") == 0) return kActionNoneBase + noneCounter++;
    return kActionUnknown;
}
