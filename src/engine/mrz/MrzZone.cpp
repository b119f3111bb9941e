// Zone recognition: a band of text lines is found in the loaded image,
// every input image is cropped to it and read with a fixed template.
#include <stdint.h>

#include <algorithm>

#include "engine/Process.h"
#include "engine/mrz/MrzLineSearch.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

namespace {

// Finds a band of text lines in the first input image, crops every input image to it and has
// RecogIDCardEX read the result. The public methods at the end only choose a rule, a template id
// and a no-image code, then go through RecogZone. SearchOnce works on a reduced one-bit copy and
// leaves its box, image size and scale in a ZoneSearch, from which Band and Portrait compute
// rectangles in source pixels. The first image is copied before the crop, because the portrait
// lies outside the band.
enum class ZoneRule { TwoLines44, ThreeLines30, TwoLines36, IDNumber };

struct ZoneSearch {
    // The candidate lines' bounding box in the searched image.
    tagRECT box{0, 0, 0, 0};
    int searchWidth = 0;
    int searchHeight = 0;
    // Below 2 the searched image was not reduced; a small source gives 0, which Scaled treats as
    // no scaling.
    int scale = 0;
};

bool WiderThanHalf(const tagRECT& line, int width) { return 2 * LineWidth(line) > width; }

std::vector<size_t> Candidates(const MrzTextLines& found, ZoneRule rule, int width) {
    std::vector<size_t> picked;
    const size_t n = found.lines.size();
    switch (rule) {
        case ZoneRule::TwoLines44: {
            for (size_t k = 0; k < n; ++k)
                if (found.counts[k] >= 41 && WiderThanHalf(found.lines[k], width)) picked.push_back(k);
            // One strong line is not enough for a pair, so a direct neighbour with a count of 21
            // is accepted without the width test. The line before is preferred to the line after.
            if (picked.size() == 1) {
                const size_t k = picked[0];
                if (k >= 2 && found.counts[k - 1] >= 21) picked.insert(picked.begin(), k - 1);
                else if (k + 1 < n && found.counts[k + 1] >= 21) picked.push_back(k + 1);
            }
            break;
        }
        case ZoneRule::ThreeLines30:
        case ZoneRule::TwoLines36: {
            const size_t least = rule == ZoneRule::ThreeLines30 ? 27 : 31;
            for (size_t k = 0; k < n; ++k)
                if (found.counts[k] >= least && WiderThanHalf(found.lines[k], width)) picked.push_back(k);
            break;
        }
        case ZoneRule::IDNumber:
            // Walks from the last line backwards and stops at the first fit, so at most one line
            // is picked. Testing k before the decrement keeps the unsigned index from wrapping,
            // also when n is 0.
            for (size_t k = n; k-- > 0;) {
                if (found.counts[k] >= 16 && found.counts[k] <= 19) {
                    picked.push_back(k);
                    break;
                }
            }
            break;
    }
    return picked;
}

// One search over `source` reduced by `scale` (a copy below 2); true with
// enough candidate lines.
bool SearchOnce(CRawImage& source, int scale, ZoneRule rule, size_t enough, ZoneSearch& out) {
    CRawImage search(source);
    if (scale > 1) source.ReduceImage(&search, scale);
    // The bit count is read again for the second test, so a colour image becomes gray first and is
    // then reduced to one bit in the same pass.
    if (search.m_nBitCount == 24) search.TrueColorToGray(nullptr, -1);
    if (search.m_nBitCount == 8) search.GrayToBinary(nullptr, 8);
    if (!search.HasPixels() || !search.Is1Bit()) return false;
    const MrzTextLines found = FindTextLines(search, rule == ZoneRule::IDNumber);
    const std::vector<size_t> picked = Candidates(found, rule, search.m_nWidth);
    if (picked.size() < enough) return false;
    tagRECT box = found.lines[picked[0]];
    for (size_t k : picked) {
        const tagRECT& line = found.lines[k];
        box.left = std::min(box.left, line.left);
        box.top = std::min(box.top, line.top);
        box.right = std::max(box.right, line.right);
        box.bottom = std::max(box.bottom, line.bottom);
    }
    // Written only on success, so a failed first search leaves the caller's ZoneSearch at its
    // defaults for the second.
    out.box = box;
    out.searchWidth = search.m_nWidth;
    out.searchHeight = search.m_nHeight;
    out.scale = scale;
    return true;
}

int64_t Scaled(int64_t v, int scale) { return scale > 0 ? v * scale : v; }

int ClampToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The band in source pixels: widened by 5, clipped to the searched image,
// then scaled back.
tagRECT Band(const ZoneSearch& z) {
    // The margin is in searched pixels and so grows with the scale. With width 500 and scale 3, a
    // left of 3 becomes 0, and a right of 498 is held at 499 and becomes 1497.
    const int64_t l = std::max<int64_t>(static_cast<int64_t>(z.box.left) - 5, 0);
    const int64_t t = std::max<int64_t>(static_cast<int64_t>(z.box.top) - 5, 0);
    const int64_t r = std::min<int64_t>(static_cast<int64_t>(z.box.right) + 5, z.searchWidth - 1);
    const int64_t b = std::min<int64_t>(static_cast<int64_t>(z.box.bottom) + 5, z.searchHeight - 1);
    return tagRECT{ClampToInt(Scaled(l, z.scale)), ClampToInt(Scaled(t, z.scale)), ClampToInt(Scaled(r, z.scale)),
                   ClampToInt(Scaled(b, z.scale))};
}

// The holder's portrait, left of and above the zone.
tagRECT Portrait(const ZoneSearch& z, int sourceWidth) {
    // A box of left 100, top 700, right 1210, bottom 790 gives left 70, right 420, top 160 and
    // bottom 600 before scaling, if the source is wide enough. The top lies six band heights above
    // the band.
    const int64_t minL = z.box.left, minT = z.box.top, maxR = z.box.right, maxB = z.box.bottom;
    const int64_t l = std::max<int64_t>(0, minL - (maxR - minL) / 37);
    const int64_t r = std::min<int64_t>(minL + (maxR - minL) * 32 / 111, static_cast<int64_t>(sourceWidth) - 1);
    const int64_t t = std::max<int64_t>(0, 7 * minT - 6 * maxB);
    const int64_t b = std::max<int64_t>(0, minT - (maxB - minT) * 10 / 9);
    return tagRECT{ClampToInt(Scaled(l, z.scale)), ClampToInt(Scaled(t, z.scale)), ClampToInt(Scaled(r, z.scale)),
                   ClampToInt(Scaled(b, z.scale))};
}

}  // namespace

// The shared zone road; a given band skips the search and is the portrait
// rectangle as well.
static int RecogZone(CProcess& engine, ZoneRule rule, int templateID, int noImageLoaded, const tagRECT* given,
                     bool cutHead) {
    if (!engine.m_bImageLoaded) return noImageLoaded;
    if (engine.m_vecImages.empty()) return -1;
    CRawImage kept(engine.m_vecImages[0].imgSource);
    tagRECT band{0, 0, 0, 0};
    tagRECT head{0, 0, 0, 0};
    if (given != nullptr) {
        band = *given;
        head = *given;
    } else {
        const int width = kept.m_nWidth, height = kept.m_nHeight;
        // A 1200 by 900 image gives scale 3 and a 400 by 300 search; the number rule looks at the
        // height alone and gives 2.
        const int scale = rule == ZoneRule::IDNumber ? height / 400 : std::min(width, height) / 300;
        const size_t enough = rule == ZoneRule::ThreeLines30 ? 3 : (rule == ZoneRule::IDNumber ? 1 : 2);
        ZoneSearch z;
        if (!SearchOnce(kept, scale, rule, enough, z)) {
            if (rule == ZoneRule::IDNumber) return -10;
            // The retry at scale 2 accepts two of the three lines; the number rule has already
            // given up with -10.
            const size_t second = rule == ZoneRule::ThreeLines30 ? 2 : enough;
            if (!SearchOnce(kept, 2, rule, second, z)) return -10;
        }
        band = Band(z);
        head = Portrait(z, width);
    }
    for (CRawImagePlus& image : engine.m_vecImages) image.imgSource.Crop(nullptr, band);
    const int result = engine.RecogIDCardEX(templateID, 1);
    // Cut after recognition, whatever its result, so this portrait is the one that remains in
    // m_imgHead. An empty rectangle leaves that image alone.
    if (cutHead && head.left < head.right && head.top < head.bottom)
        kept.Crop(&engine.m_imgHead, head);
    return result;
}

// The rectangle counts only when findAutomatically is false. This is the one entry that asks for
// the portrait.
int CProcess::RecogMRZ(int left, int top, int right, int bottom, bool findAutomatically) {
    CStaticTime scope("CProcess::RecogMRZ");
    const tagRECT given{left, top, right, bottom};
    return RecogZone(*this, ZoneRule::TwoLines44, 1020, -1, findAutomatically ? nullptr : &given, true);
}

int CProcess::RecogMRZEx() {
    CStaticTime scope("CProcess::RecogMRZEx");
    return RecogZone(*this, ZoneRule::TwoLines44, 1034, -1, nullptr, false);
}

int CProcess::RecogThreeLinesMRZ() {
    CStaticTime scope("CProcess::RecogThreeLinesMRZ");
    return RecogZone(*this, ZoneRule::ThreeLines30, 1033, -1, nullptr, false);
}

int CProcess::RecogTwoLines36MRZ() {
    CStaticTime scope("CProcess::RecogTwoLines36MRZ");
    return RecogZone(*this, ZoneRule::TwoLines36, 1036, -1, nullptr, false);
}

// Without a loaded image this answers -2, where the other zone entries answer -1.
int CProcess::RecogIDNumber() {
    CStaticTime scope("CProcess::RecogIDNumber");
    return RecogZone(*this, ZoneRule::IDNumber, 1102, -2, nullptr, false);
}

}  // namespace libPelvarodinex
