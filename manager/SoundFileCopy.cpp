/*
 * Tries up to 100 names for the picked sound and fills the first free one through a temporary file
 * in the same folder.
 */
#include "manager/SoundFileCopy.h"

#include <unistd.h>

#include <filesystem>

#include "engine/DurableRename.h"
#include "engine/StringHelpers.h"

namespace fs = std::filesystem;

std::wstring CopySoundIntoFolder(const std::wstring& source, const std::wstring& folder) {
    std::error_code error;
    if (!fs::is_regular_file(source, error)) return {};
    const std::wstring plain = fs::path(source).filename().wstring();
    for (int n = 0; n < 100; ++n) {
        const std::wstring name = n > 0 ? NarrowToWide(IntToString(n)) + plain : plain;
        // Joined without a separator, so folder must end in a slash.
        const std::string destination = WideToNarrow(folder + name);
        // A name whose existence cannot be determined counts as taken.
        if (fs::exists(destination, error) || error) continue;
        // The process id keeps two running programs off the same temporary.
        const std::string temporary = destination + ".part" + std::to_string(getpid());
        if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error)) {
            fs::remove(temporary, error);
            return {};
        }
        return RenameDurably(temporary, destination) ? name : std::wstring();
    }
    return {};
}
