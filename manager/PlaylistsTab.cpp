// The management window's playlists: the list in the left column, the items page, the
// now-playing marks, and the playlist and element commands of menus and toolbar.
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdint>

#include "characters/AnimationPlaylist.h"
#include "characters/AnimationSegment.h"
#include "characters/Character.h"
#include "characters/SegBehavior.h"
#include "engine/DebugLog.h"
#include "engine/DesktopEngine.h"
#include "engine/EngineLock.h"
#include "engine/FileDialogs.h"
#include "engine/StringHelpers.h"
#include "manager/ExtListControl.h"
#include "manager/HelperWindow.h"
#include "manager/ManagerDialogs.h"

namespace {

// Null while there is no engine or no character. The character still belongs to the engine, and no
// lock is taken here, so a caller that needs the result to stay valid holds the engine lock
// itself.
Character* CurrentCharacter() {
    DesktopEngine* engine = DesktopEngine::instance;
    return engine != nullptr ? engine->character.get() : nullptr;
}

SegBehavior* CurrentBehavior() {
    Character* character = CurrentCharacter();
    return character != nullptr ? character->behavior.get() : nullptr;
}

// Any index outside the list gives null, including the -1 that stands for no playlist. With three
// playlists, 0 to 2 give one, while -1 and 3 give null. Handlers therefore pass a selected value
// or shownPlaylist straight in and test only the result.
AnimationPlaylist* PlaylistAt(int index) {
    Character* character = CurrentCharacter();
    if (character == nullptr || index < 0 || index >= int(character->playlists.size()))
        return nullptr;
    return character->playlists[index].get();
}

// A playlist row's playlist, read under the engine lock before a dialog opens: the rows may be
// listed again while it is open, and its answer goes to this playlist (PlaylistIndexNow).
const AnimationPlaylist* PlaylistOfRow(int value) {
    // The lock ends on return, so the pointer then serves only as an identity. It must not be
    // dereferenced until PlaylistIndexNow has found it again under a new lock.
    EngineLockGuard lock(EngineLock());
    return PlaylistAt(value);
}

// The playlist's index now, or -1 once it has gone.
int PlaylistIndexNow(const AnimationPlaylist* playlist) {
    // Takes no lock: the index holds only while the caller keeps the lock it already has. A result
    // of 0 or more also proves that there is a character, which the clone and export handlers rely
    // on.
    Character* character = CurrentCharacter();
    return character != nullptr ? character->IndexOfPlaylist(playlist) : -1;
}

}  // namespace

// ToggleTool changes the look without raising a command event, so handlers can call this without
// triggering themselves again.
void HelperWindow::SetPlayTools(bool playPressed, bool stopPressed) {
    GetToolBar()->ToggleTool(kPlayPlaylistTool, playPressed);
    GetToolBar()->ToggleTool(kStopPlaylistTool, stopPressed);
}

// Highlights by value, not by row, because sorting moves rows while their values stay. A negative
// value, meaning nothing to highlight, is ignored.
void HelperWindow::HighlightWithValueRule(ExtListControl* list, int value) {
    if (value < 0) return;
    const int row = list->RowOfValue(value);
    if (row >= 0) list->SetRowHighlight(row, true);
    // A row hidden in a closed folder keeps the value for the next rebuild.
    if (list->HighlightedValue() < 0) list->HighlightItem(value, true);
}

// Rebuilds the playlist rows and the "Add to Playlist" submenu from the character. Each row's
// value is the playlist's index, which stays with the row when the list is sorted. Clearing the
// rows drops the selection, so callers that want to keep it select the row again afterwards.
void HelperWindow::RefreshPlaylists() {
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    const int current = character->GetCurrentPlaylistIndex();
    // Removes from the end until only the fixed "New Playlist" entry is left. With three playlists
    // the menu holds five items, counting the separator, and four are destroyed.
    while (addToPlaylistMenu->GetMenuItemCount() > 1)
        addToPlaylistMenu->Destroy(
            addToPlaylistMenu->FindItemByPosition(addToPlaylistMenu->GetMenuItemCount() - 1));
    if (!character->playlists.empty()) addToPlaylistMenu->AppendSeparator();

    playlistsList->Hide();
    playlistsList->ClearRows();
    listedPlaylists.clear();
    // Remembers which playlist each row value stood for, so FollowPlaylists can still identify the
    // shown and selected ones after the character's indices have shifted.
    for (const auto& playlist : character->playlists) listedPlaylists.push_back(playlist.get());
    for (int i = 0; i < int(character->playlists.size()); ++i) {
        const std::wstring& name = character->playlists[i]->name;
        playlistsList->InsertItem(i, name);
        playlistsList->SetItemData(i, i);
        // The menu id carries the playlist's index. The event table routes ids 1000 to 2000 to
        // OnAddToPlaylist, so an id beyond that range would have no handler.
        addToPlaylistMenu->Append(kFirstAddToPlaylistItem + i, name);
    }
    // A playlist already chosen for the items page is kept; the current one is taken only when
    // none is shown.
    if (current >= 0) {
        if (shownPlaylist < 0) shownPlaylist = current;
        // The rows still stand in playlist order, so the index doubles as the row number. After
        // SortItems it would need RowOfValue.
        playlistsList->SetRowHighlight(current, true);
        SetPlayTools(true, false);
    } else {
        SetPlayTools(false, false);
    }
    // Sorting changes which row sits where, so the recolouring has to follow it.
    playlistsList->SortItems(playlistsList->IndicatedColumn());
    playlistsList->RecolourAll();
    playlistsList->Show();
    GetToolBar()->EnableTool(kPlayPlaylistTool, playlistsList->GetItemCount() > 0);
}

// Brings the window in line after the character's playlists have changed, keeping the shown and
// selected playlists by identity instead of index. If A, B, C were listed with B shown as 1 and A
// has gone, B is found at 0 and stays shown.
void HelperWindow::FollowPlaylists() {
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    const auto listed = [this](int value) -> const AnimationPlaylist* {
        return value >= 0 && value < int(listedPlaylists.size()) ? listedPlaylists[value] : nullptr;
    };
    // Both are looked up before RefreshPlaylists, which clears the rows and overwrites
    // listedPlaylists. Either playlist may already be gone, so the pointers are not dereferenced
    // here, only handed to IndexOfPlaylist.
    const AnimationPlaylist* shown = listed(shownPlaylist);
    const AnimationPlaylist* selected = listed(playlistsList->SelectedValue());
    // Set before the refresh, which replaces a negative value with the current playlist if there
    // is one. A shown playlist that has gone thus gives way to the current one, and without that
    // the page changes to the animations.
    shownPlaylist = character->IndexOfPlaylist(shown);
    RefreshPlaylists();
    if (const int value = character->IndexOfPlaylist(selected); value >= 0)
        SelectPlaylistRow(value);
    if (currentPage != kPlaylistItemsPage) return;
    if (shownPlaylist >= 0) {
        RefreshPlaylistItems();
    } else {
        ShowPage(kEmosPage);
    }
}

// Refills the items page from the shown playlist: name, loop count and sound. Rows follow element
// order, so a row number is also the element's position, which the item handlers use with
// ElementAt. Without a playlist the old rows are left as they are.
void HelperWindow::RefreshPlaylistItems() {
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    SegBehavior* behavior = CurrentBehavior();
    if (playlist == nullptr) return;
    ExtListControl* items = pageLists[kPlaylistItemsPage];
    const bool wasShown = items->IsShown();
    items->Hide();
    items->ClearRows();
    for (int i = 0; i < int(playlist->elements.size()); ++i) {
        const PlaylistElement& element = playlist->elements[i];
        // An element refers to its animation by name and cluster. If that finds nothing, the row
        // shows the stored name and is highlighted below.
        const AnimationSegment* segment =
            behavior != nullptr ? behavior->FindAnimation(element.name, element.clusterName)
                                : nullptr;
        items->InsertItem(i, segment != nullptr ? segment->name : element.name);
        // The row carries the element's id, which still identifies the element after others are
        // moved, added or deleted.
        items->SetItemData(i, element.id);
        items->SetItem(i, 1, IntToString(element.repeatTimes));
        items->SetItem(i, 2, element.playSound ? "On" : "Off");
        if (segment == nullptr) items->SetRowHighlight(i, true);
    }
    items->RecolourAll();
    // The rows are new, so the mark of the running animation has to be set again.
    if (behavior != nullptr) OnAnimationStarted(&behavior->current);
    // A list on a hidden page stays hidden; this refresh must not bring it up over the page in
    // view.
    if (wasShown) items->Show();
}

// Moves the highlight to what the character now plays by: the current playlist if there is one,
// otherwise the default animation. The old highlight is taken off both lists first, so the two do
// not show one at the same time.
void HelperWindow::RefreshNowPlaying() {
    ExtListControl* emos = pageLists[kEmosPage];
    for (ExtListControl* list : {emos, playlistsList}) {
        const int row = list->RowOfValue(list->HighlightedValue());
        if (row >= 0) list->SetRowHighlight(row, false);
    }
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    const int current = character->GetCurrentPlaylistIndex();
    if (current >= 0) {
        HighlightWithValueRule(playlistsList, current);
    } else if (SegBehavior* behavior = CurrentBehavior();
               behavior != nullptr && behavior->defaultSegment != nullptr) {
        HighlightWithValueRule(emos, behavior->IndexOfDefault());
    }
}

// Marks the running animation on the animations page and, if it comes from the shown playlist, its
// element on the items page. The calls with -1 run before any check, so they also happen for a
// null request.
void HelperWindow::OnAnimationStarted(const SegmentRequest* request) {
    ExtListControl* items = pageLists[kPlaylistItemsPage];
    ExtListControl* emos = pageLists[kEmosPage];
    items->MarkItem(-1, true);
    emos->MarkItem(-1, true);
    SegBehavior* behavior = CurrentBehavior();
    if (request == nullptr || request->segment == nullptr || behavior == nullptr) return;
    const int index = behavior->IndexOf(request->segment);
    // Element ids are compared with rows of the shown playlist only, so the request must come from
    // that one. The null test matters because PlaylistAt gives null for a stale index, which would
    // otherwise equal a request without a playlist.
    if (shownPlaylist >= 0 && request->playlist != nullptr &&
        request->playlist == PlaylistAt(shownPlaylist))
        items->MarkItem(request->elementId, false);
    emos->MarkItem(index, false);
}

// Sets the index before changing pages and does not fill the rows; callers follow it with
// RefreshPlaylistItems.
void HelperWindow::ShowPlaylistItems(int playlist) {
    shownPlaylist = playlist;
    ShowPage(kPlaylistItemsPage);
}

void HelperWindow::OnPlaylistSelected(wxListEvent& event) {
    // Lets the list's own handling of the event continue.
    event.Skip();
    EngineLockGuard lock(EngineLock());
    ShowPlaylistItems(playlistsList->SelectedValue());
    RefreshPlaylistItems();
}

// Clicking a row that is already selected raises no selection event, so this is the way back to
// its items from another page. If the items page is already open, only its rows are refilled.
void HelperWindow::PlaylistClicked() {
    const int value = playlistsList->SelectedValue();
    if (value < 0) return;
    EngineLockGuard lock(EngineLock());
    if (!pageLists[kPlaylistItemsPage]->IsShown()) ShowPlaylistItems(value);
    RefreshPlaylistItems();
}

// Setting the state can raise the selection event at once, and OnPlaylistSelected then opens the
// items page for that row. This also happens while a caller holds the engine lock, so the lock
// must allow the same thread to take it again.
void HelperWindow::SelectPlaylistRow(int value) {
    const int row = playlistsList->RowOfValue(value);
    if (row >= 0)
        playlistsList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                    wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// The selection decides which menu appears, not the row under the pointer. PopupMenu expects
// coordinates relative to the list, hence the conversion from the screen position.
void HelperWindow::OnPlaylistsContextMenu(wxContextMenuEvent&) {
    const wxPoint at = playlistsList->ScreenToClient(wxGetMousePosition());
    playlistsList->PopupMenu(playlistsList->SelectedValue() >= 0 ? playlistMenu : playlistsAreaMenu,
                             at);
}

void HelperWindow::OnItemsContextMenu(wxContextMenuEvent&) {
    ExtListControl* items = pageLists[kPlaylistItemsPage];
    const int row = items->SelectedRow();
    if (row < 0 || shownPlaylist < 0) return;
    wxMenu* menu = itemMenus[kPlaylistItemsPage];
    {
        // The lock covers only the reading of the two flags. It is released before PopupMenu,
        // which does not return until the menu closes and would otherwise hold up the engine for
        // that long.
        EngineLockGuard lock(EngineLock());
        AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
        const PlaylistElement* element = playlist != nullptr ? playlist->ElementAt(row) : nullptr;
        menu->Check(kElementSoundItem, element != nullptr && element->playSound);
        menu->Check(kElementLoopSoundItem, element != nullptr && element->loopSound);
    }
    items->PopupMenu(menu, items->ScreenToClient(wxGetMousePosition()));
}

// Starts the selected playlist; reached from the menu, the toolbar and PlaylistActivated. The old
// highlights come off before the change and the new one goes on after it.
void HelperWindow::OnPlayPlaylist(wxCommandEvent&) {
    const int value = playlistsList->SelectedValue();
    const int row = playlistsList->SelectedRow();
    if (value < 0 || row < 0) {
        // The click has already pressed the play tool, so with nothing to play both tools are
        // released again.
        SetPlayTools(false, false);
        return;
    }
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    // Read before SelectPlaylist, which changes the current index and with it the only way to find
    // the old row.
    const int currentRow = playlistsList->RowOfValue(character->GetCurrentPlaylistIndex());
    if (currentRow >= 0) playlistsList->SetRowHighlight(currentRow, false);
    if (SegBehavior* behavior = CurrentBehavior(); behavior != nullptr) {
        ExtListControl* emos = pageLists[kEmosPage];
        // A playlist takes the place of the default animation, so that one loses its highlight.
        const int defaultRow = emos->RowOfValue(behavior->IndexOfDefault());
        if (defaultRow >= 0) emos->SetRowHighlight(defaultRow, false);
    }
    character->SelectPlaylist(value);
    playlistsList->SetRowHighlight(row, true);
    SetPlayTools(true, false);
}

void HelperWindow::PlaylistActivated() {
    // An empty event is enough, since OnPlayPlaylist does not read its argument.
    wxCommandEvent event;
    OnPlayPlaylist(event);
}

void HelperWindow::OnPlayTool(wxCommandEvent& event) { OnPlayPlaylist(event); }

void HelperWindow::OnNewPlaylist(wxCommandEvent&) {
    std::wstring name;
    if (!AskText(this, "Enter playlist name:", "Create playlist", "Default", &name)) return;
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    // Read after the dialog and before the refresh, which clears the selection. Keeping the
    // playlist itself instead of its index finds the right row even if the new playlist shifts the
    // others.
    const AnimationPlaylist* selected = PlaylistAt(playlistsList->SelectedValue());
    character->AddPlaylist(name);
    RefreshPlaylists();
    if (const int value = character->IndexOfPlaylist(selected); value >= 0)
        SelectPlaylistRow(value);
}

void HelperWindow::OnClonePlaylist(wxCommandEvent&) {
    const AnimationPlaylist* source = PlaylistOfRow(playlistsList->SelectedValue());
    if (source == nullptr) return;
    std::wstring name;
    if (!AskText(this, "Enter cloned playlist name:", "Clone playlist", "Default", &name)) return;
    EngineLockGuard lock(EngineLock());
    // The source may have been deleted while the dialog was open, and it is dereferenced on the
    // next line.
    if (PlaylistIndexNow(source) < 0) return;
    CurrentCharacter()->ClonePlaylist(*source, name);
    RefreshPlaylists();
    // The source stays selected, not the clone.
    SelectPlaylistRow(PlaylistIndexNow(source));
}

void HelperWindow::OnRenamePlaylist(wxCommandEvent&) {
    const AnimationPlaylist* chosen = nullptr;
    std::wstring current;
    {
        // The name is copied under the lock, because the playlist may change or go while the
        // dialog shows it.
        EngineLockGuard lock(EngineLock());
        chosen = PlaylistAt(playlistsList->SelectedValue());
        if (chosen == nullptr) return;
        current = chosen->name;
    }
    std::wstring name;
    if (!AskText(this, "Enter new playlist name:", "Rename playlist", current, &name)) return;
    EngineLockGuard lock(EngineLock());
    // If the playlist has gone, the index is -1 and PlaylistAt turns that into null, so the
    // entered name is dropped.
    AnimationPlaylist* playlist = PlaylistAt(PlaylistIndexNow(chosen));
    if (playlist == nullptr) return;
    playlist->name = name;
    RefreshPlaylists();
    SelectPlaylistRow(PlaylistIndexNow(playlist));
}

void HelperWindow::OnDeletePlaylist(wxCommandEvent&) {
    const int value = playlistsList->SelectedValue();
    if (value < 0) return;
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    // A non-null result also proves that the character used below exists.
    if (PlaylistAt(value) == nullptr) return;
    character->RemovePlaylist(value);
    RefreshPlaylists();
    // The shown index steps back by one but not below 0. With index 2 of three shown, a deletion
    // leads to 1, and that row is selected. After the last playlist goes, 0 is no longer less than
    // the size of 0, so nothing is shown and the animations page opens.
    shownPlaylist = std::max(shownPlaylist - 1, 0);
    if (shownPlaylist >= int(character->playlists.size())) {
        shownPlaylist = -1;
        ShowPage(kEmosPage);
    } else {
        SelectPlaylistRow(shownPlaylist);
    }
}

void HelperWindow::OnImportPlaylist(wxCommandEvent&) {
    // The file dialog is finished before the lock is taken, so the engine is not held up while the
    // user browses.
    const std::wstring path = ShowPackFileDialog(kPackKindEmo, true, this);
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    if (!path.empty()) character->ImportPlaylists(path, this);
    RefreshPlaylists();
}

void HelperWindow::OnExportPlaylist(wxCommandEvent&) {
    const AnimationPlaylist* chosen = PlaylistOfRow(playlistsList->SelectedValue());
    if (chosen == nullptr) return;
    const std::wstring path = ShowPackFileDialog(kPackKindEmo, false, this);
    if (path.empty()) return;
    EngineLockGuard lock(EngineLock());
    // The chosen playlist may have moved or gone during the dialog, so its index is looked up
    // again, and nothing is exported once it has gone.
    if (const int value = PlaylistIndexNow(chosen); value >= 0)
        CurrentCharacter()->ExportPlaylist(value, path, this);
}

// Plays the shown playlist from the selected element. It removes the old highlights as
// OnPlayPlaylist does, but passes the element's id along. Elements flagged as missing are refused
// before anything changes.
void HelperWindow::OnPlayItem(wxCommandEvent&) {
    const int row = pageLists[kPlaylistItemsPage]->SelectedRow();
    if (row < 0) return;
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    const PlaylistElement* element = playlist != nullptr ? playlist->ElementAt(row) : nullptr;
    if (element == nullptr || element->missing) return;
    Character* character = CurrentCharacter();
    const int currentRow = playlistsList->RowOfValue(character->GetCurrentPlaylistIndex());
    if (currentRow >= 0) playlistsList->SetRowHighlight(currentRow, false);
    if (SegBehavior* behavior = CurrentBehavior(); behavior != nullptr) {
        ExtListControl* emos = pageLists[kEmosPage];
        const int defaultRow = emos->RowOfValue(behavior->IndexOfDefault());
        if (defaultRow >= 0) emos->SetRowHighlight(defaultRow, false);
    }
    character->SetCurrentPlaylist(playlist, element->id);
    // The index is asked for after the change, so the highlight lands on the playlist that has
    // just become current.
    HighlightWithValueRule(playlistsList, character->GetCurrentPlaylistIndex());
}

void HelperWindow::ItemActivated() {
    wxCommandEvent event;
    OnPlayItem(event);
}

void HelperWindow::OnToggleItemSound(wxCommandEvent&) {
    ExtListControl* items = pageLists[kPlaylistItemsPage];
    const int row = items->SelectedRow();
    if (row < 0 || shownPlaylist < 0) return;
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    PlaylistElement* element = playlist != nullptr ? playlist->ElementAt(row) : nullptr;
    if (element == nullptr) return;
    element->playSound = !element->playSound;
    // Only one cell changes, so the row is updated in place and the selection survives.
    items->SetItem(row, 2, element->playSound ? "On" : "Off");
}

void HelperWindow::OnToggleItemLoopSound(wxCommandEvent&) {
    const int row = pageLists[kPlaylistItemsPage]->SelectedRow();
    if (row < 0 || shownPlaylist < 0) return;
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    PlaylistElement* element = playlist != nullptr ? playlist->ElementAt(row) : nullptr;
    // Loop sound has no column, so no row needs updating; the tick is read from the element the
    // next time the menu opens.
    if (element != nullptr) element->loopSound = !element->loopSound;
}

void HelperWindow::OnSetLoopCount(wxCommandEvent&) {
    ExtListControl* items = pageLists[kPlaylistItemsPage];
    const int row = items->SelectedRow();
    if (row < 0) return;
    // The element the row shows, by its id: the answer goes to it wherever it is by then.
    const AnimationPlaylist* chosen = PlaylistOfRow(shownPlaylist);
    // Taken before the dialog, since rows may be rebuilt while it is open and the row number could
    // then mean another element.
    const int elementId = int(items->GetItemData(row));
    if (chosen == nullptr) return;
    wxArrayString choices;
    for (int count = 1; count <= 20; ++count) choices.Add(wxString::Format("%d", count));
    wxSingleChoiceDialog dialog(this, "Select animation loops count:", "Select loops", choices);
    dialog.SetSelection(0);
    if (dialog.ShowModal() != wxID_OK) return;
    const int choice = dialog.GetSelection();
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(PlaylistIndexNow(chosen));
    PlaylistElement* element =
        playlist != nullptr ? playlist->FindElementById(elementId, nullptr) : nullptr;
    if (element == nullptr) {
        LogText("The playlist entry went while its loop count was chosen; nothing is changed.");
        return;
    }
    // The choices run from 1 to 20 while their indices run from 0 to 19: picking "5" returns 4 and
    // stores 5.
    element->repeatTimes = choice + 1;
    // The row is looked up again by id, as it may have moved, and is left alone if the element is
    // not listed now.
    const int shownRow = items->RowOfValue(element->id);
    if (shownRow >= 0) items->SetItem(shownRow, 1, IntToString(element->repeatTimes));
}

void HelperWindow::OnCloneItem(wxCommandEvent&) {
    const int row = pageLists[kPlaylistItemsPage]->SelectedRow();
    if (row < 0) return;
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    const PlaylistElement* element = playlist != nullptr ? playlist->ElementAt(row) : nullptr;
    if (element == nullptr) return;
    // The copy needs its own id, because rows, marks and the loop count dialog all find elements
    // by id and could not tell two equal ones apart.
    playlist->AddElement(element->CloneWithNewId());
    RefreshPlaylistItems();
}

void HelperWindow::OnDeleteItem(wxCommandEvent&) {
    const int row = pageLists[kPlaylistItemsPage]->SelectedRow();
    if (row < 0) return;
    EngineLockGuard lock(EngineLock());
    AnimationPlaylist* playlist = PlaylistAt(shownPlaylist);
    // If nothing was removed, the rows still match the playlist and are not rebuilt.
    if (playlist == nullptr || !playlist->RemoveElement(row)) return;
    RefreshPlaylistItems();
}

// Carries a drag in the list over to the playlist. Other handlers take a row number as the
// element's position, so both orders have to stay equal. The rows themselves are not touched here.
void HelperWindow::OnItemDragged(int fromRow, int toRow) {
    if (shownPlaylist < 0) return;
    EngineLockGuard lock(EngineLock());
    if (AnimationPlaylist* playlist = PlaylistAt(shownPlaylist); playlist != nullptr)
        playlist->MoveElement(fromRow, toRow);
}

void HelperWindow::OnShuffle(wxCommandEvent&) {
    EngineLockGuard lock(EngineLock());
    if (SegBehavior* behavior = CurrentBehavior(); behavior != nullptr)
        behavior->shuffle = GetToolBar()->GetToolState(kShufflePlayTool);
}

// Ends the current playlist and gives the highlight back to the default animation, if there is
// one.
void HelperWindow::OnStopPlaylist(wxCommandEvent&) {
    EngineLockGuard lock(EngineLock());
    Character* character = CurrentCharacter();
    if (character == nullptr) return;
    // Kept from before SelectPlaylist(-1), because it finds the old row and also decides the stop
    // tool below.
    const int current = character->GetCurrentPlaylistIndex();
    const int currentRow = playlistsList->RowOfValue(current);
    if (currentRow >= 0) playlistsList->SetRowHighlight(currentRow, false);
    character->SelectPlaylist(-1);
    if (SegBehavior* behavior = CurrentBehavior();
        behavior != nullptr && behavior->defaultSegment != nullptr)
        HighlightWithValueRule(pageLists[kEmosPage], behavior->IndexOfDefault());
    // Stop stays pressed only if a playlist was current. With none, current is -1 and the press
    // made by the click is undone.
    SetPlayTools(false, current >= 0);
}
