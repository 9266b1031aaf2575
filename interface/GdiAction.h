#pragma once
// Action codes of interface elements and the keywords of the "action" attribute.
#include <string>

enum GdiAction : int {
    kActionUnknown = -1,
    kActionClose = 20000,
    kActionMinimizeUi = 20001,
    kActionMaximizeAll = 20002,
    kActionMinimizeAll = 20003,
    kActionCollisionObjectsOn = 20004,
    kActionCollisionObjectsOff = 20005,
    kActionCollisionObjectsToggle = 20006,
    kActionGotoWeb = 20007,
    kActionGetMoreClusters = 20008,
    kActionAntigravity = 20009,
    kActionGravity = 20010,
    kActionSound = 20011,
    kActionToggleGravity = 20012,
    kActionToggleMute = 20013,
    kActionClusters = 20014,
    kActionColliders = 20015,
    kActionInstallClusterPack = 20016,
    kActionCharacterList = 20017,
    kActionCharacter = 20018,
    kActionResetCharacter = 20019,
    kActionShowAmalgamizer = 20020,
    // Fixed codes of the two start-up windows; no keyword names them.
    kActionIntroWindow = 20021,
    kActionSelectWindow = 20022,
    // "none" takes this plus a process-wide counter, so every "none" element is distinct.
    kActionNoneBase = 20023,
};

// The action code of a keyword (exact, case-sensitive); null or unknown text gives -1.
// Each "none" takes the next number of a process-wide counter that is never reset.
int GdiActionFromKeyword(const char* keyword);

// Dispatched codes: close .. showAmalgamizer.
inline bool IsDispatchedAction(int code) {
    return code >= kActionClose && code <= kActionShowAmalgamizer;
}
