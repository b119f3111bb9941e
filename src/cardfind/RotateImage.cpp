/*
 * Decides whether the text of an image is upside down by reading character boxes twice, in the
 * grey image and at the mirrored place in a copy turned by 180 degrees, and comparing the two
 * readings. InitImage prepares the grey, turned and binary images; boxes are then found, merged,
 * grouped into lines and put to the vote. The main route stops at the first clear line and
 * otherwise falls back to all boxes, while the 2017 route votes over at most 40. The entry points
 * join the verdict with a quarter turn into one rotation code. The rectangle lists and
 * m_bComponentsOnly are state shared between steps, so one object cannot serve two judgements at
 * once.
 */
#include "cardfind/RotateImage.h"

#include <stdint.h>
#include <stdlib.h>

#include <climits>

#include <algorithm>
#include <limits>

#include "cardfind/IPRecog.h"
#include "cardfind/JudgeLayMode.h"
#include "image/components/ConnectAnalyzer.h"
#include "image/components/ImageTool.h"
#include "image/core/RawImage.h"
#include "image/geometry/ImageScale.h"

namespace orient {

// The best distance must lie below about four fifths of the second one: 7900 against 10000 gives
// 0.21 and passes, 8000 against 10000 does not.
const double kConfidenceThreshold = static_cast<double>(0.2f);

namespace {
const wchar_t kIgnored[] = L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";
// Without the chevrons in this list, a '<' or '>' reading gets as far as the chevron vote in
// Evaluate180Orientation2017.
const wchar_t kIgnored2017[] = L"016789OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

// The terminating zero ends the search, so code 0 is never found in a list.
bool InList(const wchar_t* list, unsigned int code) {
    for (const wchar_t* p = list; *p; ++p)
        if (static_cast<unsigned int>(*p) == code) return true;
    return false;
}
}  // namespace

bool IsEngDigChar(unsigned int code) {
    return (code >= '0' && code <= '9') || (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

bool IsChineseChar(unsigned int code) { return code >= 0x4E00 && code <= 0x9FA5; }

bool IsIgnoredChar(unsigned int code) { return InList(kIgnored, code); }

bool IsIgnoredChar2017(unsigned int code) { return InList(kIgnored2017, code); }

// Distances, so smaller is better: 3000 against 10000 gives 0.7, two equal distances give 0. A
// zero second distance gives NaN or minus infinity, and both fail a "greater than threshold" test,
// so such a reading casts no vote on its confidence.
double Confidence(const OCR_RESULT& result) {
    const double d0 = result.wScore[0];
    const double d1 = result.wScore[1];
    // What the division gives in IEEE arithmetic, without dividing by zero.
    if (d1 == 0.0) return d0 == 0.0 ? std::numeric_limits<double>::quiet_NaN() : -std::numeric_limits<double>::infinity();
    return 1.0 - d0 / d1;
}

}  // namespace orient

using namespace orient;

namespace {

// Rectangles may come from callers: the arithmetic is 64-bit.
bool HasPositiveOverlap(const tagRECT& a, const tagRECT& b) {
    // Strictly positive in both directions: boxes that merely share an edge do not overlap. The
    // cast comes before the subtraction so that extreme coordinates cannot overflow.
    return static_cast<int64_t>(std::min(a.right, b.right)) - std::max(a.left, b.left) > 0 &&
           static_cast<int64_t>(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top) > 0;
}

bool ByLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

int64_t Middle(int32_t a, int32_t b) { return (static_cast<int64_t>(a) + b) / 2; }

// Tells whether b continues the line that a ends. The tolerances come from the height of a: with a
// height of 40, the heights and the vertical centres must each differ by less than 8 and the gap
// must be below 48. A negative gap passes, so boxes may overlap sideways. Below a height of 5 the
// fifth is 0 and nothing fits.
bool FitsChain(const tagRECT& a, const tagRECT& b) {
    const int64_t h = static_cast<int64_t>(a.bottom) - a.top;
    const int64_t bh = static_cast<int64_t>(b.bottom) - b.top;
    const int64_t fifth = h / 5;
    if (std::llabs(h - bh) >= fifth) return false;
    if (static_cast<int64_t>(b.left) - a.right >= static_cast<int64_t>(1.2 * static_cast<double>(h))) return false;
    return std::llabs(Middle(b.top, b.bottom) - Middle(a.top, a.bottom)) < fifth;
}

// Clamps instead of wrapping when a mirrored caller rectangle leaves the 32-bit range.
int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// (W - right, H - bottom, W - left, H - top), or with W - 1 and H - 1.
tagRECT Mirror(const tagRECT& r, int64_t W, int64_t H) {
    // The edges swap roles, which keeps left below right: in a width of 100, the span 10 to 30
    // becomes 70 to 90.
    return tagRECT{Saturate(W - r.right), Saturate(H - r.bottom), Saturate(W - r.left), Saturate(H - r.top)};
}

void SortBySizeDescending(std::vector<std::vector<tagRECT>>& lines) {
    // The stable sort keeps lines of equal length in band order, so the order in which they are
    // tried is repeatable.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) { return a.size() > b.size(); });
}

bool RotateInPlace(CRawImage& image, unsigned long code) { return image.Rotate(nullptr, code, 0.0) != 0; }

}  // namespace

// m_bComponentsOnly makes the next judgement skip the line vote and keep look-alike characters.
// Judge180OnComponents clears it again, so it has to be set before each judgement that needs it.
CIPRotateImage::CIPRotateImage() : m_bComponentsOnly(false), m_bChevronVote(true) {}

// Copies what the last judgement by lines or components collected. The 2017 route neither clears
// nor fills these lists, so after it they still hold the result of an earlier judgement.
void CIPRotateImage::GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const {
    up = m_vecUpRects;
    down = m_vecDownRects;
}

void CIPRotateImage::CalculateCCN(CRawImage& bin, std::vector<tagRECT>& out) {
    out.clear();
    CConnectAnalyzer analyzer(&bin);
    // A failed analysis leaves the list empty, which the later steps take as an image without
    // characters.
    if (!analyzer.Analyse(nullptr)) return;
    const int64_t W = bin.m_nWidth, H = bin.m_nHeight;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int64_t w = static_cast<int64_t>(b.right) - b.left;
        const int64_t h = static_cast<int64_t>(b.bottom) - b.top;
        // Keeps boxes of plausible character size and shape: at least 10 pixels on one side, an
        // area of at most 15000, no more than a third of the image either way, and neither too
        // wide nor too tall for their other side. Boxes starting in the top fiftieth are dropped,
        // which for a height of 400 means rows 0 to 7. A box of 30 by 20 in an image of 600 by 400
        // passes.
        if (w * h > 15000 || !(w > 9 || h > 9) || b.top < H / 50 || 3 * w > W || 3 * h > H || w >= 3 * h ||
            5 * w < h || w * h <= 9)
            continue;
        out.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
}

// Joins overlapping boxes until no two overlap, so the separate strokes of a character become one
// box. A list with fewer than two entries is returned as it is, even if its only box is empty.
void CIPRotateImage::MergeCharVertical(std::vector<tagRECT>& rects) {
    if (rects.size() < 2) return;
    bool changed = true;
    // One pass is not enough, because a box that grows may reach one already passed over. With
    // spans 0 to 10, 20 to 30 and 5 to 25 on the same rows, the first absorbs the third and only
    // the next pass takes in the second. Every change shortens the list, so the loop ends.
    while (changed) {
        changed = false;
        for (size_t i = 0; i < rects.size();) {
            if (rects[i].right == rects[i].left || rects[i].bottom == rects[i].top) {
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
        for (size_t i = 0; i < rects.size(); ++i) {
            for (size_t j = i + 1; j < rects.size();) {
                if (HasPositiveOverlap(rects[i], rects[j])) {
                    tagRECT& a = rects[i];
                    const tagRECT& b = rects[j];
                    a.left = std::min(a.left, b.left);
                    a.top = std::min(a.top, b.top);
                    a.right = std::max(a.right, b.right);
                    a.bottom = std::max(a.bottom, b.bottom);
                    // Erasing at j leaves the reference to the earlier box i valid, but b must not
                    // be used after this point. j stays put because the next box has moved into
                    // its place.
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    changed = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

// Cuts the boxes of each band, taken from left to right, into chains of neighbours that fit each
// other, and returns the chains with the longest first. A box that overlaps two bands can end up
// in two lines.
void CIPRotateImage::GenerateTextLines(CRawImage& bin, std::vector<tagRECT>& rects,
                                       std::vector<std::vector<tagRECT>>& lines) {
    lines.clear();
    std::vector<tagRECT> bands;
    libPelvarodinex::CImageTool tool;
    tool.CalWordLinePos(bin, rects, bands);
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> inBand;
        for (const tagRECT& r : rects)
            if (HasPositiveOverlap(r, band)) inBand.push_back(r);
        // FitsChain measures the gap from the left box to the right one, so the boxes have to be
        // in left order first.
        std::stable_sort(inBand.begin(), inBand.end(), ByLeft);
        size_t i = 0;
        while (i < inBand.size()) {
            size_t j = i + 1;
            while (j < inBand.size() && FitsChain(inBand[j - 1], inBand[j])) ++j;
            // A chain of one box is no line and is dropped; the next chain starts at the box that
            // broke this one.
            if (j - i >= 2) lines.emplace_back(inBand.begin() + static_cast<std::ptrdiff_t>(i),
                                               inBand.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    SortBySizeDescending(lines);
}

// Assigns boxes by their vertical middle, which must lie strictly inside the band, instead of by
// overlap. The boxes of a line keep their input order and are not split at wide gaps.
void CIPRotateImage::GenerateTextLinesNew(CRawImage& bin, std::vector<tagRECT>& rects,
                                          std::vector<std::vector<tagRECT>>& lines) {
    lines.clear();
    std::vector<tagRECT> bands;
    libPelvarodinex::CImageTool tool;
    tool.CalWordLinePos(bin, rects, bands);
    for (const tagRECT& band : bands) {
        std::vector<tagRECT> line;
        for (const tagRECT& r : rects) {
            const int64_t mid = Middle(r.top, r.bottom);
            if (mid > band.top && mid < band.bottom) line.push_back(r);
        }
        if (line.size() >= 2) lines.push_back(line);
    }
    SortBySizeDescending(lines);
}

// Fills the working images from an image of 24, 8 or 1 bits per pixel; for another depth the three
// outputs are left untouched. A 1-bit source serves as the binary image itself, and its grey
// version is derived from it.
void CIPRotateImage::InitImage(CRawImage& src, CRawImage& gray, CRawImage& grayRot, CRawImage& bin) {
    if (src.m_nBitCount == 24 || src.m_nBitCount == 8) {
        if (src.m_nBitCount == 24)
            src.TrueColorToGray(&gray, 0);
        else
            gray = src;
        gray.Rotate(&grayRot, 2, 0.0);
        gray.GrayToBinary(&bin, 6);
    } else if (src.m_nBitCount == 1) {
        bin = src;
        src.BinToGray(&gray);
        gray.Rotate(&grayRot, 2, 0.0);
    }
}

// Appends to both lists or to neither, so up[i] and down[i] are always readings of the same box.
// Later steps rely on that pairing. A box is dropped when either reading fails or, unless
// m_bComponentsOnly is set, when either reading is a look-alike character.
void CIPRotateImage::RecognizeSingleLine(CRawImage& gray, CRawImage& grayRot, const std::vector<tagRECT>& rects,
                                         std::vector<OCR_RESULT>& up, std::vector<OCR_RESULT>& down) {
    CIPRecog recog;
    const int W = gray.m_nWidth, H = gray.m_nHeight;
    for (const tagRECT& r : rects) {
        if (!recog.SetPlatformRecogInfo()) continue;
        OCR_RESULT u{};
        if (recog.RecogChar(&gray, u, r) != 0) continue;
        if (!m_bComponentsOnly && IsIgnoredChar(u.wCode[0])) continue;
        // Box edges are exclusive on the right and bottom, so the full width and height are the
        // right mirror axis here.
        const tagRECT mirrored = Mirror(r, W, H);
        OCR_RESULT d{};
        if (recog.RecogChar(&grayRot, d, mirrored) != 0) continue;
        if (!m_bComponentsOnly && IsIgnoredChar(d.wCode[0])) continue;
        up.push_back(u);
        down.push_back(d);
    }
}

// Lets a single line settle the matter when its votes are nearly unanimous. When it answers false,
// upsideDown is left alone, but the boxes that voted stay in the member lists.
bool CIPRotateImage::EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& up,
                                                     const std::vector<OCR_RESULT>& down, bool& upsideDown) {
    const size_t n = std::min(up.size(), down.size());
    if (n < 5) return false;
    int upright = 0, turned = 0;
    for (size_t i = 0; i < n; ++i) {
        const OCR_RESULT& u = up[i];
        const OCR_RESULT& d = down[i];
        if (IsIgnoredChar(u.wCode[0]) || IsIgnoredChar(d.wCode[0])) continue;
        const double cu = Confidence(u), cd = Confidence(d);
        // Only a lead of more than 1e-6 counts for the upright reading; otherwise the turned
        // reading is examined. The winner votes if it is a letter, digit or ideograph above the
        // threshold.
        if (cu - cd > 1e-6) {
            if ((IsEngDigChar(u.wCode[0]) || IsChineseChar(u.wCode[0])) && cu > kConfidenceThreshold) {
                ++upright;
                m_vecUpRects.push_back(u.rc);
            }
        } else if ((IsEngDigChar(d.wCode[0]) || IsChineseChar(d.wCode[0])) && cd > kConfidenceThreshold) {
            ++turned;
            m_vecDownRects.push_back(d.rc);
        }
    }
    // Needs at least 4 votes and five times the other side: 4 to 0 and 5 to 1 decide, 4 to 1 does
    // not.
    if (turned > 3 && turned >= 5 * upright) {
        upsideDown = true;
        return true;
    }
    if (upright > 3 && upright >= 5 * turned) {
        upsideDown = false;
        return true;
    }
    return false;
}

// Adds to the weights passed in without resetting them, so a caller can sum over several lines.
// The reading with the smaller distance is picked and counts only if its own confidence passes;
// equal distances go to the upright side. With distances 6000 upright and 4000 turned, the turned
// side gets the weight if its confidence exceeds the threshold.
void CIPRotateImage::CaculateOrientationWeight(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down,
                                               int& wUp, int& wDown) {
    const size_t n = std::min(up.size(), down.size());
    for (size_t i = 0; i < n; ++i) {
        const OCR_RESULT& u = up[i];
        const OCR_RESULT& d = down[i];
        const unsigned du = u.wScore[0], dd = d.wScore[0];
        // When both best distances are this large, neither reading resembles a known character, so
        // the pair says nothing.
        if (du > 20000 && dd > 20000) continue;
        const double cu = Confidence(u), cd = Confidence(d);
        const bool uVotes = IsEngDigChar(u.wCode[0]) || IsChineseChar(u.wCode[0]);
        const bool dVotes = IsEngDigChar(d.wCode[0]) || IsChineseChar(d.wCode[0]);
        // The rectangle lists are looser than the vote: a distance below 5000 is enough without
        // confidence, and both readings of one box may be listed.
        if ((cu > kConfidenceThreshold || du < 5000) && uVotes) m_vecUpRects.push_back(u.rc);
        if ((cd > kConfidenceThreshold || dd < 5000) && dVotes) m_vecDownRects.push_back(d.rc);
        // The upright reading sets the weight for whichever side wins: 1 for a letter or digit, 2
        // for anything else.
        const int weight = IsEngDigChar(u.wCode[0]) ? 1 : 2;
        if (dd < du) {
            if (cd > kConfidenceThreshold) wDown += weight;
        } else if (cu > kConfidenceThreshold) {
            wUp += weight;
        }
    }
}

// Takes the lines in the given order, longest first when they come from GenerateTextLines, and
// returns at the first one that decides alone. Undecided lines add up their weights instead, and 1
// is returned only if one side reaches at least 5.
int CIPRotateImage::Evaluate180OrientationByTextLines(CRawImage& gray, CRawImage& grayRot,
                                                      const std::vector<std::vector<tagRECT>>& lines,
                                                      bool& upsideDown) {
    int wUp = 0, wDown = 0;
    for (const std::vector<tagRECT>& line : lines) {
        std::vector<OCR_RESULT> up, down;
        RecognizeSingleLine(gray, grayRot, line, up, down);
        bool verdict = false;
        if (EvaluateOrientationBySingleLine(up, down, verdict)) {
            upsideDown = verdict;
            return 1;
        }
        CaculateOrientationWeight(up, down, wUp, wDown);
    }
    upsideDown = wUp < wDown;
    return (wUp > 4 || wDown > 4) ? 1 : 0;
}

int CIPRotateImage::Evaluate180OrientationByCCN(CRawImage& gray, CRawImage& grayRot,
                                                const std::vector<tagRECT>& components, bool& upsideDown) {
    std::vector<OCR_RESULT> up, down;
    RecognizeSingleLine(gray, grayRot, components, up, down);
    int wUp = 0, wDown = 0;
    CaculateOrientationWeight(up, down, wUp, wDown);
    if (wUp < wDown) upsideDown = true;
    return 1;
}

// Merging comes before line building, since split characters would break the height test of
// FitsChain. The boxes are merged in place, so comps changes for the caller.
bool CIPRotateImage::Judge180OnComponents(CRawImage& gray, CRawImage& grayRot, CRawImage& bin,
                                          std::vector<tagRECT>& comps) {
    MergeCharVertical(comps);
    std::vector<std::vector<tagRECT>> lines;
    GenerateTextLines(bin, comps, lines);
    bool upsideDown = false;
    bool decided = false;
    if (!m_bComponentsOnly) {
        m_vecUpRects.clear();
        m_vecDownRects.clear();
        decided = Evaluate180OrientationByTextLines(gray, grayRot, lines, upsideDown) != 0;
    }
    if (!decided) {
        // Discards what the undecided line vote collected, because the same boxes are about to be
        // recognised again and would be listed twice.
        m_vecUpRects.clear();
        m_vecDownRects.clear();
        Evaluate180OrientationByCCN(gray, grayRot, comps, upsideDown);
    }
    m_vecLineRects = lines;
    // Reset only after the component vote, because RecognizeSingleLine reads the flag during it.
    m_bComponentsOnly = false;
    return upsideDown;
}

bool CIPRotateImage::Auto180Judge(CRawImage& /*src*/, CRawImage& gray, CRawImage& grayRot, CRawImage& bin) {
    std::vector<tagRECT> comps;
    CalculateCCN(bin, comps);
    return Judge180OnComponents(gray, grayRot, bin, comps);
}

bool CIPRotateImage::Auto180Judge2017(CRawImage& /*src*/, CRawImage& gray, CRawImage& grayRot, CRawImage& bin,
                                      int sub) {
    std::vector<tagRECT> comps;
    CalculateCCN(bin, comps);
    MergeCharVertical(comps);
    // With many boxes, only those in lines of three or more are kept, from the longest line down.
    // The limit is checked before a line is added, so the total can pass 101: two lines of 60 give
    // 120, and then the loop stops.
    if (comps.size() > 200) {
        std::vector<std::vector<tagRECT>> lines;
        GenerateTextLines(bin, comps, lines);
        std::vector<tagRECT> kept;
        for (const std::vector<tagRECT>& line : lines) {
            if (kept.size() >= 101) break;
            if (line.size() < 3) continue;
            kept.insert(kept.end(), line.begin(), line.end());
        }
        comps.swap(kept);
    }
    return Evaluate180Orientation2017(gray, grayRot, comps, sub);
}

// Votes over the squarest boxes and answers true only if the turned side weighs more; a tie, fewer
// than 4 boxes or an image without pixels gives false. The list passed in is reordered and cut to
// 40 entries.
bool CIPRotateImage::Evaluate180Orientation2017(CRawImage& gray, CRawImage& grayRot, std::vector<tagRECT>& comps,
                                                int sub) {
    if (!gray.HasPixels() || !grayRot.HasPixels() || comps.size() < 4) return false;
    auto elongation = [](const tagRECT& r) {
        const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
        // The shorter side counts as at least 1, so an empty box cannot divide by zero. A 30 by 20
        // box gives 1.5.
        return static_cast<float>(std::max(w, h)) / static_cast<float>(std::max<int64_t>(std::min(w, h), 1));
    };
    std::stable_sort(comps.begin(), comps.end(),
                     [&](const tagRECT& a, const tagRECT& b) { return elongation(a) < elongation(b); });
    if (comps.size() > 40) comps.resize(40);
    CIPRecog recog;
    const int W = gray.m_nWidth, H = gray.m_nHeight;
    int wUp = 0, wDown = 0;
    for (const tagRECT& r : comps) {
        OCR_RESULT u{};
        if (recog.RecogChar2017(&gray, u, r, sub) == 0 && !IsIgnoredChar2017(u.wCode[0])) {
            const tagRECT mirrored = Mirror(r, static_cast<int64_t>(W) - 1, static_cast<int64_t>(H) - 1);
            OCR_RESULT d{};
            if (recog.RecogChar2017(&grayRot, d, mirrored, sub) == 0 && !IsIgnoredChar2017(d.wCode[0])) {
                const unsigned du = u.wScore[0], dd = d.wScore[0];
                // With both second distances nonzero, Confidence yields finite values below.
                if (!(du > 20000 && dd > 20000) && u.wScore[1] != 0 && d.wScore[1] != 0) {
                    const double cu = Confidence(u), cd = Confidence(d);
                    if (m_bChevronVote) {
                        // A '<' turned by 180 degrees looks like '>', so the order in which the
                        // pair is read shows the orientation without any confidence test.
                        if (u.wCode[0] == '<' && d.wCode[0] == '>') wUp += 1;
                        if (u.wCode[0] == '>' && d.wCode[0] == '<') wDown += 1;
                    }
                    if (IsEngDigChar(u.wCode[0])) {
                        if (dd >= du && cu > kConfidenceThreshold) wUp += 1;
                        if (dd < du && cd > kConfidenceThreshold) wDown += 1;
                    } else if (IsChineseChar(d.wCode[0])) {
                        if (dd < du && cd > kConfidenceThreshold) wDown += 2;
                        if (dd >= du && cu > kConfidenceThreshold) wUp += 2;
                    }
                }
            }
        }
        // Stops recognising once one side has at least 6 and more than three times the other: 7 to
        // 2 ends the loop, 6 to 2 goes on.
        if ((wUp > 5 || wDown >= 6) && (wUp > 3 * wDown || wDown > 3 * wUp)) break;
    }
    return wUp < wDown;
}

bool CIPRotateImage::Test180(CRawImage& image) {
    CRawImage gray, grayRot, bin;
    InitImage(image, gray, grayRot, bin);
    return Auto180Judge(image, gray, grayRot, bin);
}

bool CIPRotateImage::Test180For2017(CRawImage& image, int sub) {
    CRawImage gray, grayRot, bin;
    InitImage(image, gray, grayRot, bin);
    return Auto180Judge2017(image, gray, grayRot, bin, sub);
}

// Returns the rotation code for the image. Mode 0 skips the test, mode 1 assumes a quarter turn,
// mode 3 lets the layout judge decide on one, and other modes test for 180 degrees only. The
// quarter turn is applied to the caller's image and stays there, while the half turn is only
// reported.
int CIPRotateImage::JudgeDirect(CRawImage& image, int mode) {
    if (!image.HasPixels()) return 0;
    if (mode == 0) return 0;
    if (mode == 1) {
        RotateInPlace(image, 1);
        // A quarter turn clockwise followed by a half turn equals 90 degrees anticlockwise, hence
        // code 3.
        return Test180(image) ? 3 : 1;
    }
    if (mode == 3) {
        CIPJudgeLayMode lay;
        const bool vertical = lay.JudgeLayMode(image) == 1;
        if (vertical) RotateInPlace(image, 1);
        const bool upsideDown = Test180(image);
        if (upsideDown) return vertical ? 3 : 2;
        return vertical ? 1 : 0;
    }
    return Test180(image) ? 2 : 0;
}

int CIPRotateImage::JudgeDirectBc(CRawImage& image, int mode) {
    if (!image.HasPixels()) return 0;
    // Must precede the test, which compares only upright with upside down and cannot judge text
    // lying on its side.
    if (mode == 3) RotateInPlace(image, 1);
    if (Test180(image)) return mode == 3 ? 3 : 2;
    return (mode == 1 || mode == 3) ? 1 : 0;
}

int CIPRotateImage::JudgeDirect2017(CRawImage& image, int mode, int sub) {
    if (!image.HasPixels()) return 0;
    if (mode == 3) RotateInPlace(image, 1);
    if (Test180For2017(image, sub)) return mode == 3 ? 3 : 2;
    return (mode == 1 || mode == 3) ? 1 : 0;
}

bool CIPRotateImage::Auto180Rotate(CRawImage& image) {
    const bool upsideDown = Test180(image);
    if (upsideDown) RotateInPlace(image, 2);
    return upsideDown;
}

// Unlike JudgeDirect, it also applies the half turn to the image, and the code stands for the two
// turns together. Type 1 stops after the layout step, type 2 skips that step, and other types do
// both. An image without pixels gives -1.
int CIPRotateImage::AutoRotate(CRawImage& image, int type) {
    if (!image.HasPixels()) return -1;
    bool vertical = false;
    if (type != 2) {
        CIPJudgeLayMode lay;
        vertical = lay.JudgeLayMode(image) == 1;
        if (vertical) RotateInPlace(image, 1);
        if (type == 1) return vertical ? 1 : 0;
    }
    if (Auto180Rotate(image)) return vertical ? 3 : 2;
    return vertical ? 1 : 0;
}

// Uses the caller's boxes in place of detected components, so the size and shape limits of
// CalculateCCN do not apply to them.
bool CIPRotateImage::Auto180JudgeExForIDCardBack(CRawImage& image, const std::vector<tagRECT>& rects) {
    CRawImage gray, grayRot, bin;
    InitImage(image, gray, grayRot, bin);
    // Judge180OnComponents merges boxes in place, so it works on a copy.
    std::vector<tagRECT> comps(rects);
    return Judge180OnComponents(gray, grayRot, bin, comps);
}

int CIPRotateImage::JudgeDirectExForIDCardBack(CRawImage& image, int type, const std::vector<tagRECT>& rects) {
    if (type == 0 || !image.HasPixels()) return 0;
    return Auto180JudgeExForIDCardBack(image, rects) ? 2 : 0;
}

void CIPRotateImage::ResizeImg(CRawImage& image) {
    if (!image.HasPixels()) return;
    // Whole units of 10000 pixels, computed in 64 bits: 4000 by 3000 gives 1200, which selects
    // 0.3. From 80 to 150 units the size stays as it is.
    const int64_t units = static_cast<int64_t>(image.m_nWidth) * image.m_nHeight / 10000;
    float factor = 1.0f;
    if (units > 1500)
        factor = 0.25f;
    else if (units > 1000)
        factor = 0.3f;
    else if (units > 700)
        factor = 0.4f;
    else if (units > 500)
        factor = 0.5f;
    else if (units > 300)
        factor = 0.6f;
    else if (units > 200)
        factor = 0.9f;
    else if (units > 150)
        factor = 0.8f;
    else if (units < 80)
        factor = 1.5f;
    // The exact comparison works because the factor is assigned from constants and never computed.
    if (factor == 1.0f) return;
    CRawImage scaled;
    const double f = static_cast<double>(factor);
    // The image is replaced only after successful scaling; on failure it keeps its old size and
    // content.
    if (CImageScale::ImageScale(&image, &scaled, f, f, true)) image = scaled;
}
