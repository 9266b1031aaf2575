/*
 * Scans a text model file for the effect file named inside each named material, without parsing
 * the rest of the format. A small tokenizer collects names until punctuation ends them, and a
 * stack of open braces tells which object a quoted string belongs to. A file with another header,
 * or one that is too large, gives an empty map; a broken tail ends the scan and keeps what was
 * found.
 */
#include "platform/model/XEffectInstances.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/model/XFileLoader.h"

namespace platform {
namespace {

bool IsNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// One data object being read: its template and its name (either may be empty).
struct OpenObject {
    std::string kind, name;
};

}  // namespace

std::map<std::string, std::string> ReadMaterialEffectFiles(const std::string& path) {
    std::map<std::string, std::string> effects;
    std::ifstream file(path, std::ios::binary);
    std::string text;
    text.resize(16);
    // A file shorter than the 16-byte header fails the read and counts as not text.
    if (!file.read(text.data(), 16) || text.compare(0, 4, "xof ") != 0 ||
        text.compare(8, 3, "txt") != 0)
        return effects;
    text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (text.size() > kMaxModelFileBytes) return effects;

    std::vector<OpenObject> open;
    std::vector<std::string> words;  // the names since the last punctuation
    for (std::size_t at = 16; at < text.size();) {
        const char c = text[at];
        if (c == '#' || (c == '/' && at + 1 < text.size() && text[at + 1] == '/')) {
            at = text.find('\n', at);
            if (at == std::string::npos) break;
        } else if (c == '"') {
            const std::size_t end = text.find('"', at + 1);
            if (end == std::string::npos) break;
            // The first string of an EffectInstance of a named material is its file.
            if (open.size() >= 2 && open.back().kind == "EffectInstance" &&
                open[open.size() - 2].kind == "Material" && !open[open.size() - 2].name.empty())
                effects.try_emplace(open[open.size() - 2].name, text.substr(at + 1, end - at - 1));
            words.clear();
            at = end + 1;
        } else if (c == '{') {
            OpenObject object;
            // "Material Red {" gives kind Material and name Red, while "template Material {" gives
            // kind template and so never passes for a material. A bare "{" opens an object with
            // both empty, which keeps the braces paired.
            if (!words.empty()) object.kind = words[0];
            if (words.size() >= 2) object.name = words[1];
            open.push_back(std::move(object));
            words.clear();
            ++at;
        } else if (c == '}') {
            if (!open.empty()) open.pop_back();
            words.clear();
            ++at;
        } else if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
            std::size_t end = at;
            while (end < text.size() && IsNameCharacter(text[end])) ++end;
            words.push_back(text.substr(at, end - at));
            at = end;
        } else {
            // White space keeps the collected words, as it separates kind from name; digits and
            // other signs drop them.
            if (std::isspace(static_cast<unsigned char>(c)) == 0) words.clear();
            ++at;
        }
    }
    return effects;
}

}  // namespace platform
