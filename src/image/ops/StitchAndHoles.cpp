// Stitching of two partial scans and removal of punched holes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/BitPixels.h"
#include "image/core/OperatorRule.h"
#include "image/ops/Cropper.h"

namespace {


// Black in a gray working image.
inline bool Dark(const CRawImage& img, int x, int y) { return img.m_lpRows[y][x] < 128; }

// A random integer in [lo, hi] from the process-wide 48-bit generator.
int RandomIn(int lo, int hi) { return lo + static_cast<int>(lrand48() % (static_cast<long>(hi) - lo + 1)); }

// Gray image for matching and 1-bit image for the seam, from one input.
bool WorkingImages(CRawImage& input, CRawImage& gray, CRawImage& binary) {
    switch (input.m_nBitCount) {
    case 1:
        binary.Copy(&input);
        return input.BinToGray(&gray) == 1;
    case 8:
        gray.Copy(&input);
        input.GrayToBinary(&binary, 6);
        return !binary.IsEmpty();
    case 24: {
        // Here g is only a step: the matching image is made back from the binary one, so Dark sees
        // the outcome of the binarisation. An 8-bit input is matched on its raw values instead.
        CRawImage g;
        input.TrueColorToGray(&g, 0);
        g.GrayToBinary(&binary, 6);
        return !binary.IsEmpty() && binary.BinToGray(&gray) == 1;
    }
    default: return false;
    }
}

}  // namespace

// The object owns the MatchInfo until its destructor. SSDA overwrites it in place, and FindBlank
// and ProcessImg read it, so SSDA has to succeed before they use it.
CAssemble::CAssemble(CRawImage* source) : CImageProcessor(source), m_pMatch(new MatchInfo()), m_nSeam(0) {}

CAssemble::~CAssemble() { delete m_pMatch; }

// Picks a random block with enough detail in the second image and slides it over the expected
// range of the first, comparing sampled pixels. On success m_pMatch holds the block's corner in
// both images; on false it keeps its former content.
bool CAssemble::SSDA(const CRawImage& first, const CRawImage& second, int direction) {
    const int bw = direction ? 400 : 100;
    const int bh = direction ? 100 : 400;
    const int area = bw * bh;
    // The block lies 400 pixels inside every side of the second image.
    const int xMax = second.m_nWidth - 400 - bw;
    const int yMax = second.m_nHeight - 400 - bh;
    // Both sides need room for 400 + block + 400 pixels: at least 900 x 1200 for direction 0, else
    // 1200 x 900. The margin also keeps the neighbour reads of the edge test inside the image.
    if (xMax < 400 || yMax < 400) return false;
    // The seed follows the clock, so the same two scans can get a different block on another run.
    // It also restarts the sequence for other users of lrand48 in the process.
    srand48(static_cast<long>(time(nullptr)));
    int bx = 0, by = 0;
    bool accepted = false;
    for (int attempt = 0; attempt < 200 && !accepted; ++attempt) {
        bx = RandomIn(400, xMax);
        by = RandomIn(400, yMax);
        int j = 0, l = 0, black = 0;
        for (int y = by; y < by + bh; ++y)
            for (int x = bx; x < bx + bw; ++x) {
                const bool d = Dark(second, x, y);
                black += d;
                const bool edge = Dark(second, x - 1, y) != d || Dark(second, x + 1, y) != d ||
                                  Dark(second, x, y - 1) != d || Dark(second, x, y + 1) != d;
                // j counts black pixels that touch a white one, l white pixels that touch a black
                // one; solid areas add to neither.
                if (edge) (d ? j : l) += 1;
            }
        // The area is 40000 either way, so j and l must each lie in 2000 to 8000, which turns away
        // blank and very busy blocks. They must also differ by less than a tenth of ref, the count
        // for the prevailing colour: in a mostly white block j = 3000, l = 3200 passes (2000 <
        // 3200), but l = 3400 fails (4000 > 3400).
        const int lo = area / 20, hi = area / 5;
        const int ref = 2 * black < area ? l : j;
        const int diff = j > l ? j - l : l - j;
        accepted = j >= lo && j <= hi && l >= lo && l <= hi && 10 * diff < ref;
    }
    if (!accepted) return false;

    struct Sample { int dx, dy; };
    // Drawn once and reused at each position, so that the scores of different positions can be
    // compared. A point may occur twice.
    std::vector<Sample> samples(1024);
    for (Sample& s : samples) s = Sample{RandomIn(0, bw - 1), RandomIn(0, bh - 1)};

    // Along the stitching direction the second image starts 60 to 90 % into
    // the first; across it the block moves by at most 400 pixels.
    const int alongLen = direction ? first.m_nHeight : first.m_nWidth;
    const int alongPos = direction ? by : bx;
    const int acrossPos = direction ? bx : by;
    const int alongBlock = direction ? bh : bw;
    const int acrossBlock = direction ? bw : bh;
    const int acrossLen = direction ? first.m_nWidth : first.m_nHeight;
    // For direction 1, a first image 2000 high and by = 500, the range is 1700 to 2300, then cut
    // to 1800 so that the block stays 100 rows clear of the edge. With by = 700 it would start at
    // 1900, past the cut, and the search returns false.
    int a0 = alongPos + static_cast<int>(0.6 * alongLen);
    int a1 = alongPos + static_cast<int>(0.9 * alongLen);
    if (a0 < 100) a0 = 100;
    if (a1 > alongLen - 100 - alongBlock) a1 = alongLen - 100 - alongBlock;
    int c0 = acrossPos - 400, c1 = acrossPos + 400;
    if (c0 < 0) c0 = 0;
    if (c1 > acrossLen - acrossBlock) c1 = acrossLen - acrossBlock;
    if (a0 > a1 || c0 > c1) return false;

    int best = -1, bestX = 0, bestY = 0;
    for (int a = a0; a <= a1; ++a)
        for (int c = c0; c <= c1; ++c) {
            const int X = direction ? c : a;
            const int Y = direction ? a : c;
            // The score is the number of samples tested before the 17th mismatch ends the loop, so
            // bad positions cost little time: one that fails after 40 samples scores 40, one with
            // at most 16 mismatches scores 1024. On a tie the earlier position stays.
            int tested = 0, wrong = 0;
            for (const Sample& s : samples) {
                ++tested;
                if (Dark(first, X + s.dx, Y + s.dy) != Dark(second, bx + s.dx, by + s.dy) && ++wrong == 17) break;
            }
            if (tested > best) {
                best = tested;
                bestX = X;
                bestY = Y;
            }
        }
    // Counted over the whole block, not just the samples. The figure is stored with the match and
    // does not affect the return value.
    int mismatch = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) mismatch += Dark(first, bestX + x, bestY + y) != Dark(second, bx + x, by + y);
    *m_pMatch = MatchInfo{bestX, bestY, bx, by, mismatch};
    return true;
}

int CAssemble::FindBlank(const CRawImage& first, const CRawImage& second, int direction) const {
    // The offsets place the second image in the first one's coordinates: a block at row 1700 of
    // the first and row 500 of the second gives oy = 1200.
    const int ox = m_pMatch->nFirstX - m_pMatch->nSecondX;
    const int oy = m_pMatch->nFirstY - m_pMatch->nSecondY;
    auto white = [](const CRawImage& img, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* row = img.m_lpRows[y];
            for (int x = x0; x < x1; ++x) n += !pxbits::Black(row, x);
        }
        return n;
    };
    const int start = direction ? (oy > 0 ? oy : 0) : (ox > 0 ? ox : 0);
    const int end = direction ? std::min(first.m_nHeight, oy + second.m_nHeight)
                              : std::min(first.m_nWidth, ox + second.m_nWidth);
    int seam = start + (end - start) / 2;
    int fewest = -1;
    // Candidates keep 8 pixels away from both ends of the overlap, so each image reaches past the
    // seam.
    for (int p = start + 8; p < end - 8; ++p) {
        int n;
        if (direction) {
            n = white(first, 0, first.m_nWidth, p, p + 1) + white(second, 0, second.m_nWidth, p - oy, p - oy + 1);
        } else {
            // p counts in the first image; with ox = 1200, candidate 1500 is column 300 of the
            // second.
            const int x0 = p - ox;
            const int x1 = std::min(x0 + 4, second.m_nWidth);
            n = white(second, x0, x1, 0, second.m_nHeight);
        }
        if (fewest < 0 || n < fewest) {
            fewest = n;
            seam = p;
        }
    }
    return seam;
}

// Returns 0 only for missing, empty or unsuitable inputs. A failed match returns 1 and leaves
// result as it was, since result is written only at the very end.
int CAssemble::ProcessImg(CRawImage* result, CRawImage* first, CRawImage* second, int direction) {
    if (!result || !first || !second || first->IsEmpty() || second->IsEmpty()) return 0;
    const int bits = first->m_nBitCount;
    if (bits != second->m_nBitCount || (bits != 1 && bits != 8 && bits != 24)) return 0;
    // Copies: the result may be one of the inputs.
    CRawImage a(*first), b(*second);
    CRawImage grayA, grayB, binA, binB;
    if (!WorkingImages(a, grayA, binA) || !WorkingImages(b, grayB, binB)) return 1;
    if (!SSDA(grayA, grayB, direction)) return 1;
    m_nSeam = FindBlank(binA, binB, direction);

    const int ox = m_pMatch->nFirstX - m_pMatch->nSecondX;
    const int oy = m_pMatch->nFirstY - m_pMatch->nSecondY;
    // The canvas covers both images, and negative offsets shift everything: with ox = -30, left is
    // -30 and the first image is pasted at column 30, the second at 0.
    const int left = std::min(0, ox), top = std::min(0, oy);
    const int right = std::max(a.m_nWidth, ox + b.m_nWidth);
    const int bottom = std::max(a.m_nHeight, oy + b.m_nHeight);
    CRawImage sealed;
    if (!sealed.Init(right - left, bottom - top, bits, 300)) return 1;
    if (bits != 1)
        std::memset(sealed.m_lpBits, 255, static_cast<size_t>(sealed.m_nHeight) * static_cast<size_t>(sealed.m_nLineBytes));
    // The first image up to the seam, the second from it on.
    CRawImage part;
    const int seam = m_nSeam;
    if (direction) {
        a.Crop(&part, tagRECT{0, 0, a.m_nWidth, seam});
        sealed.Paste(&part, tagPOINT{-left, -top});
        // part is reused, so the first piece must be pasted before this crop. With seam 1600 and
        // oy 1200 the second image continues from its row 400.
        b.Crop(&part, tagRECT{0, seam - oy, b.m_nWidth, b.m_nHeight});
        sealed.Paste(&part, tagPOINT{ox - left, std::max(seam, oy) - top});
    } else {
        a.Crop(&part, tagRECT{0, 0, seam, a.m_nHeight});
        sealed.Paste(&part, tagPOINT{-left, -top});
        b.Crop(&part, tagRECT{seam - ox, 0, b.m_nWidth, b.m_nHeight});
        sealed.Paste(&part, tagPOINT{std::max(seam, ox) - left, oy - top});
    }
    result->Copy(&sealed);
    return 1;
}

// This image receives the result and may also be one of the inputs. The return value is 1 whatever
// ProcessImg reports.
int CRawImage::Assemble(CRawImage* first, CRawImage* second, int direction) {
    CAssemble op(this);
    op.ProcessImg(this, first, second, direction);
    return 1;
}

// ---- punched holes ----

CEraseBlackHole::~CEraseBlackHole() {
    m_imgGray.Unload();
    m_imgBin.Unload();
}

int CEraseBlackHole::ProcessTo(CRawImage* destination) {
    CRawImage* src = m_pSrcImage;
    if (!src || src->IsEmpty()) return 0;
    switch (src->m_nBitCount) {
    case 1: m_imgBin.Copy(src); break;
    case 8: src->GrayToBinary(&m_imgBin, 6); break;
    case 24:
        src->TrueColorToGray(&m_imgGray, 0);
        m_imgGray.GrayToBinary(&m_imgBin, 6);
        break;
    default: return 1;
    }
    if (m_imgBin.IsEmpty() || m_imgBin.m_nBitCount != 1) return 1;
    // 64-bit: large limits must not wrap round to small ones.
    const int64_t minSize = static_cast<int64_t>(m_nMinSize) * m_imgBin.m_nXDpi / 300;
    // The limits are given in pixels at 300 dpi and scaled to the image: 40 and 160 become 26 and
    // 106 at 200 dpi.
    const int64_t maxSize = static_cast<int64_t>(m_nMaxSize) * m_imgBin.m_nXDpi / 300;
    const int w = m_imgBin.m_nWidth, h = m_imgBin.m_nHeight;
    // The zones form a frame without overlap: the left and right quarters at full height, then the
    // top and bottom quarters between them. The middle of the page is not searched.
    const tagRECT zones[4] = {
        {0, 0, w / 4, h}, {3 * w / 4, 0, w, h}, {w / 4, 0, 3 * w / 4, h / 4}, {w / 4, 3 * h / 4, 3 * w / 4, h}};
    for (const tagRECT& zone : zones) {
        CConnectAnalyzer cc(&m_imgBin);
        cc.m_nLeft = zone.left;
        cc.m_nTop = zone.top;
        cc.m_nRight = zone.right;
        cc.m_nBottom = zone.bottom;
        cc.Analyse(nullptr);
        for (int i = 0; i < cc.m_BlockList.m_nCount; ++i) {
            const CBlockConnect& c = cc.m_BlockList.m_pData[i];
            const int cw = c.right - c.left, ch = c.bottom - c.top;
            if (cw < minSize || cw > maxSize || ch < minSize || ch > maxSize) continue;
            // The core box (the box without a sixth on each side) must be
            // solid: at least ratio black pixels for each white one.
            const int x0 = c.left + cw / 6, x1 = c.right - cw / 6;
            // The trim drops the white corners around a round hole: a box 60 wide keeps a core of
            // 40, whose half diagonal of about 28 is still within the radius of 30.
            const int y0 = c.top + ch / 6, y1 = c.bottom - ch / 6;
            int64_t b = 0;
            for (int y = y0; y < y1; ++y) {
                const unsigned char* row = m_imgBin.m_lpRows[y];
                for (int x = x0; x < x1; ++x) b += pxbits::Black(row, x);
            }
            const int64_t core = static_cast<int64_t>(x1 - x0) * (y1 - y0);
            // With ratio 10 and a 40 x 40 core, 1455 black pixels pass (10 * 145 = 1450) and 1454
            // do not (1460).
            if (b < static_cast<int64_t>(m_nRatio) * (core - b)) continue;
            if (src->m_nBitCount == 1) src->EraseRect(destination, tagRECT{c.left, c.top, c.right, c.bottom}, 0, 1);
        }
    }
    return 1;
}

// Works with the fixed limits below through a second operator made for the copy, so values given
// to this object by SetCondition play no part.
int CEraseBlackHole::Process() {
    return ProcessThroughCopy(m_pSrcImage, [&](CRawImage& copy, CRawImage* source) {
        return copy.EraseBlackHole(source, 40, 160, 10);
    });
}

int CRawImage::EraseBlackHole(CRawImage* destination, int minSize, int maxSize, int ratio) {
    CEraseBlackHole op(this);
    // ProcessTo reads these limits, so they must be set before the operator runs.
    op.SetCondition(minSize, maxSize, ratio);
    return RunOperator(op, destination);
}
