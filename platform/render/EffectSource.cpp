/*
 * Turns the text of an effect file into an EffectSource in one pass over its lines. A header in
 * square brackets selects a section, and the lines after it are read as parameter declarations or
 * appended to the GLSL text that the header chose. Techniques are gathered by name and checked for
 * both stages after the last line, since their sections may come in any order. ReadEffectFile
 * loads a file of limited size and hands it to the same parser. After a failure the source may
 * hold part of the file, so use it only when the result is true.
 */
#include "platform/render/EffectSource.h"

#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>

namespace platform {
namespace {

bool ParseType(const std::string& word, EffectParameterType* type) {
    static const std::map<std::string, EffectParameterType> kTypes = {
        {"float", EffectParameterType::Float},
        {"float4", EffectParameterType::Float4},
        {"float4x4", EffectParameterType::Float4x4},
        {"texture2d", EffectParameterType::Texture2D},
        {"texturecube", EffectParameterType::TextureCube}};
    const auto it = kTypes.find(word);
    if (it == kTypes.end()) return false;
    *type = it->second;
    return true;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Once a first character is found a last one exists too: "  a b\r" gives first 2 and last 4,
    // so 3 characters are kept.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Returns false so that a caller can set the message and leave in one statement; a null error
// drops the message.
bool Fail(std::string* error, int line, const std::string& what) {
    if (error) *error = "effect line " + std::to_string(line) + ": " + what;
    return false;
}

}  // namespace

int FloatCount(EffectParameterType type) {
    switch (type) {
        case EffectParameterType::Float:
            return 1;
        case EffectParameterType::Float4:
            return 4;
        case EffectParameterType::Float4x4:
            return 16;
        default:
            return 0;
    }
}

bool ParseEffectSource(const std::string& text, EffectSource* source, std::string* error) {
    *source = EffectSource{};
    enum class Section { None, Parameters, Common, Vertex, Fragment } section = Section::None;
    // The code pointer aims into these values. A map leaves its elements in place while others are
    // added, so the pointer stays valid.
    std::map<std::string, EffectTechniqueSource> techniques;
    std::vector<std::string> order;
    std::string* code = nullptr;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        const std::string line = Trim(raw);
        if (!line.empty() && line.front() == '[') {
            if (line.back() != ']') return Fail(error, lineNumber, "unclosed section header");
            // A lone "[" has already failed the test above, so the size is at least 2 and the
            // subtraction cannot wrap.
            std::istringstream header(line.substr(1, line.size() - 2));
            std::string kind, name, extra;
            header >> kind >> name >> extra;
            if (!extra.empty()) return Fail(error, lineNumber, "too many words in the header");
            if (kind == "parameters" && name.empty()) {
                section = Section::Parameters;
            } else if (kind == "common" && name.empty()) {
                section = Section::Common;
                code = &source->common;
            } else if ((kind == "vertex" || kind == "fragment") && !name.empty()) {
                // Has to come before operator[], which adds the name; the order list thus gets
                // each technique once, at its first header.
                if (!techniques.count(name)) order.push_back(name);
                EffectTechniqueSource& technique = techniques[name];
                technique.name = name;
                code = kind == "vertex" ? &technique.vertex : &technique.fragment;
                if (!code->empty()) return Fail(error, lineNumber, "stage given twice");
                section = kind == "vertex" ? Section::Vertex : Section::Fragment;
            } else {
                return Fail(error, lineNumber, "unknown section [" + kind + "]");
            }
            continue;
        }
        if (section == Section::Parameters || section == Section::None) {
            // Skipped before the section check, so comments and blank lines may precede the first
            // header. In GLSL sections they are kept as code.
            if (line.empty() || line.rfind("//", 0) == 0) continue;
            if (section == Section::None) return Fail(error, lineNumber, "text outside a section");
            std::istringstream words(line);
            // Keeps the point as decimal separator, so "1.5" reads the same under any global
            // locale.
            words.imbue(std::locale::classic());
            std::string typeWord;
            EffectParameterSource parameter;
            words >> typeWord >> parameter.name;
            if (!ParseType(typeWord, &parameter.type)) {
                return Fail(error, lineNumber, "unknown parameter type " + typeWord);
            }
            if (parameter.name.empty()) return Fail(error, lineNumber, "parameter without name");
            for (const EffectParameterSource& other : source->parameters) {
                if (other.name == parameter.name) {
                    return Fail(error, lineNumber, "parameter " + parameter.name + " twice");
                }
            }
            float value;
            while (words >> value) parameter.defaultValue.push_back(value);
            // The loop ends at the first word that is no number; only the end of the line sets
            // eof, so "1 2 x" fails here.
            if (!words.eof()) return Fail(error, lineNumber, "bad default value");
            // A float4 with three numbers fails, and so does a texture with any number, as its
            // count is 0.
            if (!parameter.defaultValue.empty() &&
                static_cast<int>(parameter.defaultValue.size()) != FloatCount(parameter.type)) {
                return Fail(error, lineNumber, "default value of the wrong size");
            }
            source->parameters.push_back(std::move(parameter));
            continue;
        }
        *code += raw;
        *code += '\n';
    }
    // Walks the order list because the map would give the techniques sorted by name.
    for (const std::string& name : order) {
        const EffectTechniqueSource& technique = techniques[name];
        if (technique.vertex.empty() || technique.fragment.empty()) {
            if (error) *error = "technique " + name + " lacks a stage";
            return false;
        }
        source->techniques.push_back(technique);
    }
    return true;
}

bool ReadEffectFile(const std::string& path, EffectSource* source, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    const std::streamoff size = in.tellg();
    // Checked before the buffer is allocated; tellg gives -1 on failure. Exactly
    // kMaxEffectFileBytes still passes.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxEffectFileBytes) {
        if (error) {
            *error = "effect file larger than " + std::to_string(kMaxEffectFileBytes) +
                     " bytes: " + path;
        }
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(text.data(), size)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    return ParseEffectSource(text, source, error);
}

}  // namespace platform
