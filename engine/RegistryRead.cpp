/*
 * Reads registry-style values from configuration files: the key path becomes a relative file name,
 * the platform layer looks the value up, and the text is converted and checked. Each failure
 * returns false before the caller's value is touched.
 */
#include "engine/RegistryRead.h"

#include <cwctype>

#include "engine/DebugLog.h"
#include "engine/StringHelpers.h"
#include "platform/desktop/ConfigKeyFile.h"

namespace {

// The longest value that fits the 512-unit buffer together with its terminating zero.
constexpr size_t kMaxValueLength = 511;

bool IsSoftwareRoot(const std::string& component) {
    if (component.size() != 8) return false;
    for (size_t i = 0; i < component.size(); ++i) {
        if (std::towlower(wint_t(component[i])) != wint_t("software"[i])) return false;
    }
    return true;
}

// "Software\Maker\Tool" -> "Maker/Tool.conf"; "" when the key names no file.
std::string KeyFilePath(const std::wstring& keyPath) {
    std::vector<std::string> components = SplitString(WideToNarrow(keyPath), "\\/");
    // Only a leading "Software", in any letter case, is dropped; that word alone leaves no
    // component and names no file.
    if (!components.empty() && IsSoftwareRoot(components.front())) {
        components.erase(components.begin());
    }
    std::string path;
    for (const std::string& component : components) {
        // A ".." component makes the key name no file, so the path can't climb out of its folder.
        if (component.empty() || component == "." || component == "..") return "";
        path += (path.empty() ? "" : "/") + component;
    }
    return path.empty() ? "" : path + ".conf";
}

}  // namespace

bool ReadRegistryString(const std::wstring& keyPath, const std::wstring& valueName,
                        std::wstring& value) {
    std::string file = KeyFilePath(keyPath);
    if (file.empty()) return false;
    std::optional<std::string> text = platform::ReadConfigKeyValue(file, WideToNarrow(valueName));
    if (!text) return false;
    std::wstring wide = NarrowToWide(*text);
    // An empty result from non-empty text means the conversion failed; 511 units pass, 512 do not.
    if (wide.empty() != text->empty() || wide.size() > kMaxValueLength) {
        LogText("Configuration value too long or not UTF-8: " + file);
        return false;
    }
    value = wide;
    return true;
}
