// The character's list of playlists: editing it, choosing the one that plays, and keeping it
// in the character's playlists file and in ".emo" files.
#include <algorithm>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/PlaylistsXml.h"
#include "characters/SegBehavior.h"
#include "engine/BuildSettings.h"
#include "engine/FileDialogs.h"
#include "engine/StringHelpers.h"

namespace {

constexpr int kEmoFileDialog = 4;

}  // namespace

// The pointer is taken before the sort and stays good after it, because sorting moves the owning
// pointers and not the playlists themselves. Indexes get no such promise: look one up again with
// IndexOfPlaylist.
AnimationPlaylist* Character::AddPlaylist(const std::wstring& name) {
    AnimationPlaylist* playlist =
        playlists.emplace_back(std::make_unique<AnimationPlaylist>(name)).get();
    SortPlaylists();
    return playlist;
}

AnimationPlaylist* Character::ClonePlaylist(const AnimationPlaylist& source,
                                            const std::wstring& name) {
    AnimationPlaylist* clone = playlists.emplace_back(AnimationPlaylist::Clone(source, name)).get();
    SortPlaylists();
    return clone;
}

void Character::RemovePlaylist(int i) {
    if (i < 0 || i >= static_cast<int>(playlists.size())) return;
    // currentPlaylist does not own its playlist, so it has to be dropped before the erase destroys
    // the object it points to.
    if (playlists[i].get() == currentPlaylist) {
        currentPlaylist = nullptr;
        behavior->RequestDefault();
    }
    playlists.erase(playlists.begin() + i);
}

void Character::ClearPlaylists() {
    currentPlaylist = nullptr;
    playlists.clear();
    behavior->RequestDefault();
}

// Playlists that compare equal keep their order, so one just appended lands behind its equals.
void Character::SortPlaylists() {
    std::stable_sort(playlists.begin(), playlists.end(),
                     [](const auto& a, const auto& b) { return PlaylistLess(a.get(), b.get()); });
}

// An index outside the list, such as the -1 that GetCurrentPlaylistIndex returns when none is
// current, deselects and requests the default.
void Character::SelectPlaylist(int i) {
    if (i < 0 || i >= static_cast<int>(playlists.size())) {
        currentPlaylist = nullptr;
        behavior->RequestDefault();
        return;
    }
    currentPlaylist = playlists[i].get();
    // PlayNextInPlaylist sends the same -1 request without this reset, which is what sets
    // selecting a playlist apart from moving on in it.
    currentPlaylist->currentIndex = -1;
    behavior->RequestPlaylistEntry(currentPlaylist, -1);
}

// Null is accepted and leaves no playlist current, though the request still goes out. Any other
// playlist has to stay alive while it is current; removing it through RemovePlaylist or
// ClearPlaylists drops the pointer in time.
void Character::SetCurrentPlaylist(AnimationPlaylist* playlist, int elementId) {
    currentPlaylist = playlist;
    if (playlist) playlist->currentIndex = -1;
    behavior->RequestPlaylistEntry(playlist, elementId);
}

int Character::IndexOfPlaylist(const AnimationPlaylist* playlist) const {
    const auto found = std::find_if(playlists.begin(), playlists.end(),
                                    [playlist](const auto& p) { return p.get() == playlist; });
    if (!playlist || found == playlists.end()) return -1;
    return static_cast<int>(found - playlists.begin());
}

int Character::GetCurrentPlaylistIndex() const { return IndexOfPlaylist(currentPlaylist); }

// One callback shared by all characters; while it is empty, ShowMissingPacks does nothing.
std::function<void(const std::wstring& text, const std::wstring& title)> Character::showBalloon;

void Character::ShowMissingPacks(bool anyMissing, const std::string& missingPacks) {
    if (!anyMissing || !showBalloon) return;
    showBalloon(L"You are currently missing packs:\n" + NarrowToWide(missingPacks) +
                    L"\nto play this playlist. visit " + BuildSettings::kMakerWebAddress +
                    L" to\npurchase the missing gear and emo packs.",
                L"Zelmo");
}

void Character::LoadPlaylists() {
    ClearPlaylists();
    std::string missingPacks;
    bool anyMissing = false;
    if (!characterFolder.empty()) {
        anyMissing = ReadPlaylistsXml(&playlists, characterFolder + "XML/Playlists.xml",
                                      behavior.get(), &missingPacks);
    }
    // Set even when there is no folder to read from. SavePlaylists does nothing until then, so a
    // list that was never loaded cannot overwrite the file.
    playlistsLoaded = true;
    ShowMissingPacks(anyMissing, missingPacks);
    SortPlaylists();
}

void Character::SavePlaylists() {
    if (!playlistsLoaded || characterFolder.empty()) return;
    std::vector<const AnimationPlaylist*> written;
    for (const auto& playlist : playlists) written.push_back(playlist.get());
    WritePlaylistsXml(written, characterFolder + "XML/Playlists.xml");
}

// Adds to the list in memory without clearing it first or saving it after. False means that no
// file was chosen; true does not tell whether anything was read from it.
bool Character::ImportPlaylists(const std::wstring& path, wxWindow* owner) {
    const std::wstring file = path.empty() ? ShowPackFileDialog(kEmoFileDialog, true, owner) : path;
    if (file.empty()) return false;
    std::string missingPacks;
    const bool anyMissing =
        ReadPlaylistsXml(&playlists, WideToNarrow(file), behavior.get(), &missingPacks);
    ShowMissingPacks(anyMissing, missingPacks);
    SortPlaylists();
    return true;
}

void Character::ExportPlaylist(int i, const std::wstring& path, wxWindow* owner) {
    // Checked before the dialog, so a bad index never asks for a file.
    if (i < 0 || i >= static_cast<int>(playlists.size())) return;
    const std::wstring file =
        path.empty() ? ShowPackFileDialog(kEmoFileDialog, false, owner) : path;
    if (file.empty()) return;
    // Written as a list of one by the writer SavePlaylists uses, so ImportPlaylists can read it
    // with the same reader as the character's own file.
    WritePlaylistsXml({playlists[i].get()}, WideToNarrow(file));
}
