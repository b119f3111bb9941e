// Key characters of a card: matching recognised characters against a
// short list, keeping those that line up, and the card-back rectangle
// estimated from the title and the two labels of the back.
#include <algorithm>
#include <cstdlib>

#include "cardfind/IPRecog.h"
#include "crop/still/CloudGeneral.h"

using libIPLayout::TextLineInfo;

namespace {

// Finds a fixed list of characters among recognised ones and turns their positions into a
// card-back rectangle. A map entry pairs a recognition result with a mark: 0 for not found, 1 for
// found, 2 for a second title line. GetBackRect8Recog fills the map prepared by SetMap, splits it
// by index into a title and two labels, and extrapolates missing characters from the first and
// last usable ones. The two filters serve the licence searches: they group found entries by
// position, clear the marks of losing groups and leave the mean character height in m_fCharHeight.
int W(const tagRECT& r) { return r.right - r.left; }
int H(const tagRECT& r) { return r.bottom - r.top; }

// Roughly square: height / width <= 1.5 and width / height <= maxWide, in
// single precision; a box without area is not a character.
bool CharShaped(const tagRECT& r, float maxWide) {
    const int w = W(r), h = H(r);
    if (w <= 0 || h <= 0) return false;
    return static_cast<float>(h) / static_cast<float>(w) <= 1.5f &&
           static_cast<float>(w) / static_cast<float>(h) <= maxWide;
}

// Integer mean height and width of the marked, character-shaped entries.
void MeanCharSize(const CCloudGeneral::KeyCharMap& map, size_t n, float maxWide, int& meanH, int& meanW) {
    int64_t sumH = 0, sumW = 0, count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (map[i].second != 1 || !CharShaped(map[i].first.rc, maxWide)) continue;
        sumH += H(map[i].first.rc);
        sumW += W(map[i].first.rc);
        ++count;
    }
    // With no usable entry both means are 0, and no two entries can then be closer than the mean
    // height, so the filters put each entry in a group of its own.
    meanH = count ? static_cast<int>(sumH / count) : 0;
    meanW = count ? static_cast<int>(sumW / count) : 0;
}

}  // namespace

// The order is relied on by index in GetBackRect8Recog: 0 to 6 are the title, 7 to 10 the first
// label, 11 to 14 the second. Inserting or moving a code breaks these ranges and the
// extrapolation.
void CCloudGeneral::SetMap(KeyCharMap& map) {
    static const uint16_t kCodes[15] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD, 0x7B7E,
                                        0x53D1, 0x673A, 0x5173, 0x6709, 0x6548, 0x671F, 0x9650};
    map.clear();
    for (uint16_t code : kCodes) {
        OCR_RESULT r{};
        r.wCode[0] = code;
        map.emplace_back(r, 0);
    }
}

// Tests the map after each character and returns 1 as soon as it is complete and level. A failed
// search clears the map, so SetMap is needed before another try.
int CCloudGeneral::MatchMapChar(std::vector<OCR_RESULT>& chars, KeyCharMap& map, int /*unused*/) {
    if (map.empty()) return 0;
    for (const OCR_RESULT& c : chars) {
        for (auto& entry : map)
            if (entry.first.wCode[0] == c.wCode[0]) {
                entry.first = c;
                entry.second = 1;
            }
        bool complete = true;
        for (size_t i = 0; i < map.size() && complete; ++i) {
            // Tops are compared between neighbours only: 100, 105, 110 pass although the ends
            // differ by 10.
            if (map[i].second != 1) complete = false;
            else if (i > 0 && std::abs(map[i].first.rc.top - map[i - 1].first.rc.top) > 6) complete = false;
        }
        if (complete) return 1;
    }
    map.clear();
    return 0;
}

void CCloudGeneral::GetMapCharAvg(KeyCharMap& map, int& width, int& height, int& left, int& top) {
    if (map.empty()) return;
    int64_t w = 0, h = 0, x = 0, y = 0;
    for (const auto& entry : map) {
        if (entry.second != 1) continue;
        w += W(entry.first.rc);
        h += H(entry.first.rc);
        x += entry.first.rc.left;
        y += entry.first.rc.top;
    }
    // Over every entry, found or not.
    const int64_t n = static_cast<int64_t>(map.size());
    // Averages are added to what the outputs already hold, so the caller must initialise them.
    // Missing entries lower the result: two characters 20 wide in a map of four give 40 / 4 = 10.
    width += static_cast<int>(w / n);
    height += static_cast<int>(h / n);
    left += static_cast<int>(x / n);
    top += static_cast<int>(y / n);
}

// Keeps one text line among the first n entries. The value of n also selects the rules: 6 and 13
// have special cases, other lengths have none.
void CCloudGeneral::FilterKeyWords(KeyCharMap& map, int n) {
    const size_t count = std::min(map.size(), static_cast<size_t>(std::max(n, 0)));
    int meanH = 0, meanW = 0;
    MeanCharSize(map, count, 1.2f, meanH, meanW);
    m_fCharHeight = static_cast<float>(meanH);

    // An unlabelled entry seeds a group and collects later ones whose top is less than a mean
    // height from its own. Measuring from the seed, not the last member, stops a group from
    // drifting down the image.
    std::vector<int> label(count, -1);
    std::vector<int> members, topSum, heightSum;
    for (size_t i = 0; i < count; ++i) {
        if (map[i].second == 0 || label[i] >= 0) continue;
        const int id = static_cast<int>(members.size());
        members.push_back(0);
        topSum.push_back(0);
        heightSum.push_back(0);
        label[i] = id;
        for (size_t j = i + 1; j < count; ++j)
            if (map[j].second != 0 && label[j] < 0 &&
                std::abs(map[j].first.rc.top - map[i].first.rc.top) < meanH)
                label[j] = id;
    }
    if (members.empty()) return;
    for (size_t i = 0; i < count; ++i) {
        if (label[i] < 0) continue;
        ++members[static_cast<size_t>(label[i])];
        topSum[static_cast<size_t>(label[i])] += map[i].first.rc.top;
        heightSum[static_cast<size_t>(label[i])] += H(map[i].first.rc);
    }
    const size_t labels = members.size();
    std::vector<int> meanTop(labels), meanHeight(labels);
    for (size_t k = 0; k < labels; ++k) {
        meanTop[k] = topSum[k] / members[k];
        meanHeight[k] = heightSum[k] / members[k];
    }
    // h is the group with most members, a the one with the tallest characters, o the lowest for n
    // == 6 and the highest otherwise. On ties a and o keep the earlier group.
    size_t h = 0, a = 0, o = 0;
    for (size_t k = 1; k < labels; ++k) {
        if (members[k] >= members[h]) h = k;  // the later one on a tie
        if (meanHeight[k] > meanHeight[a]) a = k;
        if (n == 6 ? meanTop[k] > meanTop[o] : meanTop[k] < meanTop[o]) o = k;
    }
    size_t keep;
    // The largest group wins if it is also in the preferred place, unless for n == 6 another is
    // over 5 pixels taller: mean heights 20 and 26 give the taller one.
    if (h == o) {
        keep = (h == a || !(n == 6 && meanHeight[a] - meanHeight[h] > 5)) ? h : a;
    } else if (h == a) {
        // With 13 entries and equal counts the highest line is kept, even if the other has taller
        // characters.
        keep = (n == 13 && members[h] == members[o]) ? o : h;
    } else if (n == 6 && meanHeight[a] - meanHeight[o] <= 4) {
        // For n == 6 a mean height within 4 pixels of the tallest is enough, tried for the lowest
        // group first and then for the largest. Other lengths go straight to the tallest group.
        keep = o;
    } else if (n == 6 && meanHeight[a] - meanHeight[h] <= 4) {
        keep = h;
    } else {
        keep = a;
    }
    for (size_t i = 0; i < count; ++i)
        if (label[i] >= 0 && static_cast<size_t>(label[i]) != keep) map[i].second = 0;

    if (n != 13) return;
    std::vector<tagRECT> kept;
    for (size_t i = 0; i < count; ++i)
        if (map[i].second == 1) kept.push_back(map[i].first.rc);
    if (kept.size() <= 1) return;
    std::sort(kept.begin(), kept.end(), sort_rcx);
    // Pairs the sorted rectangles from both ends inwards and clears the far one when the right
    // edges are over 11 mean widths apart: at a mean width of 20, a distance of 221 clears it, 220
    // does not. An odd middle entry meets itself and stays.
    for (size_t u = 0; 2 * u < kept.size(); ++u) {
        const tagRECT& right = kept[kept.size() - 1 - u];
        if (static_cast<int64_t>(right.right) - kept[u].right <= 11LL * meanW) continue;
        for (size_t i = 0; i < count; ++i) {
            const tagRECT& r = map[i].first.rc;
            // Sorting lost the map index, so the entry is found again by its four edges. The break
            // clears one entry even if two share a rectangle.
            if (map[i].second == 1 && r.left == right.left && r.top == right.top && r.right == right.right &&
                r.bottom == right.bottom) {
                map[i].second = 0;
                break;
            }
        }
    }
}

// Keeps up to two text lines: the largest keeps mark 1, the runner-up gets mark 2 if it has at
// least four members, and the rest get 0. GetDLCardNameRect reads these marks as two titles.
void CCloudGeneral::FilterKeyWordsForDL(KeyCharMap& map, int n, bool& twoLines) {
    const size_t count = std::min(map.size(), static_cast<size_t>(std::max(n, 0)));
    int meanH = 0, meanW = 0;
    MeanCharSize(map, count, 1.4f, meanH, meanW);
    m_fCharHeight = static_cast<float>(meanH);

    std::vector<int> label(count, -1);
    std::vector<int> members;
    for (size_t k = 0; k < count; ++k) {
        if (map[k].second == 0 || label[k] >= 0) continue;
        const int id = static_cast<int>(members.size());
        members.push_back(1);
        label[k] = id;
        const tagRECT& rk = map[k].first.rc;
        for (size_t j = k + 1; j < count; ++j) {
            if (map[j].second == 0 || label[j] >= 0) continue;
            const tagRECT& rj = map[j].first.rc;
            const int64_t d = static_cast<int64_t>(j - k);
            const int64_t g = std::llabs(static_cast<int64_t>(rj.left) - rk.right);
            // The permitted gap grows with the distance in the map: entries 5 apart at a mean
            // width of 20 must be under (5 / 2 + 10) * 20 = 240 pixels from the seed's right edge,
            // with 5 / 2 cut to 2.
            if (rj.left >= rk.left && std::abs(rj.top - rk.top) < meanH && g != 0 && g < (d / 2 + 10) * meanW) {
                label[j] = id;
                ++members[static_cast<size_t>(id)];
            }
        }
    }
    int largest = -1, second = -1;
    for (size_t k = 0; k < members.size(); ++k)
        if (largest < 0 || members[k] >= members[static_cast<size_t>(largest)]) largest = static_cast<int>(k);
    for (size_t k = 0; k < members.size(); ++k)
        if (static_cast<int>(k) != largest && (second < 0 || members[k] >= members[static_cast<size_t>(second)]))
            second = static_cast<int>(k);
    twoLines = second >= 0 && members[static_cast<size_t>(second)] >= 4;
    for (size_t i = 0; i < count; ++i) {
        if (label[i] < 0 || label[i] == largest) continue;
        map[i].second = (twoLines && label[i] == second) ? 2 : 0;
    }
}

namespace {

// First and last usable character of one group of map entries.
struct Group {
    int count = 0;
    // Missing characters count here, so firstIndex tells how many pitches lie before the first one
    // found.
    int firstIndex = 0, lastIndex = 0;  // within the group
    tagRECT first{0, 0, 0, 0}, last{0, 0, 0, 0};
    int Top() const { return std::min(first.top, last.top); }
    int Bottom() const { return std::max(first.bottom, last.bottom); }
    bool InOrder() const { return last.left >= first.left; }
};

Group Usable(const CCloudGeneral::KeyCharMap& map, size_t begin, size_t end, size_t skip) {
    Group g;
    for (size_t i = begin; i < end; ++i) {
        if (i == skip || map[i].second != 1 || !CharShaped(map[i].first.rc, 1.2f)) continue;
        if (g.count == 0) {
            g.first = map[i].first.rc;
            g.firstIndex = static_cast<int>(i - begin);
        }
        g.last = map[i].first.rc;
        g.lastIndex = static_cast<int>(i - begin);
        ++g.count;
    }
    return g;
}

}  // namespace

// Returns 1 with rc set, or 0 with rc untouched, since both estimates finish their checks before
// writing it.
int CCloudGeneral::GetBackRect8Recog(std::vector<TextLineInfo>& lines, CRawImage& img, tagRECT& rc) {
    if (lines.empty()) return 0;
    m_nBottomLineMinY = 0;
    CIPRecog recog;
    if (!recog.RecogKernerInit(KERNAL_GRAY, 18, 257, 1)) return 0;
    KeyCharMap map;
    SetMap(map);
    for (const TextLineInfo& line : lines) {
        if (line.m_vecBlocks.size() < 2) continue;
        for (const tagRECT& box : line.m_vecBlocks) {
            OCR_RESULT r{};
            if (recog.RecogChar(&img, r, box) != 0) continue;
            for (auto& entry : map) {
                if (entry.first.wCode[0] != r.wCode[0]) continue;
                // A better (smaller) stored distance stays; equal ones give way.
                if (!(entry.second != 0 && entry.first.wScore[0] < r.wScore[0])) {
                    entry.first = r;
                    entry.second = 1;
                }
                break;
            }
        }
    }
    const int width = img.m_nWidth, height = img.m_nHeight;
    Group title = Usable(map, 0, 7, 3);
    Group authority = Usable(map, 7, 11, map.size());
    Group validity = Usable(map, 11, 15, map.size());
    // A first label out of order is simply dropped. The same fault in the second rules out the
    // label estimate and leaves the title alone to decide.
    if (authority.count > 0 && !authority.InOrder()) authority.count = 0;
    const bool validityOutOfOrder = validity.count > 0 && !validity.InOrder();
    const bool titleUsable = title.count > 0 && title.InOrder();

    auto labelEstimate = [&]() -> int {
        const int cw = (W(authority.first) + W(authority.last) + W(validity.first) + W(validity.last)) >> 2;
        const double pitch = 1.1 * cw;
        // Extends both labels to four characters. At a mean width of 20 the pitch is 22, so a
        // first character at index 1 with left 100 puts the label's start at 78.
        const int aL = static_cast<int>(authority.first.left - pitch * authority.firstIndex);
        const int vL = static_cast<int>(validity.first.left - pitch * validity.firstIndex);
        const int aR = static_cast<int>(authority.last.right + pitch * (3 - authority.lastIndex));
        const int vR = static_cast<int>(validity.last.right + pitch * (3 - validity.lastIndex));
        // The extended edges must agree within one character width and the first label must lie
        // wholly above the second.
        if (!(std::abs(aL - vL) < cw && std::abs(aR - vR) < cw && authority.Bottom() < validity.Top())) return 0;
        const int gw = (aR - aL + vR - vL) >> 1;
        const int lh = ((authority.Bottom() - authority.Top()) + (validity.Bottom() - validity.Top())) >> 1;
        // Margins are counted in label widths, the top one included; only the bottom uses label
        // heights.
        rc.left = std::max(0, aL - 2 * gw);
        rc.right = std::min(width - 1, static_cast<int>(aR + 4.5 * gw));
        rc.bottom = std::min(height - 1, static_cast<int>(validity.Bottom() + 2.5 * lh));
        rc.top = std::max(0, static_cast<int>(authority.Top() - 3.5 * gw));
        m_nBottomLineMinY = rc.bottom - lh;
        return 1;
    };
    auto titleEstimate = [&](bool withValidity) -> int {
        if (title.count <= 0) return 0;
        const int cw = (W(title.first) + W(title.last)) >> 1;
        const int pitch = cw + static_cast<int>(0.4 * cw);
        const int x0 = title.first.left - title.firstIndex * pitch;
        const int x1 = title.last.right + (6 - title.lastIndex) * pitch;
        const int tw = x1 - x0;
        const int top = title.Top(), bottom = title.Bottom();
        const int th = bottom - top;
        if (th == 0) return 0;
        const float ratio = static_cast<float>(tw) / static_cast<float>(th);
        // Seven characters 20 wide have a pitch of 28 and span 6 * 28 + 20 = 188; at a height of
        // 25 the ratio is about 7.5 and passes. A negative width from a title out of order fails
        // here.
        if (!(ratio > 6.0f && ratio < 9.0f)) return 0;
        rc.left = std::max(0, static_cast<int>(x0 - 0.66 * tw));
        rc.top = std::max(0, top - th);
        rc.right = std::min(width - 1, static_cast<int>(x1 + 0.3 * tw));
        rc.bottom = std::min(height - 1, static_cast<int>(bottom + 7.7 * th));
        if (withValidity && validity.count > 0) {
            rc.bottom = std::min(height - 1, validity.Bottom() + 20);
            m_nBottomLineMinY = rc.bottom;
        } else if (authority.count > 0) {
            // Four label heights below the label: top 300 and bottom 320 give 400.
            rc.bottom = std::min(height - 1, 5 * authority.Bottom() - 4 * authority.Top());
            m_nBottomLineMinY = rc.bottom;
        } else {
            m_nBottomLineMinY = static_cast<int>(rc.bottom - 1.5 * th);
        }
        return 1;
    };

    if (validityOutOfOrder) return titleEstimate(false);
    const bool labels = authority.count > 0 && validity.count > 0;
    if (!titleUsable) return labels ? labelEstimate() : 0;
    // Labels that disagree do not end the search; the title is tried next and may still take its
    // bottom from the second label.
    if (labels && labelEstimate()) return 1;
    return titleEstimate(true);
}

int CCloudGeneral::GetBackRectFast(std::vector<TextLineInfo>& lines, CRawImage& img, tagRECT& rc) {
    return GetBackRect8Recog(lines, img, rc);
}
