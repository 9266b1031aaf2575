// The colliders, gear and emo pages: their popup menus, sorting, and the emo commands that
// act on the character's animations and playlists.
#include <wx/menu.h>
#include <wx/textdlg.h>

#include <cstdint>

#include "characters/AnimationPlaylist.h"
#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"

namespace {

constexpr int kFirstFolderValue = ExtListControl::kFolderValueBase - 1;

Character* CurrentCharacter() {
    DesktopEngine* engine = DesktopEngine::instance;
    return engine != nullptr ? engine->character : nullptr;
}

// The emo of a row value, or null.
AnimationSegment* EmoOfValue(int value) {
    Character* character = CurrentCharacter();
    if (character == nullptr || !character->behavior || value < 0 || value >= kFirstFolderValue)
        return nullptr;
    auto& segments = character->behavior->segments;
    return value < int(segments.size()) ? segments[value].get() : nullptr;
}

PlaylistElement ElementFromEmo(const AnimationSegment& emo) {
    return PlaylistElement(emo.segmentName, emo.clusterName, 1, emo.defaultPlaySound,
                           emo.defaultLoopSound, false);
}

}  // namespace

void HelperWindow::PopupPageMenu(int page) {
    ExtListControl* list = pageLists[page];
    const int value = list->SelectedValue();
    wxMenu* menu = value < 0 ? areaMenus[page]
                             : (value < kFirstFolderValue ? itemMenus[page] : folderMenus[page]);
    if (page == kEmosPage && menu == itemMenus[page]) {
        EngineLockGuard lock(EngineLock());
        const AnimationSegment* emo = EmoOfValue(value);
        menu->Check(44, emo != nullptr && emo->defaultPlaySound);
        menu->Check(45, emo != nullptr && emo->defaultLoopSound);
    }
    list->PopupMenu(menu, list->ScreenToClient(wxGetMousePosition()));
}

void HelperWindow::OnCollidersContextMenu(wxContextMenuEvent&) { PopupPageMenu(kCollidersPage); }
void HelperWindow::OnGearContextMenu(wxContextMenuEvent&) { PopupPageMenu(kGearPage); }
void HelperWindow::OnAnimationsContextMenu(wxContextMenuEvent&) { PopupPageMenu(kEmosPage); }

void HelperWindow::OnSortCollidersByDate(wxCommandEvent&) {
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
    if (EmoOfValue(value) != nullptr) CurrentCharacter()->behavior->RequestByIndex(value);
}

void HelperWindow::AnimationActivated() {
    wxCommandEvent event;
    OnPlayAnimation(event);
}

// An emo dropped on a folder row: {segment index, category id (-1 "Default")}.
void HelperWindow::OnItemValueChanged(void* move) {
    if (move == nullptr) return;
    const auto* pair = static_cast<const std::int32_t*>(move);
    EngineLockGuard lock(EngineLock());
    if (AnimationSegment* emo = EmoOfValue(pair[0]); emo != nullptr) emo->category = pair[1];
}

void HelperWindow::OnSetDefault(wxCommandEvent&) {
    ExtListControl* emos = pageLists[kEmosPage];
    const int value = emos->SelectedValue();
    const int row = emos->SelectedRow();
    if (value < 0 || value >= kFirstFolderValue || row < 0) return;
    EngineLockGuard lock(EngineLock());
    if (EmoOfValue(value) == nullptr) return;
    Character* character = CurrentCharacter();
    SegBehavior* behavior = character->behavior.get();
    const int defaultRow = emos->RowOfValue(behavior->IndexOfDefault());
    if (defaultRow >= 0) emos->SetRowHighlight(defaultRow, false);
    const int playlistRow = playlistsList->RowOfValue(character->GetCurrentPlaylistIndex());
    if (playlistRow >= 0) playlistsList->SetRowHighlight(playlistRow, false);
    behavior->SetDefaultByIndex(value);
    character->SelectPlaylist(-1);
    emos->SetRowHighlight(row, true);
}

void HelperWindow::OnNewPlaylistFromAnimation(wxCommandEvent&) {
    const int value = pageLists[kEmosPage]->SelectedValue();
    if (value < 0) return;
    wxTextEntryDialog dialog(this, "Enter playlist name:", "Create playlist", "Default",
                             wxOK | wxCANCEL);
    if (dialog.ShowModal() != wxID_OK) return;
    EngineLockGuard lock(EngineLock());
    const AnimationSegment* emo = EmoOfValue(value);
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    AnimationPlaylist* playlist = character->AddPlaylist(dialog.GetValue().ToStdWstring());
    RefreshPlaylists();
    if (playlist != nullptr && emo != nullptr) playlist->AddElement(ElementFromEmo(*emo));
}

void HelperWindow::OnAddToPlaylist(wxCommandEvent& event) {
    const int index = event.GetId() - kFirstAddToPlaylistItem;
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    const AnimationSegment* emo = EmoOfValue(pageLists[kEmosPage]->SelectedValue());
    if (character == nullptr || emo == nullptr || index < 0 ||
        index >= int(character->playlists.size()))
        return;
    character->playlists[index]->AddElement(ElementFromEmo(*emo));
    if (index == shownPlaylist) RefreshPlaylistItems();
}

void HelperWindow::OnToggleSound(wxCommandEvent&) {
    ExtListControl* emos = pageLists[kEmosPage];
    EngineLockGuard lock(EngineLock());
    AnimationSegment* emo = EmoOfValue(emos->SelectedValue());
    if (emo == nullptr) return;
    emo->defaultPlaySound = !emo->defaultPlaySound;
    if (emos->SelectedRow() >= 0)
        emos->SetItem(emos->SelectedRow(), 2, emo->defaultPlaySound ? "On" : "Off");
}

void HelperWindow::OnToggleLoopSound(wxCommandEvent&) {
    EngineLockGuard lock(EngineLock());
    AnimationSegment* emo = EmoOfValue(pageLists[kEmosPage]->SelectedValue());
    if (emo != nullptr) emo->defaultLoopSound = !emo->defaultLoopSound;
}
