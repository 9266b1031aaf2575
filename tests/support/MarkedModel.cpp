/*
 * Edits the game's text models as lists of lines, so that whole parts come out in one flat colour.
 * One route adds a new material and points the chosen faces at it; the other copies the model and
 * swaps the body of each material for a flat one, with a callback choosing the colours. Places are
 * found by comparing whole lines, indentation included, so a model laid out differently is not
 * recognised. Both routes build the result in memory and write it back over the model last, so a
 * structural check that fails leaves the model as it was.
 */
#include "tests/support/MarkedModel.h"

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <utility>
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

// Gives lines.size() when nothing matches. A search that starts from such a result finds nothing
// either, so callers can chain searches and check the last one.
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
std::vector<std::string> FlatMaterialBody(FlatColour colour, double alpha = 1.0) {
    char diffuse[64], emitted[64];
    std::snprintf(diffuse, sizeof diffuse, "   0.000000;0.000000;0.000000;%.6f;;", alpha);
    // Each byte becomes a fraction of 255: 0xFF8000 is written as 1.000000;0.501961;0.000000.
    std::snprintf(emitted, sizeof emitted, "   %.6f;%.6f;%.6f;;", ((colour >> 16) & 0xFF) / 255.0,
                  ((colour >> 8) & 0xFF) / 255.0, (colour & 0xFF) / 255.0);
    return {diffuse, "   1.000000;", "   0.000000;0.000000;0.000000;;", emitted};
}

// The fourth number of a material's first line ("   r;g;b;a;;"): its diffuse alpha.
double DiffuseAlpha(const std::string& line) {
    double r = 0, g = 0, b = 0, a = 1;
    // A line with fewer than four numbers counts as opaque.
    return std::sscanf(line.c_str(), " %lf;%lf;%lf;%lf", &r, &g, &b, &a) == 4 ? a : 1.0;
}

}  // namespace

// Reads the bone's vertex weights, picks the faces that follow it, gives them the index of a
// material that does not exist yet, then adds that material to the end of the list.
bool MarkBoneFaces(const std::string& path, const std::string& bone, FlatColour colour) {
    std::vector<std::string> lines = Lines(ReadFileText(path));
    std::size_t mesh = 0;
    while (mesh < lines.size() && lines[mesh].rfind("Mesh ", 0) != 0) ++mesh;
    const std::size_t list = Find(lines, " MeshMaterialList {", mesh);
    const std::size_t weights = Find(lines, "  \"" + bone + "\";", list);
    // This one check also covers a missing mesh or material list, because each search starts where
    // the one before it ended.
    if (weights >= lines.size()) return false;

    std::map<long, double> share;
    const auto influenced = static_cast<std::size_t>(Number(lines[weights + 1]));
    // After the bone's name come a count, that many vertex numbers and then that many weights.
    // With a count of 2, the numbers are at weights + 2 and + 3 and their weights at + 4 and + 5.
    for (std::size_t i = 0; i < influenced; ++i) {
        share[static_cast<long>(Number(lines[weights + 2 + i]))] =
            Number(lines[weights + 2 + influenced + i]);
    }
    const auto vertexCount = static_cast<std::size_t>(Number(lines[mesh + 1]));
    // The mesh's opening line and its vertex count come first, then one line per vertex: a mesh at
    // index 10 with 4 vertices has its face count at 16.
    const std::size_t faceCountLine = mesh + 2 + vertexCount;
    const auto faceCount = static_cast<std::size_t>(Number(lines[faceCountLine]));
    const auto materialCount = static_cast<long>(Number(lines[list + 1]));
    // The material list repeats the face count before its one index per face; the two must agree
    // for the indices below to belong to the right faces.
    if (static_cast<std::size_t>(Number(lines[list + 2])) != faceCount) return false;

    int marked = 0;
    for (std::size_t f = 0; f < faceCount; ++f) {
        // " 3;a,b,c;,"
        long a = 0, b = 0, c = 0;
        if (std::sscanf(lines[faceCountLine + 1 + f].c_str(), " 3;%ld,%ld,%ld", &a, &b, &c) != 3)
            return false;
        bool follows = true;
        // The count comes first so that a vertex the bone does not touch fails the test without
        // being added to the map.
        for (long v : {a, b, c}) follows = follows && share.count(v) && share[v] >= 0.5;
        if (!follows) continue;
        std::string& index = lines[list + 3 + f];
        // Indices start at 0, so the old count is the new material's index. The separator is kept:
        // with 3 materials, " 0," becomes " 3,".
        index = " " + std::to_string(materialCount) + index.substr(index.find_first_of(",;"));
        ++marked;
    }
    if (marked == 0) return false;
    lines[list + 1] = " " + std::to_string(materialCount + 1) + ";";
    // One space before the brace marks the end of the list; the materials inside close with two.
    // Inserting here makes the new material the last one, as its index requires.
    const std::size_t end = Find(lines, " }", list + 3 + faceCount);
    if (end >= lines.size()) return false;
    std::vector<std::string> material = {"  Material Marked {"};
    for (const std::string& line : FlatMaterialBody(colour)) material.push_back(line);
    material.push_back("  }");
    lines.insert(lines.begin() + static_cast<long>(end), material.begin(), material.end());
    WriteLines(path, lines);
    return true;
}

namespace {

// Each material's flat colour and alpha, from its name and its own diffuse alpha.
using MaterialLook =
    std::function<std::pair<FlatColour, double>(const std::string& name, double alpha)>;

// Keeps every line outside the materials, and each material's opening and closing lines, so names
// and face indices stay valid.
bool Flatten(const std::string& path, const MaterialLook& look) {
    const std::vector<std::string> lines = Lines(ReadFileText(path));
    const std::string opening = "  Material ";
    std::vector<std::string> flat;
    int materials = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        flat.push_back(lines[i]);
        if (lines[i].rfind(opening, 0) != 0) continue;
        // The material's own lines, its texture's block included, up to its closing brace.
        const std::size_t end = Find(lines, "  }", i);
        if (end >= lines.size()) return false;
        const std::string name =
            lines[i].substr(opening.size(), lines[i].find(' ', opening.size()) - opening.size());
        const auto [colour, alpha] = look(name, i + 1 < end ? DiffuseAlpha(lines[i + 1]) : 1.0);
        for (const std::string& line : FlatMaterialBody(colour, alpha)) flat.push_back(line);
        // The loop's own step then lands on the closing brace, which is copied like an ordinary
        // line.
        i = end - 1;
        ++materials;
    }
    if (materials == 0) return false;
    WriteLines(path, flat);
    return true;
}

}  // namespace

bool FlattenMaterials(const std::string& path, FlatColour colour) {
    return Flatten(path, [colour](const std::string&, double) { return std::pair(colour, 1.0); });
}

bool FlattenMaterials(const std::string& path, FlatColour opaque, FlatColour translucent) {
    return Flatten(path, [opaque, translucent](const std::string&, double alpha) {
        // An alpha of 0.5 stays 0.5 in the translucent colour; 1.0 or more is written as 1.0.
        return alpha < 1.0 ? std::pair(translucent, alpha) : std::pair(opaque, 1.0);
    });
}

bool FlattenMaterials(const std::string& path, const std::string& marked, FlatColour colour,
                      FlatColour rest) {
    bool found = false;
    const bool flattened = Flatten(path, [&](const std::string& name, double) {
        found = found || name == marked;
        return std::pair(name == marked ? colour : rest, 1.0);
    });
    // When no material has the name, the model has still been rewritten, all of it in the rest
    // colour.
    return flattened && found;
}
