#pragma once
// The management window: five buttons and the playlists list in a narrow left column, one of
// four content lists on the right (colliders, gear, emos, the items of one playlist), popup
// menus per list, a toolbar of playlist commands and a status line. It is made on the engine
// thread when a run first shows it, deleted at the run's end, and closing only hides it.
#include <wx/frame.h>

#include <array>
#include <vector>

class AnimationPlaylist;
class ExtListControl;
struct SegmentRequest;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxContextMenuEvent;
class wxListEvent;
class wxMenu;
class wxPanel;

class HelperWindow : public wxFrame {
  public:
    // Window ids of the controls, menu items and tools.
    enum Id {
        kAuthoringToolButton = 19,
        kCollidersButton = 20,
        kGearButton = 21,
        kEmosButton = 22,
        kPlaylistsButton = 23,
        kPlaylistsList = 24,
        // The pages' popup menus (the colliders' and the gear's differ in ids only).
        kSelectColliderItem = 25,
        kRenameColliderItem = 26,
        kDeleteColliderItem = 27,
        kNewColliderFolderItem = 28,
        kRenameColliderFolderItem = 29,
        kDeleteColliderFolderItem = 30,
        kSortCollidersByDateItem = 31,
        kSortCollidersByNameItem = 32,
        kSelectGearItem = 33,
        kRenameGearItem = 34,
        kDeleteGearItem = 35,
        kNewGearFolderItem = 36,
        kRenameGearFolderItem = 37,
        kDeleteGearFolderItem = 38,
        kSortGearByDateItem = 39,
        kSortGearByNameItem = 40,
        kPlayEmoItem = 41,
        kSetDefaultEmoItem = 42,
        kNewPlaylistFromEmoItem = 43,
        kEmoSoundItem = 44,
        kEmoLoopSoundItem = 45,
        kRenameEmoItem = 46,
        kDeleteEmoItem = 47,
        kLoadEmoSoundItem = 48,
        kNewEmoFolderItem = 49,
        kRenameEmoFolderItem = 50,
        kDeleteEmoFolderItem = 51,
        kSortEmosByDateItem = 52,
        kSortEmosByNameItem = 53,
        kPlayPlaylistItem = 54,
        kCreatePlaylistTool = 55,
        kClonePlaylistItem = 56,
        kRenamePlaylistItem = 57,
        kDeletePlaylistItem = 58,
        kOpenPlaylistTool = 59,
        kSavePlaylistTool = 60,
        kPlayElementItem = 61,
        kElementSoundItem = 62,
        kElementLoopSoundItem = 63,
        kSetLoopCountItem = 64,
        kCloneElementItem = 65,
        kDeleteElementItem = 66,
        kPlayPlaylistTool = 67,
        kStopPlaylistTool = 68,
        kShufflePlayTool = 69,
        // "Add to Playlist": one item per playlist, in the playlists' order.
        kFirstAddToPlaylistItem = 1000,
        kLastAddToPlaylistItem = 2000,
    };
    enum Page { kCollidersPage = 0, kGearPage = 1, kEmosPage = 2, kPlaylistItemsPage = 3 };
    // RefreshLists kind that refills the three content pages.
    static constexpr int kAllContentLists = 4;
    static constexpr int kPageCount = 4;
    // The toolkit's first user event type: sets the window's transparency.
    static constexpr int kTransparencyEventType = 12000;

    HelperWindow();
    ~HelperWindow() override;

    void UpdatePageButtons();
    void ShowPage(int page);

    // Refills the colliders (0), gear (1) or emos (2) page from the catalogue, or all three
    // (kAllContentLists). Engine lock held by the caller.
    void RefreshLists(int kind);
    // The playlists list and the "Add to Playlist" submenu from the character's playlists.
    void RefreshPlaylists();
    // After the character's playlists changed from outside the window (an import handed over):
    // the list is filled again, and the playlist shown and the one selected stay the same
    // playlists wherever the change moved them. Engine lock held by the caller.
    void FollowPlaylists();
    // Page 3 from the playlist shownPlaylist.
    void RefreshPlaylistItems();
    // Highlights the current playlist, or the default animation when none plays.
    void RefreshNowPlaying();
    // A segment started (null: none is known to play); the pages mark what plays now.
    void OnAnimationStarted(const SegmentRequest* request);
    // Follows the interface's fade. Faded to nothing a shown window is taken off the screen,
    // so that it takes no clicks meant for what lies below, and comes back with the fade-in.
    void FollowFade(unsigned char alpha);

    int CurrentPage() const { return currentPage; }
    int ShownPlaylist() const { return shownPlaylist; }
    ExtListControl* PageList(int page) const { return pageLists[page]; }
    ExtListControl* PlaylistsList() const { return playlistsList; }
    wxButton* PageButton(int page) const { return pageButtons[page]; }
    wxMenu* ItemMenu(int page) const { return itemMenus[page]; }
    wxMenu* AreaMenu(int page) const { return areaMenus[page]; }
    wxMenu* FolderMenu(int page) const { return folderMenus[page]; }
    wxMenu* PlaylistsAreaMenu() const { return playlistsAreaMenu; }
    wxMenu* PlaylistMenu() const { return playlistMenu; }

  private:
    void BuildToolBar();
    void BuildIcon();
    void BuildLists(wxPanel* leftPanel, wxSizer* leftSizer);
    void BuildMenus();
    void InstallAnimationStartedCallback();

    void OnClose(wxCloseEvent& event);
    void OnUserEvent(wxCommandEvent& event);
    void OnShowColliders(wxCommandEvent& event);
    void OnShowGear(wxCommandEvent& event);
    void OnShowAnimations(wxCommandEvent& event);
    void OnPlaylistsButton(wxCommandEvent& event);
    void OnLaunchAuthoringTool(wxCommandEvent& event);

    // Content pages (colliders, gear, emos).
    void RefreshPage(int page);
    void PopupPageMenu(int page);
    void RenameItem(int page);
    void DeleteItem(int page);
    void NewFolder(int page);
    void RenameFolder(int page);
    void DeleteFolder(int page);
    void SelectGearRow();
    void AnimationActivated();
    void GearActivated();
    void OnColliderActivated();
    // An item of a page's list dropped on a folder row (folder -1: "Default").
    void OnItemMovedToFolder(int page, int value, int folderId);
    void OnColliderSelect(wxCommandEvent& event);
    void OnRenameCollider(wxCommandEvent& event);
    void OnDeleteCollider(wxCommandEvent& event);
    void OnNewColliderFolder(wxCommandEvent& event);
    void OnRenameColliderFolder(wxCommandEvent& event);
    void OnDeleteColliderFolder(wxCommandEvent& event);
    void OnSelectGear(wxCommandEvent& event);
    void OnRenameGear(wxCommandEvent& event);
    void OnDeleteGear(wxCommandEvent& event);
    void OnNewGearFolder(wxCommandEvent& event);
    void OnRenameGearFolder(wxCommandEvent& event);
    void OnDeleteGearFolder(wxCommandEvent& event);
    void OnRenameAnimation(wxCommandEvent& event);
    void OnDeleteAnimation(wxCommandEvent& event);
    void OnLoadSound(wxCommandEvent& event);
    void OnNewAnimationFolder(wxCommandEvent& event);
    void OnRenameAnimationFolder(wxCommandEvent& event);
    void OnDeleteAnimationFolder(wxCommandEvent& event);
    void OnCollidersContextMenu(wxContextMenuEvent& event);
    void OnGearContextMenu(wxContextMenuEvent& event);
    void OnAnimationsContextMenu(wxContextMenuEvent& event);
    void OnSortCollidersByDate(wxCommandEvent& event);
    void OnSortCollidersByName(wxCommandEvent& event);
    void OnSortGearByDate(wxCommandEvent& event);
    void OnSortGearByName(wxCommandEvent& event);
    void OnSortAnimationsByDate(wxCommandEvent& event);
    void OnSortAnimationsByName(wxCommandEvent& event);
    void OnPlayAnimation(wxCommandEvent& event);
    void OnSetDefault(wxCommandEvent& event);
    void OnNewPlaylistFromAnimation(wxCommandEvent& event);
    void AddEmoToPlaylist(int value, int index);
    void OnAddToPlaylist(wxCommandEvent& event);
    void OnToggleSound(wxCommandEvent& event);
    void OnToggleLoopSound(wxCommandEvent& event);

    // Playlists tab.
    void ShowPlaylistItems(int playlist);
    void SetPlayTools(bool playPressed, bool stopPressed);
    void HighlightWithValueRule(ExtListControl* list, int value);
    void SelectPlaylistRow(int value);
    void PlaylistClicked();
    void PlaylistActivated();
    void ItemActivated();
    void OnItemDragged(int fromRow, int toRow);
    void OnPlaylistSelected(wxListEvent& event);
    void OnPlaylistsContextMenu(wxContextMenuEvent& event);
    void OnItemsContextMenu(wxContextMenuEvent& event);
    void OnPlayPlaylist(wxCommandEvent& event);
    void OnNewPlaylist(wxCommandEvent& event);
    void OnClonePlaylist(wxCommandEvent& event);
    void OnRenamePlaylist(wxCommandEvent& event);
    void OnDeletePlaylist(wxCommandEvent& event);
    void OnImportPlaylist(wxCommandEvent& event);
    void OnExportPlaylist(wxCommandEvent& event);
    void OnPlayItem(wxCommandEvent& event);
    void OnToggleItemSound(wxCommandEvent& event);
    void OnToggleItemLoopSound(wxCommandEvent& event);
    void OnSetLoopCount(wxCommandEvent& event);
    void OnCloneItem(wxCommandEvent& event);
    void OnDeleteItem(wxCommandEvent& event);
    void OnShuffle(wxCommandEvent& event);
    void OnPlayTool(wxCommandEvent& event);
    void OnStopPlaylist(wxCommandEvent& event);

    int shownPlaylist = -1;
    // The playlists in the order the list's values were given (compared, never followed).
    std::vector<const AnimationPlaylist*> listedPlaylists;
    bool hiddenByFade = false;
    int currentPage = kGearPage;
    std::array<ExtListControl*, kPageCount> pageLists{};
    std::array<wxButton*, kPageCount> pageButtons{};
    std::array<wxMenu*, kPageCount> itemMenus{};
    std::array<wxMenu*, kPageCount> areaMenus{};
    std::array<wxMenu*, kPageCount> folderMenus{};
    wxMenu* addToPlaylistMenu = nullptr;
    wxMenu* playlistsAreaMenu = nullptr;
    wxMenu* playlistMenu = nullptr;
    ExtListControl* playlistsList = nullptr;
    wxPanel* contentPanel = nullptr;
    // What this window gave the character's behaviour (owned there); taken back on deletion.
    int animationStartListener = 0;  // this window's id with the behaviour, 0 for none

    wxDECLARE_EVENT_TABLE();
};
