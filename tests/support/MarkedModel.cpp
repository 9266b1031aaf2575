#include "tests/support/MarkedModel.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "tests/support/TestFiles.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    WriteFileBytes(path, text);
}

std::size_t Find(const std::vector<std::string>& lines, const std::string& line,
                 std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i] == line) return i;
    }
    return lines.size();
}

// The leading number of a line such as " 9798;" or "  0.25,".
double Number(const std::string& line) { return std::strtod(line.c_str(), nullptr); }

// A material that shows nothing but its emitted light: black, no highlight.
std::vector<std::string> FlatMaterialBody(FlatColour colour) {
    char emitted[64];
    std::snprintf(emitted, sizeof emitted, "   %.6f;%.6f;%.6f;;", ((colour >> 16) & 0xFF) / 255.0,
                  ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    return {"   0.000000;0.000000;0.000000;1.000000;;", "   1.000000;",
            "   0.000000;0.000000;0.000000;;", emitted};
}

}  // namespace

bool MarkBoneFaces(const std::string& path, const std::string& bone, FlatColour colour) {
    std::vector<std::string> lines = Lines(ReadFileText(path));
    std::size_t mesh = 0;
    while (mesh < lines.size() && lines[mesh].rfind("Mesh ", 0) != 0) ++mesh;
    const std::size_t list = Find(lines, " MeshMaterialList {", mesh);
    const std::size_t weights = Find(lines, "  \"" + bone + "\";", list);
    if (weights >= lines.size()) return false;

    std::map<long, double> share;
    const auto influenced = static_cast<std::size_t>(Number(lines[weights + 1]));
    for (std::size_t i = 0; i < influenced; ++i) {
        share[static_cast<long>(Number(lines[weights + 2 + i]))] =
            Number(lines[weights + 2 + influenced + i]);
    }
    const auto vertexCount = static_cast<std::size_t>(Number(lines[mesh + 1]));
    const std::size_t faceCountLine = mesh + 2 + vertexCount;
    const auto faceCount = static_cast<std::size_t>(Number(lines[faceCountLine]));
    const auto materialCount = static_cast<long>(Number(lines[list + 1]));
    if (static_cast<std::size_t>(Number(lines[list + 2])) != faceCount) return false;

    int marked = 0;
    for (std::size_t f = 0; f < faceCount; ++f) {
        // " 3;a,b,c;,"
        long a = 0, b = 0, c = 0;
        if (std::sscanf(lines[faceCountLine + 1 + f].c_str(), " 3;%ld,%ld,%ld", &a, &b, &c) != 3)
            return false;
        bool follows = true;
        for (long v : {a, b, c}) follows = follows && share.count(v) && share[v] >= 0.5;
        if (!follows) continue;
        std::string& index = lines[list + 3 + f];
        index = " " + std::to_string(materialCount) + index.substr(index.find_first_of(",;"));
        ++marked;
    }
    if (marked == 0) return false;
    lines[list + 1] = " " + std::to_string(materialCount + 1) + ";";
    const std::size_t end = Find(lines, " }", list + 3 + faceCount);
    if (end >= lines.size()) return false;
    std::vector<std::string> material = {"  Material Marked {"};
    for (const std::string& line : FlatMaterialBody(colour)) material.push_back(line);
    material.push_back("  }");
    lines.insert(lines.begin() + static_cast<long>(end), material.begin(), material.end());
    WriteLines(path, lines);
    return true;
}

bool FlattenMaterials(const std::string& path, FlatColour colour) {
    const std::vector<std::string> lines = Lines(ReadFileText(path));
    std::vector<std::string> flat;
    int materials = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        flat.push_back(lines[i]);
        if (lines[i].rfind("  Material ", 0) != 0) continue;
        // The material's own lines, its texture's block included, up to its closing brace.
        const std::size_t end = Find(lines, "  }", i);
        if (end >= lines.size()) return false;
        for (const std::string& line : FlatMaterialBody(colour)) flat.push_back(line);
        i = end - 1;
        ++materials;
    }
    if (materials == 0) return false;
    WriteLines(path, flat);
    return true;
}
