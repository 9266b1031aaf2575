#include "platform/desktop/ConfigKeyFile.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace platform {

namespace {

std::vector<std::string> ConfigFolders() {
    std::vector<std::string> folders;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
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
        if (access(path.c_str(), F_OK) != 0) continue;
        // The first file that exists decides, as a key that exists does.
        std::ifstream file(path);
        if (!file) return std::nullopt;
        std::string line;
        while (std::getline(file, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            auto equals = line.find('=');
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
