// Fuzz target: A playlists file: the character's "Playlists.xml" or an ".emo" handed over.
#include <cstddef>
#include <cstdint>

#include "characters/AnimationPlaylist.h"
#include "characters/Character.h"
#include "characters/PlaylistsXml.h"
#include "characters/SegBehavior.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::unique_ptr<AnimationPlaylist>> playlists;
    std::string missing;
    ReadPlaylistsXml(&playlists, fuzz::WriteInput(data, size, "List.emo"),
                     fuzz::Pip().behavior.get(), &missing);
    return 0;
}
