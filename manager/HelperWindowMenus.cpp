// The management window's toolbar and popup menus.
#include <wx/artprov.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "manager/HelperWindow.h"
#include "manager/ToolbarPictures.h"

namespace {

// One popup menu entry: an id with its text, a separator (id 0), or a check item.
struct MenuEntry {
    // Zero is reserved for separators: BuildMenu and the loop in BuildMenus both test for it, so a
    // real command must have a nonzero id.
    int id;
    const char* text;
    // The default member values let plain commands be written as just an id and a text; only
    // entries with a tick or a help line need the rest.
    bool check = false;
    const char* help = "";
};
constexpr MenuEntry kSeparator{0, ""};

// Appends the entries in the order given and returns a menu made with new. No pointer to it is
// kept here, so ownership passes to the caller.
wxMenu* BuildMenu(std::initializer_list<MenuEntry> entries) {
    auto* menu = new wxMenu(wxString(), 0);
    for (const MenuEntry& entry : entries) {
        if (entry.id == 0)
            menu->AppendSeparator();
        else
            menu->Append(entry.id, entry.text, entry.help,
                         entry.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    return menu;
}

// The item, folder and empty-space menus of the colliders and gear pages differ in ids only.
struct ContentMenuIds {
    // The sets in BuildMenus are filled by position. Every field is an int, so swapping two of
    // them here or there still compiles and binds a menu text to the wrong command.
    int select, rename, remove, newFolder, renameFolder, removeFolder, byDate, byName;
};

}  // namespace

// CreateToolBar attaches the bar to the frame, which is how GetToolBar finds it in SetPlayTools
// and RefreshPlaylists. This has to run before either of them.
void HelperWindow::BuildToolBar() {
    wxToolBar* toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_DOCKABLE, wxID_ANY, "toolbar");
    toolBar->SetToolBitmapSize(wxSize(30, 20));
    // This tool's id is also used in the playlist popup menus. wxWidgets sends tool clicks and
    // menu choices as the same event type, so one event table entry serves both.
    toolBar->AddTool(kCreatePlaylistTool, "Create playlist", PlusPicture(), "Create playlist");
    toolBar->AddTool(kOpenPlaylistTool, "Open playlist",
                     wxArtProvider::GetBitmap(wxART_FILE_OPEN, wxART_OTHER), "Open playlist");
    toolBar->AddTool(kSavePlaylistTool, "Save playlist",
                     wxArtProvider::GetBitmap(wxART_FILE_SAVE, wxART_OTHER), "Save playlist");
    toolBar->AddSeparator();
    // A check tool keeps its pressed state itself; OnShuffle reads that state back instead of
    // holding a copy in the window.
    toolBar->AddTool(kShufflePlayTool, "Shuffle play", ShufflePicture(), "Shuffle play",
                     wxITEM_CHECK);
    toolBar->AddSeparator();
    // A click flips a check tool before its handler runs, so the play and stop handlers set both
    // tools again through SetPlayTools to keep them consistent.
    toolBar->AddTool(kPlayPlaylistTool, "Play playlist", PlayPicture(), "Play", wxITEM_CHECK);
    toolBar->AddTool(kStopPlaylistTool, "Stop playlist", StopPicture(), "Stop", wxITEM_CHECK);
    // Realize lays out the tools added so far, so it comes after the last AddTool.
    toolBar->Realize();
}

void HelperWindow::BuildMenus() {
    // The page constants index this array directly, so the colliders page must be 0 and the gear
    // page 1, in the same order as these two sets.
    const ContentMenuIds contentIds[2] = {
        {kSelectColliderItem, kRenameColliderItem, kDeleteColliderItem, kNewColliderFolderItem,
         kRenameColliderFolderItem, kDeleteColliderFolderItem, kSortCollidersByDateItem,
         kSortCollidersByNameItem},
        {kSelectGearItem, kRenameGearItem, kDeleteGearItem, kNewGearFolderItem,
         kRenameGearFolderItem, kDeleteGearFolderItem, kSortGearByDateItem, kSortGearByNameItem}};
    for (int page : {kCollidersPage, kGearPage}) {
        const ContentMenuIds& ids = contentIds[page];
        itemMenus[page] = BuildMenu({{ids.select, "&Select"},
                                     kSeparator,
                                     {ids.rename, "&Rename"},
                                     kSeparator,
                                     {ids.remove, "&Delete"},
                                     kSeparator,
                                     {ids.newFolder, "New &Folder"},
                                     kSeparator,
                                     {ids.byDate, "Sort by D&ate"},
                                     {ids.byName, "Sort by &Name"}});
        folderMenus[page] = BuildMenu({{ids.newFolder, "New &Folder"},
                                       {ids.renameFolder, "&Rename Folder"},
                                       kSeparator,
                                       {ids.removeFolder, "&Delete Folder"}});
        // Empty space has neither an item nor a folder to act on, so only folder creation is
        // offered.
        areaMenus[page] = BuildMenu({{ids.newFolder, "New &Folder"}});
    }

    // This entry must stay first and alone here: RefreshPlaylists cuts the menu back to one item
    // and then appends a separator and the current playlists.
    addToPlaylistMenu = BuildMenu({{kNewPlaylistFromEmoItem, "&New Playlist"}});
    const char* soundHelp = "Enable/disable sound for animation";
    // Built in two steps because a MenuEntry cannot describe a submenu, which belongs between
    // these entries and the rest.
    wxMenu* emoMenu = BuildMenu({{kPlayEmoItem, "&Play"}, {kSetDefaultEmoItem, "&Set as Default"}});
    // The submenu now belongs to emoMenu. The addToPlaylistMenu member stays a plain pointer for
    // later refills and is valid only as long as emoMenu exists.
    emoMenu->AppendSubMenu(addToPlaylistMenu, "Add to P&laylist");
    emoMenu->AppendSeparator();
    // The entries name their type because a range-for over a braced list cannot deduce it from
    // bare inner braces, as the BuildMenu parameter can.
    for (const MenuEntry& entry :
         {MenuEntry{kLoadEmoSoundItem, "&Load Sound"},
          MenuEntry{kEmoSoundItem, "&Sound", true, soundHelp},
          MenuEntry{kEmoLoopSoundItem, "&Loop Sound", true, "Loop Sound"}, kSeparator,
          MenuEntry{kRenameEmoItem, "&Rename"}, kSeparator, MenuEntry{kDeleteEmoItem, "&Delete"},
          kSeparator, MenuEntry{kNewEmoFolderItem, "New &Folder"}, kSeparator,
          MenuEntry{kSortEmosByDateItem, "Sort by D&ate"},
          MenuEntry{kSortEmosByNameItem, "Sort by &Name"}}) {
        if (entry.id == 0)
            emoMenu->AppendSeparator();
        else
            emoMenu->Append(entry.id, entry.text, entry.help,
                            entry.check ? wxITEM_CHECK : wxITEM_NORMAL);
    }
    itemMenus[kEmosPage] = emoMenu;
    folderMenus[kEmosPage] = BuildMenu({{kNewEmoFolderItem, "New &Folder"},
                                        {kRenameEmoFolderItem, "&Rename Folder"},
                                        kSeparator,
                                        {kDeleteEmoFolderItem, "&Delete Folder"}});
    areaMenus[kEmosPage] = BuildMenu({{kNewEmoFolderItem, "New &Folder"}});

    // The two check entries have no lasting state of their own; OnItemsContextMenu sets their
    // ticks from the selected element before each popup.
    itemMenus[kPlaylistItemsPage] =
        BuildMenu({{kPlayElementItem, "&Play"},
                   {kSetLoopCountItem, "&Set Loop Count"},
                   kSeparator,
                   {kElementSoundItem, "&Sound", true, soundHelp},
                   {kElementLoopSoundItem, "&Loop Sound", true, "Loop Sound"},
                   kSeparator,
                   {kCloneElementItem, "&Clone"},
                   kSeparator,
                   {kDeleteElementItem, "&Delete"}});
    // Shown when no playlist is selected, so it holds just the commands that need none.
    playlistsAreaMenu = BuildMenu(
        {{kCreatePlaylistTool, "&New Playlist"}, {kOpenPlaylistTool, "&Import Playlist"}});
    playlistMenu = BuildMenu({{kPlayPlaylistItem, "&Play"},
                              kSeparator,
                              {kCreatePlaylistTool, "&New Playlist"},
                              {kClonePlaylistItem, "&Clone Playlist"},
                              kSeparator,
                              {kOpenPlaylistTool, "&Import Playlist"},
                              {kSavePlaylistTool, "&Export Playlist"},
                              kSeparator,
                              {kRenamePlaylistItem, "&Rename Playlist"},
                              kSeparator,
                              {kDeletePlaylistItem, "&Delete Playlist"}});
}
