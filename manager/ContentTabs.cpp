// The colliders, gear and emo pages: their popup menus, sorting, and the emo commands that
// act on the character's animations and playlists.
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <cstdint>
#include <memory>

#include "characters/AnimatedMesh.h"
#include "characters/AnimationPlaylist.h"
#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/SoundManager.h"
#include "engine/StringHelpers.h"
#include "interface/GdiComponents.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"
#include "manager/ManagerDialogs.h"
#include "manager/SoundFileCopy.h"

namespace {

// Turns commands on the three content lists into changes to the catalogue or the character's
// segments, then refills the lists from them. A row value below this constant is an index into the
// page's records, a negative one means no row, and from this constant up it stands for a folder.
// Indexes shift when records come or go, so a command that waits for a dialog or a sound copy
// holds a RecordKey and looks the index up again under the engine lock. Slow pack and file work
// goes to GdiComponents with a follow-up that deals with the outcome.
constexpr int kFirstFolderValue = ExtListControl::kFolderValueBase - 1;

// Takes no lock itself. The pointer belongs to the engine, so a caller should not keep it beyond
// its own hold on the engine lock. Null while there is no engine or no character.
Character* CurrentCharacter() {
    DesktopEngine* engine = DesktopEngine::instance;
    return engine != nullptr ? engine->character.get() : nullptr;
}

// The emo of a row value, or null.
AnimationSegment* EmoOfValue(int value) {
    Character* character = CurrentCharacter();
    // Folder rows and the -1 of an empty selection are turned away here, so callers may pass
    // SelectedValue() unchecked.
    if (character == nullptr || !character->behavior || value < 0 || value >= kFirstFolderValue)
        return nullptr;
    auto& segments = character->behavior->segments;
    // The list may be older than the segments, so the index is checked against the present size:
    // with 5 segments, 4 gives the last one and 5 gives null.
    return value < int(segments.size()) ? segments[value].get() : nullptr;
}

// The catalogue is a member of GdiComponents, so this pointer is good for as long as that instance
// is. Null when there is none.
GdiCatalogue* Catalogue() {
    GdiComponents* gdi = GdiComponents::instance;
    return gdi != nullptr ? &gdi->catalogue : nullptr;
}

// Folder rows carry their id plus kFolderValueBase, so the folder with id -1 has the value
// kFirstFolderValue and is the lowest value that is no item.
bool IsItemValue(int value) { return value >= 0 && value < kFirstFolderValue; }

// What differs between the three content pages in the commands they share.
struct PageCommands {
    // Picks the catalogue categories that RefreshPage shows as folders on this page, and tells the
    // removal which kind of record its values index.
    CategoryType categoryType;
    const char* renameCaption;
    const char* renamePrompt;
    const char* itemRefusal;
    const char* folderRefusal;
    const char* rewriteFailure;  // a removal that is allowed but failed
};
// Indexed directly by page number, so the rows must stay in the order kCollidersPage, kGearPage,
// kEmosPage.
constexpr PageCommands kPageCommands[] = {
    {kCategoryCollider, "Rename collider", "Enter new collider name:",
     "You can't remove default colliders.", "Some default colliders weren't deleted.",
     "The colliders could not be removed: their pack could not be rewritten."},
    {kCategoryGear, "Rename gear", "Enter new gear name:", "You can't remove default gears.",
     "Some default skins weren't deleted.",
     "The skin could not be removed: its pack could not be rewritten."},
    {kCategoryEmo, "Rename animation", "Enter new animation name:",
     "You can't remove default animations.", "Some default animations weren't deleted.",
     "The animation could not be removed: its pack could not be rewritten."}};

// What a row names, in terms that outlast a rebuild of the lists: the pack and entry of a skin,
// the pack of a collider set, the pack and segment name of an emo. A dialog opened for a row
// applies its answer to the item this finds again, or to nothing when the item has gone.
struct RecordKey {
    int page = -1;
    std::wstring archive, entry;
    // One part is enough: a collider set has no entry, and an animation from no pack has an empty
    // archive but still a segment name.
    bool NamesAnItem() const { return !archive.empty() || !entry.empty(); }
};

// Gives a key without names for a folder row, an empty selection or an index past the end, which
// callers test with NamesAnItem. The catalogue is read without locking here, so the caller holds
// the engine lock.
RecordKey KeyOfValue(int page, int value) {
    RecordKey key{page, {}, {}};
    const GdiCatalogue* catalogue = Catalogue();
    if (!IsItemValue(value)) return key;
    if (page == HelperWindow::kCollidersPage) {
        if (catalogue != nullptr && value < int(catalogue->colliderSets.size()))
            key.archive = catalogue->colliderSets[value].archive;
    } else if (page == HelperWindow::kGearPage) {
        if (catalogue != nullptr && value < int(catalogue->gearRecords.size())) {
            key.archive = catalogue->gearRecords[value].archive;
            key.entry = catalogue->gearRecords[value].nameInArchive;
        }
    } else if (const AnimationSegment* emo = EmoOfValue(value); emo != nullptr) {
        // The display name is left out on purpose of the lookup: RenameRecord changes it, while
        // cluster and segment name stay as they are.
        key.archive = emo->clusterName;
        key.entry = emo->segmentName;
    }
    return key;
}

// The row value of the keyed item now, or -1.
int ValueOfKey(const RecordKey& key) {
    const GdiCatalogue* catalogue = Catalogue();
    if (!key.NamesAnItem()) return -1;
    if (key.page == HelperWindow::kCollidersPage) {
        if (catalogue == nullptr) return -1;
        // A probe record that carries just the identifying field; the catalogue's own search turns
        // it into an index. The gear branch does the same with two fields.
        GdiColliderSetRecord set;
        set.archive = key.archive;
        return catalogue->FindColliderSet(set);
    }
    if (key.page == HelperWindow::kGearPage) {
        if (catalogue == nullptr) return -1;
        GdiGearRecord gear;
        gear.archive = key.archive;
        gear.nameInArchive = key.entry;
        return catalogue->FindGear(gear);
    }
    Character* character = CurrentCharacter();
    if (character == nullptr || !character->behavior) return -1;
    const SegBehavior& behavior = *character->behavior;
    // The segment name goes first and the pack second, the reverse of their order in the key.
    return behavior.IndexOf(behavior.FindAnimation(key.entry, key.archive));
}

// The key of the list's selected row, read under the engine lock.
RecordKey SelectedKey(const ExtListControl* list, int page) {
    EngineLockGuard lock(EngineLock());
    return KeyOfValue(page, list->SelectedValue());
}

// Expects a value that ValueOfKey has just returned under the same lock. For an emo it sets the
// shown name and leaves segmentName alone, so keys and playlist elements that use the segment name
// still match.
void RenameRecord(int page, int value, const std::wstring& name) {
    GdiCatalogue* catalogue = Catalogue();
    if (page == HelperWindow::kCollidersPage && catalogue != nullptr)
        catalogue->RenameColliderSet(value, name);
    else if (page == HelperWindow::kGearPage && catalogue != nullptr)
        catalogue->RenameGear(value, name);
    else if (AnimationSegment* emo = EmoOfValue(value); emo != nullptr)
        emo->name = name;
}

// Whether the row names an item that may not be removed: one from a default pack, or one of
// the character's own animations.
bool IsDefaultRecord(int page, int value) {
    const GdiCatalogue* catalogue = Catalogue();
    if (page == HelperWindow::kCollidersPage)
        return catalogue != nullptr && value < int(catalogue->colliderSets.size()) &&
               catalogue->colliderSets[value].fromDefaultPack;
    if (page == HelperWindow::kGearPage)
        return catalogue != nullptr && value < int(catalogue->gearRecords.size()) &&
               catalogue->gearRecords[value].fromDefaultPack;
    const AnimationSegment* emo = EmoOfValue(value);
    // An emo that cannot be found counts as not removable, so a stale row ends in a refusal. An
    // empty clusterName means that no pack holds the animation, so there is nothing to rewrite.
    return emo == nullptr || emo->fromDefaultPack || emo->clusterName.empty();
}

// Changes the record and not the list. RefreshPage files rows by this category, so the item
// appears in its new folder at the next refill.
void SetRecordCategory(int page, int value, int category) {
    GdiCatalogue* catalogue = Catalogue();
    if (page == HelperWindow::kCollidersPage && catalogue != nullptr)
        catalogue->SetColliderSetCategory(value, category);
    else if (page == HelperWindow::kGearPage && catalogue != nullptr)
        catalogue->SetGearCategory(value, category);
    else if (AnimationSegment* emo = EmoOfValue(value); emo != nullptr)
        emo->category = category;
}

// The copy of a chosen sound file in the character's sound folder: the plain name, else
// "1" + name up to "99" + name, whichever does not exist yet. The last name tried when
// every copy fails.
PlaylistElement ElementFromEmo(const AnimationSegment& emo) {
    // The element refers to the emo by segment and cluster name, the same pair that KeyOfValue
    // takes, rather than by an index that could shift. Its sound settings start from the emo's
    // defaults.
    return PlaylistElement(emo.segmentName, emo.clusterName, 1, emo.defaultPlaySound,
                           emo.defaultLoopSound, false);
}

}  // namespace

// Takes one page number or kAllContentLists. It does not lock, so a caller that is not already
// under the engine lock has to take it first.
void HelperWindow::RefreshLists(int kind) {
    for (int page = kCollidersPage; page <= kEmosPage; ++page)
        if (kind == page || kind == kAllContentLists) RefreshPage(page);
    // The toolbar button holds the shuffle choice, so it is copied to the behaviour at each
    // refresh, whichever list was asked for. A newly loaded character picks it up this way.
    if (SegBehavior* behavior =
            CurrentCharacter() != nullptr ? CurrentCharacter()->behavior.get() : nullptr)
        behavior->shuffle = GetToolBar()->GetToolState(kShufflePlayTool);
}

// Refills the list's model from the records and lets Resort build the rows. Row values are
// positions in the record vectors, so this has to run after records are added or removed, or rows
// would name the wrong items.
void HelperWindow::RefreshPage(int page) {
    GdiCatalogue* catalogue = Catalogue();
    Character* character = CurrentCharacter();
    if (catalogue == nullptr) return;
    ExtListControl* list = pageLists[page];
    // Hidden while it is refilled. Rebuild then finds the list hidden and leaves it so, and the
    // list comes back once, at the end, with its highlights in place.
    const bool wasShown = list->IsShown();
    list->Hide();
    list->Reset();
    // Folders come before the items because Rebuild walks the folders: an item filed under an id
    // that was not added gets no row. Reset has already added the default folder.
    for (const GdiCategory& category : catalogue->categories)
        if (category.type == kPageCommands[page].categoryType)
            list->AddFolder(category.id, category.name);
    if (page == kCollidersPage) {
        for (int i = 0; i < int(catalogue->colliderSets.size()); ++i) {
            const GdiColliderSetRecord& set = catalogue->colliderSets[i];
            list->InsertFolderItem(set.category, i, set.name, std::int64_t(set.packDate), false);
        }
    } else if (page == kGearPage) {
        for (int i = 0; i < int(catalogue->gearRecords.size()); ++i) {
            const GdiGearRecord& gear = catalogue->gearRecords[i];
            list->InsertFolderItem(gear.category, i, gear.name, std::int64_t(gear.packDate), false);
        }
    } else if (character != nullptr && character->behavior) {
        // An animation without a pack date is dated by the model file it came with, or 0 when
        // there is no mesh, so sorting by date still has a value to use.
        const std::uint64_t modelTime = character->mesh ? character->mesh->modelFileTime : 0;
        const auto& segments = character->behavior->segments;
        for (int i = 0; i < int(segments.size()); ++i) {
            const AnimationSegment& emo = *segments[i];
            const std::uint64_t date = emo.packDate > 0 ? emo.packDate : modelTime;
            list->InsertFolderItem(emo.category, i, emo.name, std::int64_t(date),
                                   emo.defaultPlaySound);
        }
    }
    // Needed even if the order has not changed: until here the items are just in the model, and
    // this call creates the rows that the highlighting below looks for.
    list->Resort();
    if (page == kGearPage) {
        HighlightWithValueRule(list, catalogue->FindGear(catalogue->currentSkin));
    } else if (page == kEmosPage && character != nullptr && character->behavior) {
        SegBehavior* behavior = character->behavior.get();
        // The refill has dropped the row marks and colours, so the running animation is reported
        // again as if it had just started.
        OnAnimationStarted(&behavior->current);
        list->RecolourAll();
        // The default animation is highlighted just while no playlist is selected, which matches
        // OnSetDefault, where choosing a default deselects the playlist.
        if (behavior->defaultSegment != nullptr && character->GetCurrentPlaylistIndex() < 0)
            HighlightWithValueRule(list, behavior->IndexOfDefault());
    }
    if (wasShown) list->Show();
}

// Chooses among three menus by the selected value: negative opens the area menu, an item index the
// item menu, a folder value the folder menu.
void HelperWindow::PopupPageMenu(int page) {
    ExtListControl* list = pageLists[page];
    const int value = list->SelectedValue();
    wxMenu* menu = value < 0 ? areaMenus[page]
                             : (value < kFirstFolderValue ? itemMenus[page] : folderMenus[page]);
    if (page == kEmosPage && menu == itemMenus[page]) {
        // The check marks are set from the emo at each opening, since its flags may have changed
        // since. The lock ends with this block because the menu then waits for the user.
        EngineLockGuard lock(EngineLock());
        const AnimationSegment* emo = EmoOfValue(value);
        menu->Check(kEmoSoundItem, emo != nullptr && emo->defaultPlaySound);
        menu->Check(kEmoLoopSoundItem, emo != nullptr && emo->defaultLoopSound);
    }
    // wxGetMousePosition gives screen coordinates, while PopupMenu expects them relative to the
    // list.
    list->PopupMenu(menu, list->ScreenToClient(wxGetMousePosition()));
}

void HelperWindow::OnCollidersContextMenu(wxContextMenuEvent&) { PopupPageMenu(kCollidersPage); }
void HelperWindow::OnGearContextMenu(wxContextMenuEvent&) { PopupPageMenu(kGearPage); }
void HelperWindow::OnAnimationsContextMenu(wxContextMenuEvent&) { PopupPageMenu(kEmosPage); }

// Reads the key under the lock, lets go of it for the dialog, then finds the item again. Keeping
// the row value instead could rename a neighbour if records were removed while the dialog was
// open.
void HelperWindow::RenameItem(int page) {
    const RecordKey key = SelectedKey(pageLists[page], page);
    if (!key.NamesAnItem()) return;
    std::wstring name;
    if (!AskText(this, kPageCommands[page].renamePrompt, kPageCommands[page].renameCaption, "",
                 &name))
        return;
    EngineLockGuard lock(EngineLock());
    const int value = ValueOfKey(key);
    if (value < 0) {
        LogText("The item to rename went while its dialog was open; nothing is renamed.");
        return;
    }
    RenameRecord(page, value, name);
    RefreshLists(page);
}

void HelperWindow::DeleteItem(int page) {
    const int value = pageLists[page]->SelectedValue();
    if (value < 0) return;
    // This text is also the decision: while it still points to itemRefusal the removal is refused,
    // and the pointer comparison below relies on that. The strings are literals, so the follow-up
    // may capture the pointer and use it later.
    const char* failure = kPageCommands[page].itemRefusal;
    {
        EngineLockGuard lock(EngineLock());
        if (!IsDefaultRecord(page, value)) failure = kPageCommands[page].rewriteFailure;
        GdiComponents* gdi = GdiComponents::instance;
        if (IsItemValue(value) && gdi != nullptr && failure != kPageCommands[page].itemRefusal) {
            // A pack may be large: it is rewritten off the lock, and the lists follow once it
            // is. The window is looked up then: the run may have ended.
            auto follow = [page, failure](bool removed) {
                // Everything is looked up afresh since this runs after the pack was rewritten. It
                // captures the page and the text but not this window, which may be gone by then.
                GdiComponents* components = GdiComponents::instance;
                HelperWindow* window =
                    components != nullptr ? components->ManagementWindow() : nullptr;
                if (window == nullptr) return;
                // Refreshed whether or not the removal worked, so the rows agree with the
                // catalogue before a failure is reported.
                window->RefreshLists(page);
                if (removed) return;
                LogText(failure);
                // The notice waits for the user: it opens once the lock has been let go.
                window->CallAfter([window, failure] { ShowNotice(window, failure); });
            };
            gdi->RemoveItemsOffLock(kPageCommands[page].categoryType, {value}, follow);
            // Leaves before the notice below, because the outcome is not known yet and the
            // follow-up reports it.
            return;
        }
    }
    // Reached when nothing was started. The lock's block has ended, so the notice does not hold up
    // the engine while it waits for the user.
    LogText(failure);
    ShowNotice(this, failure);
}

// The name is asked for before the lock is taken, so the engine is not held up by the open dialog.
// A cancelled dialog changes nothing.
void HelperWindow::NewFolder(int page) {
    std::wstring name;
    if (!AskText(this, "Enter folder name:", "Create folder", "Default", &name)) return;
    EngineLockGuard lock(EngineLock());
    if (GdiCatalogue* catalogue = Catalogue(); catalogue != nullptr)
        catalogue->AddCategory(-1, name, kPageCommands[page].categoryType);
    RefreshLists(page);
}

void HelperWindow::RenameFolder(int page) {
    const int value = pageLists[page]->SelectedValue();
    // The default folder has the id -1 and so this exact value. It gets a notice, while item rows
    // and an empty selection, which are lower, return silently below.
    if (value == kFirstFolderValue) {
        ShowNotice(this, "You can't rename default folder.");
        return;
    }
    if (value <= kFirstFolderValue) return;
    std::wstring name;
    if (!AskText(this, "Enter new folder name:", "Rename folder", "New folder", &name)) return;
    EngineLockGuard lock(EngineLock());
    // Taking the base off gives the category id: kFolderValueBase + 3 is category 3. Being an id
    // and not a position, it does not need to be looked up again after the dialog.
    if (GdiCatalogue* catalogue = Catalogue(); catalogue != nullptr)
        catalogue->RenameCategory(value - ExtListControl::kFolderValueBase, name);
    RefreshLists(page);
}

// Removes the items first and the folder afterwards. If some item stays, the folder stays too, so
// that item keeps a folder to be shown in.
void HelperWindow::DeleteFolder(int page) {
    ExtListControl* list = pageLists[page];
    const int value = list->SelectedValue();
    if (value == kFirstFolderValue) {
        ShowNotice(this, "You can't remove default folder.");
        return;
    }
    if (value <= kFirstFolderValue) return;
    const int category = value - ExtListControl::kFolderValueBase;
    EngineLockGuard lock(EngineLock());
    GdiComponents* gdi = GdiComponents::instance;
    if (gdi == nullptr) return;
    // The values are copied out because FolderItems returns a reference into the list's model,
    // which a refresh empties.
    std::vector<int> values;
    for (const ExtListEntry& entry : list->FolderItems(category)) values.push_back(entry.value);
    // The packs may be large: they are rewritten off the lock, one after another, and the
    // folder goes once every item has. The window is looked up then: the run may have ended.
    auto follow = [page, category](bool allRemoved) {
        GdiComponents* components = GdiComponents::instance;
        if (components == nullptr) return;
        // Removing the category needs no window, so it is done before the window is looked up, and
        // also before the refresh, which would otherwise add the folder again.
        if (allRemoved) {
            components->catalogue.RemoveCategory(category);
            LogText(L"Folder deleted: " + std::to_wstring(category));
        }
        HelperWindow* window = components->ManagementWindow();
        if (window == nullptr) return;
        window->RefreshLists(page);
        if (allRemoved) return;
        const char* refusal = kPageCommands[page].folderRefusal;
        LogText(refusal);
        // The notice waits for the user: it opens once the lock has been let go.
        window->CallAfter([window, refusal] { ShowNotice(window, refusal); });
    };
    gdi->RemoveItemsOffLock(kPageCommands[page].categoryType, values, follow);
}

void HelperWindow::OnRenameCollider(wxCommandEvent&) { RenameItem(kCollidersPage); }
void HelperWindow::OnDeleteCollider(wxCommandEvent&) { DeleteItem(kCollidersPage); }
void HelperWindow::OnNewColliderFolder(wxCommandEvent&) { NewFolder(kCollidersPage); }
void HelperWindow::OnRenameColliderFolder(wxCommandEvent&) { RenameFolder(kCollidersPage); }
void HelperWindow::OnDeleteColliderFolder(wxCommandEvent&) { DeleteFolder(kCollidersPage); }
void HelperWindow::OnRenameGear(wxCommandEvent&) { RenameItem(kGearPage); }
void HelperWindow::OnDeleteGear(wxCommandEvent&) { DeleteItem(kGearPage); }
void HelperWindow::OnNewGearFolder(wxCommandEvent&) { NewFolder(kGearPage); }
void HelperWindow::OnRenameGearFolder(wxCommandEvent&) { RenameFolder(kGearPage); }
void HelperWindow::OnDeleteGearFolder(wxCommandEvent&) { DeleteFolder(kGearPage); }
void HelperWindow::OnRenameAnimation(wxCommandEvent&) { RenameItem(kEmosPage); }
void HelperWindow::OnDeleteAnimation(wxCommandEvent&) { DeleteItem(kEmosPage); }
void HelperWindow::OnNewAnimationFolder(wxCommandEvent&) { NewFolder(kEmosPage); }
void HelperWindow::OnRenameAnimationFolder(wxCommandEvent&) { RenameFolder(kEmosPage); }
void HelperWindow::OnDeleteAnimationFolder(wxCommandEvent&) { DeleteFolder(kEmosPage); }

// The list reports the move by page, value and folder id. Writing it to the record keeps the two
// in step, so the next RefreshPage files the row in the same folder.
void HelperWindow::OnItemMovedToFolder(int page, int value, int folderId) {
    EngineLockGuard lock(EngineLock());
    SetRecordCategory(page, value, folderId);
}

// Passes no follow-up, so the set is activated and the collision mode stays as it is. Activating
// the row, below, also switches collisions on.
void HelperWindow::OnColliderSelect(wxCommandEvent&) {
    const int value = pageLists[kCollidersPage]->SelectedValue();
    if (!IsItemValue(value)) return;
    EngineLockGuard lock(EngineLock());
    if (GdiComponents* gdi = GdiComponents::instance; gdi != nullptr)
        gdi->ActivateColliderSetOffLock(value, nullptr);
}

void HelperWindow::OnColliderActivated() {
    const int value = pageLists[kCollidersPage]->SelectedValue();
    if (!IsItemValue(value)) return;
    EngineLockGuard lock(EngineLock());
    GdiComponents* gdi = GdiComponents::instance;
    if (gdi == nullptr) return;
    // The set's pack may be large: it is extracted off the lock, and the set fades in after.
    gdi->ActivateColliderSetOffLock(value, [gdi] {
        // Tested after the extraction, as the mode may have changed meanwhile. A mode other than
        // off is left alone, so collisions that are on or fading do not start to fade in again.
        if (gdi->GetCollisionMode() != kCollisionOff) return;
        gdi->ForceCollisionMode(kCollisionFadingIn);
        gdi->SyncCollisionButton();
    });
}

// Both the value and the row are needed: the value tells which skin to load and the row is what
// gets painted. A folder row or an empty selection is ignored.
void HelperWindow::SelectGearRow() {
    ExtListControl* gear = pageLists[kGearPage];
    const int value = gear->SelectedValue();
    const int row = gear->SelectedRow();
    if (!IsItemValue(value) || row < 0) return;
    EngineLockGuard lock(EngineLock());
    GdiComponents* gdi = GdiComponents::instance;
    if (gdi == nullptr) return;
    // Read before the new skin is selected, while currentSkin still names the old one. The row is
    // -1 when that skin has none, for instance in a collapsed folder.
    const int currentRow = gear->RowOfValue(gdi->catalogue.FindGear(gdi->catalogue.currentSkin));
    // The old highlight goes before the new one is set. If both are the same row, the reverse
    // order would leave it without a highlight.
    if (currentRow >= 0) gear->SetRowHighlight(currentRow, false);
    gdi->SelectGearOffLock(value);
    gear->SetRowHighlight(row, true);
}

void HelperWindow::OnSelectGear(wxCommandEvent&) { SelectGearRow(); }
void HelperWindow::GearActivated() { SelectGearRow(); }

// The work has three stages: the dialog without the lock, the copy off the lock, and the change to
// the emo in the follow-up. The key links them, since the emo's index may shift between them.
void HelperWindow::OnLoadSound(wxCommandEvent&) {
    const RecordKey key = SelectedKey(pageLists[kEmosPage], kEmosPage);
    if (!key.NamesAnItem()) return;
    wxFileDialog dialog(this, "Open sound file...", "", "", "Sound files (*.wav)|*.wav", wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    dialog.Centre();
    if (dialog.ShowModal() != wxID_OK) return;
    const std::wstring source = dialog.GetPath().ToStdWstring();
    EngineLockGuard lock(EngineLock());
    DesktopEngine* engine = DesktopEngine::instance;
    GdiComponents* gdi = GdiComponents::instance;
    if (engine == nullptr || gdi == nullptr) return;
    const std::wstring folder = engine->DataPathW() + L"Sounds/";
    // The file may be large: it is copied off the lock, and the emo (found again) takes it
    // once it is there.
    auto copied = std::make_shared<std::wstring>();
    gdi->RunOffLock(
        [source, folder, copied](const std::atomic<bool>&) {
            *copied = CopySoundIntoFolder(source, folder);
        },
        [key, source, folder, copied] {
            const std::wstring& name = *copied;
            if (name.empty()) {
                LogText(L"Sound not copied into " + folder + L": " + source);
                return;
            }
            AnimationSegment* emo = EmoOfValue(ValueOfKey(key));
            if (emo == nullptr) {
                LogText(L"The emo went while its sound was copied: " + name);
                return;
            }
            emo->sound = WideToNarrow(name);
            emo->savedSound = emo->sound;
            if (SoundManager* sound = SoundManager::instance; sound != nullptr) {
                // The sound's slot is computed from the emo's id, and the old sound is removed
                // before the new file is loaded into the same slot.
                sound->Remove(kSoundFirstSegment + SoundId(emo->id));
                sound->LoadSound(kSoundFirstSegment + SoundId(emo->id), folder + name, false);
            }
            LogText(L"Sound given to " + emo->name + L": " + name);
        });
}

void HelperWindow::OnSortCollidersByDate(wxCommandEvent&) {
    // Columns are numbered as Rebuild fills them: 0 is the name, 1 the date and 2 the sound state.
    pageLists[kCollidersPage]->SortByColumn(1);
}
void HelperWindow::OnSortCollidersByName(wxCommandEvent&) {
    pageLists[kCollidersPage]->SortByColumn(0);
}
void HelperWindow::OnSortGearByDate(wxCommandEvent&) { pageLists[kGearPage]->SortByColumn(1); }
void HelperWindow::OnSortGearByName(wxCommandEvent&) { pageLists[kGearPage]->SortByColumn(0); }
void HelperWindow::OnSortAnimationsByDate(wxCommandEvent&) {
    pageLists[kEmosPage]->SortByColumn(1);
}
void HelperWindow::OnSortAnimationsByName(wxCommandEvent&) {
    pageLists[kEmosPage]->SortByColumn(0);
}

void HelperWindow::OnPlayAnimation(wxCommandEvent&) {
    const int value = pageLists[kEmosPage]->SelectedValue();
    if (value < 0 || value >= kFirstFolderValue) return;
    EngineLockGuard lock(EngineLock());
    // A non-null emo proves that the character and its behaviour exist, so neither is tested
    // again. The row value is the segment index itself.
    if (EmoOfValue(value) != nullptr) CurrentCharacter()->behavior->RequestByIndex(value);
}

void HelperWindow::AnimationActivated() {
    // The handler ignores its event, so an empty one will do.
    wxCommandEvent event;
    OnPlayAnimation(event);
}

// A default animation and a selected playlist exclude each other: setting the one clears the
// other, both in the character and in the highlights of the two lists.
void HelperWindow::OnSetDefault(wxCommandEvent&) {
    ExtListControl* emos = pageLists[kEmosPage];
    const int value = emos->SelectedValue();
    const int row = emos->SelectedRow();
    if (value < 0 || value >= kFirstFolderValue || row < 0) return;
    EngineLockGuard lock(EngineLock());
    if (EmoOfValue(value) == nullptr) return;
    Character* character = CurrentCharacter();
    SegBehavior* behavior = character->behavior.get();
    // The old default and the current playlist are read before they are replaced below; afterwards
    // their rows could no longer be found to lose the highlight.
    const int defaultRow = emos->RowOfValue(behavior->IndexOfDefault());
    if (defaultRow >= 0) emos->SetRowHighlight(defaultRow, false);
    const int playlistRow = playlistsList->RowOfValue(character->GetCurrentPlaylistIndex());
    if (playlistRow >= 0) playlistsList->SetRowHighlight(playlistRow, false);
    behavior->SetDefaultByIndex(value);
    character->SelectPlaylist(-1);
    emos->SetRowHighlight(row, true);
}

void HelperWindow::OnNewPlaylistFromAnimation(wxCommandEvent&) {
    const RecordKey key = SelectedKey(pageLists[kEmosPage], kEmosPage);
    if (!key.NamesAnItem()) return;
    std::wstring name;
    if (!AskText(this, "Enter playlist name:", "Create playlist", "Default", &name)) return;
    EngineLockGuard lock(EngineLock());
    // Found again after the dialog. When the emo has gone the playlist is still created, but
    // without a first element.
    const AnimationSegment* emo = EmoOfValue(ValueOfKey(key));
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    AnimationPlaylist* playlist = character->AddPlaylist(name);
    RefreshPlaylists();
    if (playlist != nullptr && emo != nullptr) playlist->AddElement(ElementFromEmo(*emo));
}

void HelperWindow::AddEmoToPlaylist(int value, int index) {
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    const AnimationSegment* emo = EmoOfValue(value);
    // The menu and the row may be older than the model, so both the emo and the playlist index are
    // checked here for the callers.
    if (character == nullptr || emo == nullptr || index < 0 ||
        index >= int(character->playlists.size()))
        return;
    character->playlists[index]->AddElement(ElementFromEmo(*emo));
    // A playlist that is not on display needs no repaint; its elements are read when it is shown.
    if (index == shownPlaylist) RefreshPlaylistItems();
}

void HelperWindow::OnAddToPlaylist(wxCommandEvent& event) {
    // Each playlist's menu item has the id kFirstAddToPlaylistItem plus its index, so an offset of
    // 2 means playlists[2]. Without a selection the value is -1 and nothing is added.
    AddEmoToPlaylist(pageLists[kEmosPage]->SelectedValue(),
                     event.GetId() - kFirstAddToPlaylistItem);
}

void HelperWindow::OnToggleSound(wxCommandEvent&) {
    ExtListControl* emos = pageLists[kEmosPage];
    EngineLockGuard lock(EngineLock());
    AnimationSegment* emo = EmoOfValue(emos->SelectedValue());
    if (emo == nullptr) return;
    emo->defaultPlaySound = !emo->defaultPlaySound;
    // Just the one cell is rewritten, so the selection and scroll position stay as they are.
    if (emos->SelectedRow() >= 0)
        emos->SetItem(emos->SelectedRow(), 2, emo->defaultPlaySound ? "On" : "Off");
}

void HelperWindow::OnToggleLoopSound(wxCommandEvent&) {
    EngineLockGuard lock(EngineLock());
    AnimationSegment* emo = EmoOfValue(pageLists[kEmosPage]->SelectedValue());
    if (emo != nullptr) emo->defaultLoopSound = !emo->defaultLoopSound;
}
