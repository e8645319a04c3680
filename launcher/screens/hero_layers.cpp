/*
 * Whole-pixel boxes for the hero's pictures: union and intersection, float corners rounded
 * outward, overlapping boxes joined into groups, and an area cut into the pieces that lie outside
 * a set of holes. The hero uses them to find where things move and which parts of the still
 * picture still show.
 */
#include "screens/hero_layers.hpp"

#include <algorithm>
#include <cmath>

PixelRect PixelRect::united(const PixelRect& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

// Boxes that do not meet give an inverted result, with x0 above x1 or y0 above y1.
PixelRect PixelRect::clipped(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

// Rounding outward keeps every touched pixel: corners (10.3, 4.5) and (20.2, 8.0) give 10, 4, 21,
// 8.
PixelRect enclosing(ImVec2 min, ImVec2 max) {
    return {int(std::floor(min.x)), int(std::floor(min.y)), int(std::ceil(max.x)), int(std::ceil(max.y))};
}

// On return, group_of maps each input box to the index of the merged box that holds it.
std::vector<PixelRect> merge_overlapping(const std::vector<PixelRect>& rects, std::vector<int>& group_of) {
    std::vector<PixelRect> groups(rects);
    group_of.resize(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) group_of[i] = int(i);
    // A join can make a group reach a third one, so repeat until nothing joins.
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t a = 0; a < groups.size() && !joined; ++a)
            for (size_t b = a + 1; b < groups.size() && !joined; ++b) {
                if (!groups[a].overlaps(groups[b])) continue;
                groups[a] = groups[a].united(groups[b]);
                groups.erase(groups.begin() + long(b));
                // Erasing b shifts later groups down one, so with b = 2, members of 2 move to a
                // and members of 3 become 2.
                for (int& g : group_of) {
                    if (g == int(b)) g = int(a);
                    else if (g > int(b)) --g;
                }
                joined = true;
            }
    }
    return groups;
}

std::vector<PixelRect> area_outside(const PixelRect& area, const std::vector<PixelRect>& holes) {
    // Bands between the holes' top and bottom edges; in each band, the gaps between
    // the holes that cross it.
    std::vector<int> edges = {area.y0, area.y1};
    for (const PixelRect& h : holes) {
        edges.push_back(std::clamp(h.y0, area.y0, area.y1));
        edges.push_back(std::clamp(h.y1, area.y0, area.y1));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::vector<PixelRect> parts;
    for (size_t e = 0; e + 1 < edges.size(); ++e) {
        const int top = edges[e], bottom = edges[e + 1];
        std::vector<std::pair<int, int>> cuts;
        for (const PixelRect& h : holes)
            if (h.y0 <= top && bottom <= h.y1 && h.x0 < area.x1 && area.x0 < h.x1)
                cuts.emplace_back(std::max(h.x0, area.x0), std::min(h.x1, area.x1));
        // Sorted cuts let x sweep left to right; taking the max skips holes that overlap. With
        // area x 0..100 and cuts 30..60 and 50..70, the parts are 0..30 and 70..100.
        std::sort(cuts.begin(), cuts.end());
        int x = area.x0;
        for (const auto& [from, to] : cuts) {
            if (from > x) parts.push_back({x, top, from, bottom});
            x = std::max(x, to);
        }
        if (x < area.x1) parts.push_back({x, top, area.x1, bottom});
    }
    return parts;
}
