/*
 * Looks up and places a skeleton's bones by index, and mixes the bone weights of vertices. Mixing
 * can gather more than four bones and Finish cuts them back, so it belongs after the last blend.
 */
#include "tools/contentgen/Figure.h"

#include <algorithm>

namespace contentgen {

// The parent must have been added before: a name that is not found gives -1, which makes the bone
// a root.
int Skeleton::Add(const std::string& name, const std::string& parent, Vec3 offset) {
    bones.push_back({name, parent.empty() ? -1 : Find(parent), offset});
    return static_cast<int>(bones.size()) - 1;
}

int Skeleton::Find(const std::string& name) const {
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

Vec3 Skeleton::BindPosition(int bone) const {
    Vec3 p;
    for (int b = bone; b >= 0; b = bones[b].parent) p = p + bones[b].offset;
    return p;
}

Weights Weights::Mix(int a, int b, double t) {
    Weights w;
    if (1 - t > 0) w.byBone[a] += 1 - t;
    if (t > 0) w.byBone[b] += t;
    return w;
}

Weights Weights::Blend(const Weights& other, double t) const {
    Weights w;
    for (auto [bone, value] : byBone) w.byBone[bone] += value * (1 - t);
    for (auto [bone, value] : other.byBone) w.byBone[bone] += value * t;
    return w;
}

// Weights of 0.0001 or less are dropped after the first total is taken, so the second pass brings
// the sum back to 1.
void Weights::Finish() {
    std::vector<std::pair<int, double>> list(byBone.begin(), byBone.end());
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (list.size() > 4) list.resize(4);
    double total = 0;
    for (auto& entry : list) total += entry.second;
    byBone.clear();
    for (auto& entry : list) {
        if (entry.second > 1e-4) byBone[entry.first] = entry.second / total;
    }
    total = 0;
    for (auto& entry : byBone) total += entry.second;
    for (auto& entry : byBone) entry.second /= total;
}

}  // namespace contentgen
