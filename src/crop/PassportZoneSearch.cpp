// Zone lines are long, thin text lines of many character-sized components;
// a line the layout saw with too few boxes is recounted on the image.
#include "crop/PassportZoneSearch.h"

#include <math.h>
#include <stdint.h>

#include <algorithm>

using libIPLayout::TextLineInfo;

// An image that is empty, not 1-bit or cannot be cropped to rect gives an empty list. The boxes
// are found in window coordinates and then shifted back to image coordinates.
std::vector<tagRECT> WindowComponentBoxes(CRawImage& bin, tagRECT rect) {
    std::vector<tagRECT> boxes;
    if (bin.IsEmpty() || bin.m_nBitCount != 1) return boxes;
    CRawImage window;
    if (!bin.Crop(&window, rect) || !window.HasPixels()) return boxes;
    int count = 256;
    boxes.resize(static_cast<size_t>(count));
    // The buffer starts with room for 256 boxes. When this call fails, the buffer is resized to
    // the count it left behind and the labelling runs once more; a second failure yields no boxes.
    if (!window.GetConnectedComponent(0, boxes.data(), count)) {
        boxes.assign(static_cast<size_t>(count), tagRECT{0, 0, 0, 0});
        if (!window.GetConnectedComponent(0, boxes.data(), count)) count = 0;
    }
    boxes.resize(static_cast<size_t>(std::max(count, 0)));
    // The window's origin after Crop's clamping.
    const int dx = std::max(rect.left, 0), dy = std::max(rect.top, 0);
    for (tagRECT& r : boxes) {
        r.left += dx, r.right += dx;
        r.top += dy, r.bottom += dy;
    }
    return boxes;
}

namespace {

float Ratio(const tagRECT& r) {
    const double w = static_cast<double>(r.right) - r.left, h = static_cast<double>(r.bottom) - r.top;
    if (h == 0.0) return w > 0 ? INFINITY : (w < 0 ? -INFINITY : 0.0f);
    return static_cast<float>(w / h);
}

}  // namespace

int SearchPassportZone(std::vector<std::vector<tagRECT>>& zone, const libIPLayout::CAutoLayout& layout,
                       CRawImage& bin, int minBoxes) {
    zone.clear();
    if (layout.m_vecTextLines.empty() || bin.IsEmpty()) return 0;
    for (const TextLineInfo& line : layout.m_vecTextLines) {
        const size_t n = line.m_vecBlocks.size();
        if (n < static_cast<size_t>(minBoxes) || n > 54) continue;
        const tagRECT& b = line.m_rcLine;
        const int64_t w = static_cast<int64_t>(b.right) - b.left, h = static_cast<int64_t>(b.bottom) - b.top;
        if (!(h * 5 < w || w * 5 < h)) continue;
        // Lines with 41 to 54 layout boxes are taken as they are. Shorter ones, such as 30 boxes,
        // must show 39 to 54 zone-sized components in the image itself, yet the entry still stores
        // the layout's boxes.
        if (n < 41) {
            const size_t count = WindowComponents(bin, b, ZoneSizedComponent).size();
            if (count < 39 || count > 54) continue;
        }
        std::vector<tagRECT> entry;
        entry.reserve(n + 1);
        entry.push_back(b);
        entry.insert(entry.end(), line.m_vecBlocks.begin(), line.m_vecBlocks.end());
        zone.push_back(std::move(entry));
    }
    if (zone.size() >= 3) {
        float r[3] = {Ratio(zone[0][0]), Ratio(zone[1][0]), Ratio(zone[2][0])};
        // Vertical zones compare their height over width.
        if (r[0] < 1 && r[1] < 1 && r[2] < 1)
            for (float& v : r) v = v == 0.0f ? INFINITY : 1.0f / v;
        // Only the first three entries are weighed: if one of the first two is the squattest and
        // the other two are longer than 15 to 1, it goes. Ratios 20, 12 and 22 drop the middle
        // entry.
        if (r[1] < r[0] && r[1] < r[2] && r[0] > 15 && r[2] > 15)
            zone.erase(zone.begin() + 1);
        else if (r[0] < r[1] && r[0] < r[2] && r[1] > 15 && r[2] > 15)
            zone.erase(zone.begin());
    }
    return zone.empty() ? 0 : 1;
}
