/*
 * Looks up one value in the first key file found among the user's and the system's configuration
 * folders. ConfigFolders lists the folders in order of precedence; ReadConfigKeyValue walks them,
 * reads the first file that stat finds into memory within a size bound and returns the value from
 * the first line with the wanted name. Files are not merged: a name missing from the user's file
 * is not looked up in the system's.
 */
#include "platform/desktop/ConfigKeyFile.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> ConfigFolders() {
    std::vector<std::string> folders;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CONFIG_HOME is ignored, and HOME is used in its place.
    if (configHome != nullptr && *configHome == '/') {
        folders.push_back(configHome);
    } else if (home != nullptr && *home != '\0') {
        folders.push_back(std::string(home) + "/.config");
    }
    folders.push_back("/etc/xdg");
    return folders;
}

}  // namespace

std::optional<std::string> ReadConfigKeyValue(const std::string& relativePath,
                                              const std::string& name) {
    for (const std::string& folder : ConfigFolders()) {
        std::string path = folder + "/" + relativePath;
        struct stat status {};
        if (stat(path.c_str(), &status) != 0) continue;
        // The first file that exists decides, as a key that exists does. Only a regular file
        // within the bound is read: a pipe or a device would never end.
        if (!S_ISREG(status.st_mode) ||
            static_cast<std::uintmax_t>(status.st_size) > kMaxConfigKeyFileBytes)
            return std::nullopt;
        std::ifstream file(path, std::ios::binary);
        if (!file) return std::nullopt;
        // One byte more than the bound is asked for, so a file that has grown since stat shows up
        // as 65537 bytes read and is refused.
        std::string text(kMaxConfigKeyFileBytes + 1, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (static_cast<std::uintmax_t>(file.gcount()) > kMaxConfigKeyFileBytes)
            return std::nullopt;
        text.resize(static_cast<std::size_t>(file.gcount()));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // getline splits at the line feed only, so a CRLF file would otherwise leave a
            // carriage return at the end of the value.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            auto equals = line.find('=');
            // The name ends at the first equals sign: looking for Lang, the line Lang=a=b gives
            // a=b, while Language=x and "Lang =x" do not match.
            if (equals != std::string::npos && line.compare(0, equals, name) == 0 &&
                equals == name.size()) {
                return line.substr(equals + 1);
            }
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace platform
