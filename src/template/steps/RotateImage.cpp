/*
 * Turns an image when the layout judge asks for it, then uses character recognition to decide
 * whether it also needs a half turn. For the second decision it makes a grey copy, the same copy
 * turned by 180 degrees and a binary copy. Connected components of the binary image are filtered
 * to character size, merged where they overlap and chained into text lines. Each box is then
 * recognised in both grey copies, and the better readings vote. Lines are asked first, longest
 * first; if they give no verdict, all boxes vote together. The layout turn has to come first,
 * because the copies are taken from the image it leaves behind.
 */
#include "template/steps/RotateImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "image/components/ConnectAnalyzer.h"
#include "image/core/BitPixels.h"
#include "locate/Recog.h"
#include "template/TemplateValues.h"
#include "template/steps/JudgeLayMode.h"
#include "template/steps/ResizeSteps.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

const CStdStringW CRotateImage::mark_CRotateImage = L"CRotateImage";
const CStdStringW CRotateImage::attrN_bRotate = L"bRotate";

namespace {

// Readings of these characters do not vote. Many say little about orientation, since 6 and 9 or M
// and W change into each other under a half turn and O, S, N or H look the same.
const wchar_t kIgnoredChars[] = L"016789<>OoSsUuNnIiZzHXxLTPpDd{}()EWMwm\\/";

// Images up to this many pixels are analysed at twice their size.
constexpr int64_t kEnlargeBelow = 800000;
// The single-precision 0.2 of the votes.
const double kVoteConfidence = static_cast<double>(0.2f);

// Widened to 64 bits before the subtraction, so extreme coordinates cannot overflow.
int64_t Width(const tagRECT& r) { return static_cast<int64_t>(r.right) - r.left; }
int64_t Height(const tagRECT& r) { return static_cast<int64_t>(r.bottom) - r.top; }

bool Overlap(const tagRECT& a, const tagRECT& b) {
    // Strict comparisons: boxes that only share an edge, one ending at 10 and the next starting at
    // 10, do not overlap.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

tagRECT Union(const tagRECT& a, const tagRECT& b) {
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Boxes of the 8-connected components of a 1-bit image.
std::vector<tagRECT> Components(CRawImage& binary) {
    std::vector<tagRECT> boxes;
    if (!binary.HasPixels() || !binary.Is1Bit()) return boxes;
    CConnectAnalyzer analyzer(&binary);
    // A failed analysis gives an empty list, which callers treat like an image without components.
    if (!analyzer.Analyse(nullptr)) return boxes;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return boxes;
}

bool LetterDigitOrChinese(unsigned short c) {
    return CRotateImage::IsEngDigChar(c) || CRotateImage::IsChineseChar(c);
}

}  // namespace

bool CRotateImage::Read(CMarkup& xml) {
    if (!xml.FindElem(mark_CRotateImage)) return false;
    bRotate = FlagNonZero(xml.GetAttrib(attrN_bRotate));
    GetProcessRect(xml);
    return true;
}

int CRotateImage::Save(CMarkup&) { return 1; }

int CRotateImage::Process(CRawImage& image) {
    CStaticTime scope(std::string("CRotateImage::Process"));
    // Mode 3 runs both stages. bRotate is not consulted here; only ProcessImageALL honours it.
    return AutoRotate(image, 3);
}

int CRotateImage::ProcessImageALL(std::vector<CRawImagePlus>& images, int index) {
    return RunOverAllImages(images, index, nullptr, [this](CRawImage& image) {
        if (bRotate) AutoRotate(image, 3);
    });
}

// Mode 1 stops after the layout turn, mode 2 skips it, and other values run both stages. Returns
// -1 without pixels, 0 when nothing was turned, 1 for the layout turn alone, 2 for the half turn
// alone and 3 for both.
int CRotateImage::AutoRotate(CRawImage& image, int mode) {
    CStaticTime scope(std::wstring(L"CRotateImage::AutoRotate"));
    if (!image.HasPixels()) return -1;
    int r = 0;
    if (mode != 2) {
        if (CJudgeLayMode().JudgeLayMode(image)) {
            image.Rotate(nullptr, 1, 0.0);
            r = 1;
        }
        if (mode == 1) return r;
    }
    CRawImage gray, gray180, binary;
    InitImage(image, gray, gray180, binary);
    if (!Auto180Rotate(image, gray, gray180, binary)) return r;
    return r == 0 ? 2 : 3;
}

void CRotateImage::InitImage(const CRawImage& src, CRawImage& gray, CRawImage& gray180, CRawImage& binary) {
    // Scaling and conversion work on this copy, so the caller's image keeps its size and depth.
    CRawImage copy(src);
    const int64_t pixels = static_cast<int64_t>(copy.m_nWidth) * copy.m_nHeight;
    // 2.0 below 500,000 pixels and 1.5 above both round to a factor of 2.
    if (pixels < kEnlargeBelow) CReSizeImage().ResizeImage(copy, pixels < 500000 ? 2.0f : 1.5f);
    // Cleared up front, so a bit count handled by neither branch leaves all three empty. No boxes
    // are found then, and the image is not given a half turn.
    gray.Unload();
    gray180.Unload();
    binary.Unload();
    if (copy.m_nBitCount == 24 || copy.m_nBitCount == 8) {
        if (copy.m_nBitCount == 24)
            copy.TrueColorToGray(&gray, 0);
        else
            gray = copy;
        // Has the same size as gray, which RecognizeSingleLine relies on when it mirrors box
        // coordinates.
        gray.Rotate(&gray180, 2, 0.0);
        gray.GrayToBinary(&binary, 8);
        // Done for grey and colour input; a 1-bit image is used as it came.
        binary.binClose(nullptr, 3, 5);
    } else if (copy.m_nBitCount == 1) {
        binary = copy;
        copy.BinToGray(&gray);
        gray.Rotate(&gray180, 2, 0.0);
    }
}

bool CRotateImage::Auto180Rotate(CRawImage& image, CRawImage& gray, CRawImage& gray180, CRawImage& binary) {
    std::vector<tagRECT> boxes;
    CalculateCCN(binary, boxes);
    MergeCharVertical(boxes);
    std::vector<std::vector<tagRECT>> lines;
    GenerateTextLines(binary, boxes, lines);
    bool upsideDown = false;
    // 0 means that the lines were undecided. The fallback then sets upsideDown afresh, replacing
    // whatever the lines had left in it.
    if (Evaluate180OrientationByTextLines(gray, gray180, lines, upsideDown) == 0)
        Evaluate180OrientationByCCN(gray, gray180, boxes, upsideDown);
    // These boxes are in the coordinates of the binary copy, which may be enlarged, and date from
    // before the half turn below.
    vecTextLines = lines;
    if (upsideDown) image.Rotate(nullptr, 2, 0.0);
    return upsideDown;
}

void CRotateImage::CalculateCCN(CRawImage& binary, std::vector<tagRECT>& boxes) {
    boxes.clear();
    const int64_t W = binary.m_nWidth, H = binary.m_nHeight;
    for (const tagRECT& c : Components(binary)) {
        const int64_t w = Width(c), h = Height(c);
        const int64_t l = c.left, t = c.top, r = c.right, b = c.bottom;
        // Keeps boxes of plausible character size that lie clear of the edges. In an image 1000
        // high, top must be at least 20 and bottom at most 980. A 20 x 30 box passes the shape
        // tests, a 300 x 4 rule fails w < 3 * h, and a 5 x 26 stroke fails 5 * w >= h.
        const bool keep = w * h <= 15000 && w * h > 9 && b <= 49 * H / 50 && t >= H / 50 && W >= 3 * w &&
                          H >= 3 * h && w < 3 * h && 5 * w >= h && r < W - 9 && l > 9 && b < H - 9 && t > 9;
        if (keep) boxes.push_back(c);
    }
}

// Adds to boxes without clearing it and only widens bounds, so the caller must set both
// beforehand; bounds starting as all zeros would keep left and top at 0 or below.
void CRotateImage::CalculateCCNEx(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& bounds) {
    const int64_t W = image.m_nWidth, H = image.m_nHeight;
    for (const tagRECT& c : Components(image)) {
        const int64_t w = Width(c), h = Height(c);
        const int64_t l = c.left, t = c.top, r = c.right, b = c.bottom;
        // w > 0 has to be tested before h / w. That division drops the remainder, so 10 x 39 gives
        // 3 and passes while 10 x 40 does not.
        const bool keep = w > 0 && b <= 49 * H / 50 && t >= H / 50 && r <= 49 * W / 50 && l >= W / 50 &&
                          W >= 2 * w && H >= 2 * h && w < 2 * h && h / w <= 3 && w * h < 15001;
        if (keep) {
            boxes.push_back(c);
            bounds = tagRECT{std::min(bounds.left, c.left), std::min(bounds.top, c.top),
                             std::max(bounds.right, c.right), std::max(bounds.bottom, c.bottom)};
        } else {
            // The component list was complete before the loop began, so changing the image here
            // does not disturb the iteration.
            EraseBlackRect(image, c);
        }
    }
}

// Removes the component whose box equals rect and spares others lying inside it. The others are
// wiped from a copy of the window, and whatever is still black in the copy is then cleared in the
// image.
void CRotateImage::EraseBlackRect(CRawImage& image, tagRECT rect) {
    if (!image.HasPixels() || !image.Is1Bit()) return;
    const int W = image.m_nWidth, H = image.m_nHeight;
    // The analyser caps a bottom at the last row: such a box may reach it.
    const bool mayReachLastRow = rect.bottom == H - 1;
    const int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, W);
    const int bottom = mayReachLastRow ? H : std::min<int>(rect.bottom, H);
    if (left >= right || top >= bottom) return;
    // Only the inside of rect is kept; outside it the copy would be white,
    // so its components all lie in this window. One white row below keeps
    // the analyser from capping the bottoms.
    const int w = right - left, h = bottom - top;
    CRawImage copy;
    if (!copy.Init(w, h + 1, 1, 300)) return;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pxbits::Black(image.m_lpRows[top + y], left + x)) pxbits::SetBlack(copy.m_lpRows[y], x);
    for (const tagRECT& c : Components(copy)) {
        // Boxes of the copy are shifted back by left and top for the comparison. With H = 100 and
        // a rect from 90 to 99, the window has 10 rows and the extra white row lets the bottom be
        // 10, so 10 + 90 equals H and still matches.
        const bool target = c.left + left == rect.left && c.top + top == rect.top && c.right + left == rect.right &&
                            (c.bottom + top == rect.bottom || (mayReachLastRow && c.bottom + top == H));
        if (target) continue;
        // Inclusive boxes.
        for (int y = std::max(c.top, 0); y <= std::min(c.bottom, h - 1); ++y)
            for (int x = std::max(c.left, 0); x <= std::min(c.right, w - 1); ++x) pxbits::SetWhite(copy.m_lpRows[y], x);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pxbits::Black(copy.m_lpRows[y], x)) pxbits::SetWhite(image.m_lpRows[top + y], left + x);
}

void CRotateImage::MergeChar(std::vector<tagRECT>& boxes, int into, int from) {
    if (into < 0 || from < 0 || static_cast<size_t>(into) >= boxes.size() || static_cast<size_t>(from) >= boxes.size() ||
        into == from)
        return;
    boxes[static_cast<size_t>(into)] = Union(boxes[static_cast<size_t>(into)], boxes[static_cast<size_t>(from)]);
    // Boxes after from move down by one, so a caller walking the list must look at the same index
    // again. Invalid or equal indices change nothing.
    boxes.erase(boxes.begin() + from);
}

void CRotateImage::MergeCharVertical(std::vector<tagRECT>& boxes) {
    if (boxes.size() < 2) return;
    bool merged = true;
    // One pass is not enough, because a grown box can reach one already passed. With spans 0-10,
    // 20-30 and 8-22 in the same rows, the first pass joins the first and third into 0-22, and the
    // second pass adds 20-30. Each merge shortens the list, so the loop ends.
    while (merged) {
        merged = false;
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [](const tagRECT& b) { return Width(b) <= 0 || Height(b) <= 0; }),
                    boxes.end());
        for (size_t i = 0; i < boxes.size(); ++i) {
            for (size_t j = i + 1; j < boxes.size();) {
                if (Overlap(boxes[i], boxes[j])) {
                    MergeChar(boxes, static_cast<int>(i), static_cast<int>(j));
                    merged = true;
                } else {
                    ++j;
                }
            }
        }
    }
}

void CRotateImage::GenerateTextLines(CRawImage& image, std::vector<tagRECT>& boxes,
                                     std::vector<std::vector<tagRECT>>& lines) {
    lines.clear();
    std::vector<tagRECT> bands;
    CalWordLinePos(image, boxes, bands);
    for (const tagRECT& band : bands) CalCurTextLine(band, boxes, lines);
    // Longest first, because the evaluation stops at the first decisive line. The stable sort
    // keeps lines of equal length in the order they were found.
    std::stable_sort(lines.begin(), lines.end(), sort_knnc);
}

void CRotateImage::CalWordLinePos(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<tagRECT>& bands) {
    bands.clear();
    const int H = image.m_nHeight;
    if (H <= 0) return;
    std::vector<double> profile(static_cast<size_t>(H), 0.0);
    for (const tagRECT& b : boxes) {
        const int64_t span = std::max<int64_t>(1, Height(b));
        const int from = std::max<int>(b.top, 0), to = std::min<int>(b.bottom, H);
        for (int y = from; y < to; ++y) {
            const int64_t off = std::llabs(static_cast<int64_t>(b.top) + b.bottom - 2 * static_cast<int64_t>(y));
            // Each box adds a tent that is 1 at its middle row and falls to 0 at its edges. For
            // rows 100 to 120, row 110 gets 1, row 105 gets 0.5 and row 100 gets 0, which leaves
            // valleys between text lines.
            profile[static_cast<size_t>(y)] += 1.0 - static_cast<double>(off) / static_cast<double>(span);
        }
    }
    CalWordLinePos(profile.data(), H, image.m_nWidth, bands);
}

void CRotateImage::CalWordLinePos(double* profile, int count, int width, std::vector<tagRECT>& bands) {
    bands.clear();
    if (!profile || count <= 0) return;
    std::vector<double> smooth(profile, profile + count);
    // The values are cut to whole numbers before the median, so a lone box, reaching 1 in at most
    // one row, leaves no band. Two boxes side by side in rows 100 to 120 sum to at least 1 from
    // 105 to 115 and give a band from 105 to 116.
    for (int y = 1; y + 1 < count; ++y)
        smooth[static_cast<size_t>(y)] = mid(static_cast<int>(profile[y - 1]), static_cast<int>(profile[y]),
                                             static_cast<int>(profile[y + 1]));
    int start = -1;
    for (int y = 0; y < count; ++y) {
        const double v = smooth[static_cast<size_t>(y)];
        if (start < 0) {
            if (v > 0.5) start = y;
        } else if (v < 0.5) {
            // A band is stored once the profile drops. Boxes from CalculateCCN end more than 9
            // rows above the bottom, so for them the drop comes before the last row.
            bands.push_back(tagRECT{0, start, width - 1, y});
            start = -1;
        }
    }
}

// Walks the boxes touching the band from left to right and breaks the chain wherever two
// neighbours do not fit together. Single boxes are dropped, and a box touching two bands can end
// up in lines of both.
void CRotateImage::CalCurTextLine(const tagRECT& band, std::vector<tagRECT>& boxes,
                                  std::vector<std::vector<tagRECT>>& lines) {
    std::vector<tagRECT> inBand;
    for (const tagRECT& b : boxes)
        if (Overlap(b, band)) inBand.push_back(b);
    std::stable_sort(inBand.begin(), inBand.end(), sort_x);
    std::vector<tagRECT> line;
    for (const tagRECT& b : inBand) {
        if (!line.empty() && !IsValidNNC(line.back(), b)) {
            if (line.size() >= 2) lines.push_back(line);
            line.clear();
        }
        line.push_back(b);
    }
    if (line.size() >= 2) lines.push_back(line);
}

bool CRotateImage::IsValidNNC(const tagRECT& a, const tagRECT& b) {
    const int64_t h = Height(a);
    const int64_t ca = (static_cast<int64_t>(a.top) + a.bottom) / 2, cb = (static_cast<int64_t>(b.top) + b.bottom) / 2;
    // For a height of 30, the heights and the centres may each differ by at most 5 and the gap
    // must be below 36. Overlapping boxes have a negative gap and pass that test. A height below 5
    // makes h / 5 zero, so nothing matches.
    return std::llabs(h - Height(b)) < h / 5 &&
           static_cast<int64_t>(b.left) - a.right < static_cast<int64_t>(1.2 * static_cast<double>(h)) &&
           std::llabs(ca - cb) < h / 5;
}

// Appends to both lists together, and only when both readings succeeded and neither is ignored, so
// equal indices refer to the same box.
void CRotateImage::RecognizeSingleLine(CRawImage& gray, CRawImage& gray180, const std::vector<tagRECT>& line,
                                       std::vector<OCR_RESULT>& upright, std::vector<OCR_RESULT>& turned) {
    const int W = gray.m_nWidth, H = gray.m_nHeight;
    for (const tagRECT& b : line) {
        OCR_RESULT up, down;
        // A character the kernel could not read leaves the vote.
        if (CRecog().RecogCharEx(&gray, up, b) != 0) continue;
        if (IsIgnoredChar(up.wCode[0])) continue;
        // The box's place after a half turn: with W = 1000, columns 100 to 130 become 870 to 900.
        const tagRECT t{W - b.right, H - b.bottom, W - b.left, H - b.top};
        if (CRecog().RecogCharEx(&gray180, down, t) != 0) continue;
        if (IsIgnoredChar(down.wCode[0])) continue;
        upright.push_back(up);
        turned.push_back(down);
    }
}

int CRotateImage::EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& upright,
                                                  const std::vector<OCR_RESULT>& turned, bool& upsideDown) {
    const size_t n = std::min(upright.size(), turned.size());
    // Too few pairs for a verdict; upsideDown is left as it was.
    if (n < 5) return 0;
    int upVotes = 0, turnedVotes = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned short cu = upright[i].wCode[0], ct = turned[i].wCode[0];
        if (IsIgnoredChar(cu) || IsIgnoredChar(ct)) continue;
        const double fu = Confidence(upright[i]), ft = Confidence(turned[i]);
        // The upright reading needs a real lead, so ties go to the turned side. That branch also
        // takes pairs where upright leads but its character is of another kind.
        if (fu - ft > 1e-6 && LetterDigitOrChinese(cu)) {
            if (fu > kVoteConfidence) ++upVotes;
        } else if (LetterDigitOrChinese(ct)) {
            if (ft > kVoteConfidence) ++turnedVotes;
        }
    }
    // Needs at least 4 votes and five times those of the other side: 4 to 0 or 5 to 1 decides, 5
    // to 2 does not.
    if (turnedVotes > 3 && turnedVotes >= 5 * upVotes) {
        upsideDown = true;
        return 1;
    }
    if (upVotes > 3 && upVotes >= 5 * turnedVotes) {
        upsideDown = false;
        return 1;
    }
    return 0;
}

// Adds to the two weights without resetting them, so the caller has to start them at 0.
void CRotateImage::CaculateOrientationWeight(const std::vector<OCR_RESULT>& upright,
                                             const std::vector<OCR_RESULT>& turned, int& uprightWeight,
                                             int& turnedWeight) {
    const size_t n = std::min(upright.size(), turned.size());
    for (size_t i = 0; i < n; ++i) {
        const OCR_RESULT& u = upright[i];
        const OCR_RESULT& t = turned[i];
        // Scores are distances, smaller being better; a pair with both above 20000 is too poor to
        // count.
        if (u.wScore[0] >= 20001 && t.wScore[0] > 20000) continue;
        // Taken from the upright reading even when the turned one wins the pair.
        const int weight = IsEngDigChar(u.wCode[0]) ? 1 : 2;
        if (t.wScore[0] < u.wScore[0]) {
            if (Confidence(t) > kVoteConfidence) turnedWeight += weight;
        } else if (Confidence(u) > kVoteConfidence) {
            uprightWeight += weight;
        }
    }
}

int CRotateImage::Evaluate180OrientationByTextLines(CRawImage& gray, CRawImage& gray180,
                                                    const std::vector<std::vector<tagRECT>>& lines,
                                                    bool& upsideDown) {
    int uprightTotal = 0, turnedTotal = 0;
    for (const std::vector<tagRECT>& line : lines) {
        std::vector<OCR_RESULT> upright, turned;
        RecognizeSingleLine(gray, gray180, line, upright, turned);
        if (EvaluateOrientationBySingleLine(upright, turned, upsideDown)) return 1;
        int u = 0, t = 0;
        CaculateOrientationWeight(upright, turned, u, t);
        uprightTotal += u;
        turnedTotal += t;
    }
    upsideDown = uprightTotal < turnedTotal;
    // A total of at least 5 on either side counts as a verdict. Below that 0 is returned although
    // upsideDown has been written, and Auto180Rotate goes on to the fallback.
    return uprightTotal > 4 || turnedTotal > 4 ? 1 : 0;
}

int CRotateImage::Evaluate180OrientationByCCN(CRawImage& gray, CRawImage& gray180, const std::vector<tagRECT>& boxes,
                                              bool& upsideDown) {
    std::vector<OCR_RESULT> upright, turned;
    RecognizeSingleLine(gray, gray180, boxes, upright, turned);
    int u = 0, t = 0;
    CaculateOrientationWeight(upright, turned, u, t);
    // No minimum applies in this last resort, and a tie, including no readings at all, leaves the
    // image upright.
    upsideDown = u < t;
    return 1;
}

bool CRotateImage::IsEngDigChar(unsigned short c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool CRotateImage::IsChineseChar(unsigned short c) { return c >= 0x4E00 && c <= 0x9FA5; }

bool CRotateImage::IsIgnoredChar(unsigned short c) {
    // An empty result counts as ignored and so stays out of the vote.
    if (c == 0) return true;
    for (const wchar_t* p = kIgnoredChars; *p; ++p)
        if (static_cast<unsigned short>(*p) == c) return true;
    return false;
}

double CRotateImage::Confidence(const OCR_RESULT& r) {
    // A second distance of 0 gives no margin.
    if (r.wScore[1] == 0) return 0.0;
    // Relative lead of the best distance over the second: 6000 against 10000 gives 0.4, while
    // equal distances give 0.
    return 1.0 - static_cast<double>(r.wScore[0]) / static_cast<double>(r.wScore[1]);
}

// Median of the three: for 3, 1, 2 the inner terms are 1 and 2, and the larger, 2, is the result.
int CRotateImage::mid(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

bool CRotateImage::sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

bool CRotateImage::sort_knnc(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b) {
    return a.size() > b.size();
}

}  // namespace libPelvarodinex
