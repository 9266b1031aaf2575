/*
 * Picks an icon image by size in one pass over a list in any order.
 */
#include "engine/LauncherResources.h"

const IconImage* LauncherResources::IconForSize(int wanted) const {
    const IconImage* best = nullptr;
    for (const IconImage& image : applicationIcon) {
        bool fits = image.size >= wanted;
        if (best == nullptr || (fits && (best->size < wanted || image.size < best->size)) ||
            (!fits && best->size < wanted && image.size > best->size)) {
            best = &image;
        }
    }
    // Points into applicationIcon; null when that list is empty.
    return best;
}
