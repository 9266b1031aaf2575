/*
 * Judges archive entry names, both as text and on the disk, and makes the folders they need. The
 * first three functions look at the name alone; MakeEntryFolders and IsPlainFileBelow walk its
 * components with lstat, so that a link below the base folder is refused. Both append to that
 * folder as it stands, so it must end with "/".
 */
#include "interface/ZipArchiveEntryPath.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <string_view>

#include "engine/StringHelpers.h"

bool IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') {
        return false;
    }
    // Only a whole component ".." is refused: "a/../b" fails, "a..b" passes.
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        const std::string_view component = std::string_view(name).substr(
            start, end == std::string::npos ? std::string_view::npos : end - start);
        if (component == "..") return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

std::string EntryNameProblem(const std::string& name) {
    if (!IsUtf8Text(name)) return "not UTF-8";
    for (std::size_t start = 0;;) {
        const std::size_t end = name.find('/', start);
        const std::size_t length = (end == std::string::npos ? name.size() : end) - start;
        // Counted in bytes, not characters: with a NAME_MAX of 255, 128 two-byte letters are too
        // long.
        if (length > NAME_MAX) return "too long for the disk";
        if (end == std::string::npos) return "";
        start = end + 1;
    }
}

std::string PrintableEntryName(const std::string& name) {
    if (IsUtf8Text(name)) return name;
    std::string printable;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            printable += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            // The bytes 61 FF become the text a\xFF.
            printable += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return printable;
}

// Does not look for "..", so IsSafeEntryName must have accepted the name first.
bool MakeEntryFolders(const std::string& destination, const std::string& entryName) {
    MakeDirectories(destination);
    struct stat st {};
    // stat follows links, so the destination itself may be one.
    if (stat(destination.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string path = destination;
    std::size_t start = 0;
    // The part after the last "/" is not made: "a/b/c.txt" gives a and a/b.
    for (std::size_t end; (end = entryName.find('/', start)) != std::string::npos;
         start = end + 1) {
        const std::string component = entryName.substr(start, end - start);
        if (component.empty() || component == ".") continue;
        path += component;
        // EEXIST may also mean a file or a link, hence the lstat that follows.
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        path += '/';
    }
    return true;
}

bool IsPlainFileBelow(const std::string& folder, const std::string& entryName) {
    if (!IsSafeEntryName(entryName)) return false;
    struct stat st {};
    std::string path = folder;
    for (std::size_t start = 0, end; (end = entryName.find('/', start)) != std::string::npos;
         start = end + 1) {
        // Without the trailing "/": lstat would follow a link to a folder.
        path += entryName.substr(start, end - start);
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
        path += '/';
    }
    return lstat((folder + entryName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
