/*
 * Decides whether an image shows the wanted card side by recognising single characters in one
 * strip and counting key characters and digits. Each card entry sets m_pImage and m_nType, crops
 * to the strip (VsProcess does not), puts component boxes into m_vecComponents, recognises them
 * into m_vecResults and lets Exclusive give the verdict. The steps share these members, so they
 * must run in that order, with boxes in the coordinates of the current m_pImage. The licence check
 * keeps its crop, boxes and results in locals and shares only the recogniser.
 */
#include "cardfind/ExclusiveCard.h"

#include <stdint.h>
#include <stdlib.h>
#include <wchar.h>

#include <algorithm>
#include <climits>

#include "cardfind/RotateImage.h"
#include "image/components/ConnectAnalyzer.h"

namespace {

const wchar_t kFrontKeys[] = L"公民身份号码";
// Must hold the characters of both labels below: MatchChar seeds its map from this string, and a
// label character that is not in the map could never be counted.
const wchar_t kBackKeys[] = L"签发机关有效期限";
const wchar_t kBackFirstLabel[] = L"签发机关";
const wchar_t kBackSecondLabel[] = L"有效期限";
const wchar_t kLicenceTitle[] = L"中华人民共和国机动车行驶证";
const wchar_t kLicenceDateLabel[] = L"发证日期";

// Corner points and regions come from callers: 64-bit arithmetic, saturated.
int32_t Saturate(int64_t v) {
    // A value out of range sticks at the nearest limit instead of wrapping: 3000000000 becomes
    // 2147483647.
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(v, INT32_MIN), INT32_MAX));
}

// wcschr also finds the terminator, so a zero character has to be ruled out separately.
bool InText(const wchar_t* text, wchar_t c) { return wcschr(text, c) != nullptr && c != L'\0'; }

// Boxes of the 8-connected components of a 1-bit image.
std::vector<tagRECT> ComponentBoxes(CRawImage& bin) {
    std::vector<tagRECT> boxes;
    CConnectAnalyzer analyzer(&bin);
    // A failed analysis gives an empty list, which callers treat like an image without components.
    if (!analyzer.Analyse(nullptr)) return boxes;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        boxes.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return boxes;
}

}  // namespace

ExclusiveCard::ExclusiveCard(tagRECT* numberRegion)
    : m_pImage(nullptr), m_nRotation(-1), m_nType(-1), m_pCardRect(new tagRECT{0, 0, 0, 0}),
      m_pRecog(new CIPRecog) {
    // The rectangle is copied, so the caller's may go away. An all-zero one counts as not given,
    // and CropImg then chooses the strip by card type.
    if (numberRegion && (numberRegion->left || numberRegion->top || numberRegion->right || numberRegion->bottom))
        m_pNumberRegion.reset(new tagRECT(*numberRegion));
}

ExclusiveCard::~ExclusiveCard() {}

bool ExclusiveCard::compareRecgLeft(const OCR_RESULT& a, const OCR_RESULT& b) { return a.rc.left < b.rc.left; }
// Descending, like sort_right: the rightmost box comes first, so cutting a sorted list short keeps
// its right end.
bool ExclusiveCard::sort_x(const tagRECT& a, const tagRECT& b) { return a.left > b.left; }
bool ExclusiveCard::sort_right(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }

int ExclusiveCard::process(CRawImage image, const int& type) {
    if (!image.HasPixels() || image.m_nWidth < image.m_nHeight) return -1;
    // Points at this call's own parameter, so m_pImage is usable only until the call returns.
    m_pImage = &image;
    m_nType = type;
    CropImgEx();
    if (!ConnectAnalyse()) return -4;
    if (!RecogChar()) return -5;
    return Exclusive(1);
}

// Strips are fractions of the image, so any size works. On 856 x 540, type 4 starts at row 3 * 539
// / 4 = 404 and takes the full width below it. Other types keep the full frame.
void ExclusiveCard::CropImgEx() {
    const int W = m_pImage->m_nWidth - 1, H = m_pImage->m_nHeight - 1;
    tagRECT rect{0, 0, W, H};
    if (m_nType == 4)
        rect = tagRECT{0, 3 * H / 4, W, H};
    else if (m_nType == 5)
        rect = tagRECT{static_cast<int>(0.2 * W), static_cast<int>(0.6 * H), static_cast<int>(0.5 * W), H};
    m_pImage->Crop(nullptr, rect);
}

int ExclusiveCard::RTprocess(CRawImage image, const int& type) {
    if (!image.HasPixels()) return -1;
    m_pImage = &image;
    m_nType = type;
    // Only the two card sides have a strip.
    if (!RTCropImg()) return -6;
    // The slant check reads the boxes found here, and running it before RecogChar means a slanted
    // line is refused without recognition.
    if (!ConnectAnalyse()) return -4;
    if (!RTCheckSlant()) return -9;
    if (!RecogChar()) return -5;
    return Exclusive(2);
}

// Unlike CropImgEx this uses fixed pixel positions, so the image must already be scaled to the
// card frame. The minima only keep the rectangle within a smaller image.
bool ExclusiveCard::RTCropImg() {
    const int w = m_pImage->m_nWidth, h = m_pImage->m_nHeight;
    tagRECT rect;
    if (m_nType == 4)
        rect = tagRECT{std::min(10, w - 1), std::min(430, h), std::min(840, w - 1), std::min(500, h)};
    else if (m_nType == 5)
        rect = tagRECT{std::min(190, w - 1), std::min(370, h), std::min(320, w - 1), std::min(490, h)};
    else
        return false;
    m_pImage->Crop(nullptr, rect);
    return true;
}

bool ExclusiveCard::ConnectAnalyse() {
    if (!m_pImage || !m_pImage->HasPixels()) return false;
    // Converts m_pImage itself, so RecogChar later works on the gray image as well.
    if (m_pImage->m_nBitCount == 24) m_pImage->TrueColorToGray(nullptr, -1);
    CRawImage bin;
    if (m_pImage->Is1Bit())
        bin = *m_pImage;
    else
        m_pImage->GrayToBinary(&bin, 6);
    m_vecComponents.clear();
    for (const tagRECT& b : ComponentBoxes(bin)) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (w <= 7 || h <= 7) continue;
        // Width as a percentage of height, rounded down: 8 x 32 gives 25 and stays, 8 x 33 gives
        // 24 and is dropped.
        const int64_t ratio = static_cast<int64_t>(w) * 100 / std::max(h, 1);
        if (ratio < 25 || ratio > 400) continue;
        m_vecComponents.push_back(b);
    }
    const size_t n = m_vecComponents.size();
    // The front needs at least 15 boxes and the back at least 6. Other types pass with any number,
    // but Exclusive later answers -6 for them.
    if (n > 14) return true;
    if (m_nType == 4) return false;
    if (n >= 6) return true;
    return m_nType != 5;
}

bool ExclusiveCard::RTCheckSlant() {
    if (m_nType == 5) return true;
    return RTCheckNumSlant(m_vecComponents);
}

// Tests whether the boxes lie on a level line. The first pass averages the size of boxes 15 to 45
// high, the second keeps those near that average, and the verdict is the mean distance of their
// vertical centres from the common centre.
bool ExclusiveCard::RTCheckNumSlant(const std::vector<tagRECT>& boxes) {
    int n = 0;
    float sumH = 0, sumW = 0;
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        if (h < 15 || h > 45) continue;
        ++n;
        sumH += static_cast<float>(h);
        sumW += static_cast<float>(b.right - b.left);
    }
    if (n == 0) return false;
    const float meanH = sumH / static_cast<float>(n), meanW = sumW / static_cast<float>(n);
    std::vector<tagRECT> kept;
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        if (h < 15 || h > 45) continue;
        // The cast drops the fraction, so a height 10.9 away from the mean still passes the limit
        // of 10.
        const int dh = static_cast<int>(static_cast<float>(h) - meanH);
        const int dw = static_cast<int>(static_cast<float>(b.right - b.left) - meanW);
        if (abs(dh) <= 10 && abs(dw) <= 15) kept.push_back(b);
    }
    if (kept.size() < 4) return false;
    // With this many boxes, more than the number line was caught; the 18 rightmost are taken to
    // stand for it.
    if (kept.size() >= 22) {
        std::stable_sort(kept.begin(), kept.end(), sort_right);
        kept.resize(18);
    }
    const float m = static_cast<float>(kept.size());
    float heights = 0, centres = 0;
    for (const tagRECT& b : kept) {
        heights += static_cast<float>(b.bottom - b.top);
        centres += static_cast<float>((b.top + b.bottom) / 2);
    }
    const float meanHeight = heights / m, meanCentre = centres / m;
    if (meanHeight < 24) return false;
    float dev = 0;
    for (const tagRECT& b : kept) {
        const float d = meanCentre - static_cast<float>((b.top + b.bottom) / 2);
        dev += d < 0 ? -d : d;
    }
    dev /= m;
    // The looser limit of 3.0 only matters for 20 or 21 boxes, since longer lists were cut to 18.
    // With half the centres at 100 and half at 104 the deviation is 2.0: 18 boxes fail, 20 pass.
    if (dev > 1.8f && kept.size() <= 19) return false;
    return !(dev > 3.0f);
}

bool ExclusiveCard::RecogChar() {
    m_vecResults.clear();
    // A failed load leaves another caller's selection in the kernel.
    if (!m_pRecog->RecogKernerInit(KERNAL_GRAY, 18, 257, 1)) return false;
    std::vector<tagRECT> boxes(m_vecComponents);
    std::stable_sort(boxes.begin(), boxes.end(), [](const tagRECT& a, const tagRECT& b) { return a.left < b.left; });
    for (const tagRECT& b : boxes) {
        OCR_RESULT result{};
        // Zero means recognised. Other boxes are dropped, so m_vecResults can be shorter than
        // m_vecComponents and indexes do not correspond.
        if (m_pRecog->RecogChar(m_pImage, result, b) == 0) m_vecResults.push_back(result);
    }
    return !m_vecResults.empty();
}

// Marks each key character with 1 if it was recognised at least once; repeats do not add up.
// Returning 1 means only that there were results to compare, even if no key was seen.
int ExclusiveCard::MatchChar(std::map<wchar_t, int>& keys) {
    keys.clear();
    const wchar_t* set = m_nType == 4 ? kFrontKeys : m_nType == 5 ? kBackKeys : nullptr;
    if (!set) return 0;
    for (const wchar_t* p = set; *p; ++p) keys[*p] = 0;
    if (m_vecResults.empty()) return 0;
    for (const OCR_RESULT& r : m_vecResults) {
        auto it = keys.find(static_cast<wchar_t>(r.wCode[0]));
        if (it != keys.end()) it->second = 1;
    }
    return 1;
}

int ExclusiveCard::Exclusive(int mode) {
    if (m_vecResults.empty()) return -6;
    std::map<wchar_t, int> keys;
    if (MatchChar(keys) != 1) return -6;
    if (m_nType == 4) return ExclusiveObverseSide(keys, mode);
    if (m_nType == 5) return ExclusiveReverseSide(keys, mode);
    return -6;
}

// Counts digits (j) and distinct key characters (k). Mode 1 accepts 14 digits alone, or 13 with
// one key. Modes 0 and 2 need 14 digits and two keys, and then judge where the digits lie.
int ExclusiveCard::ExclusiveObverseSide(std::map<wchar_t, int>& keys, int mode) {
    if (keys.empty() || m_vecResults.empty()) return -6;
    std::vector<tagRECT> digits;
    for (const OCR_RESULT& r : m_vecResults) {
        const uint16_t c = r.wCode[0];
        if ((c >= '0' && c <= '9') || c == 'X') digits.push_back(r.rc);
    }
    const int j = static_cast<int>(digits.size());
    int k = 0;
    for (const auto& e : keys) k += e.second == 1;
    if (mode == 1) return (j >= 13 && (k >= 1 || j >= 14)) ? 1 : 0;
    if (mode != 0 && mode != 2) return 0;
    if (j < 14 || k < 2) return 0;
    std::stable_sort(digits.begin(), digits.end(), sort_x);
    const int width = m_pImage ? m_pImage->m_nWidth : 0;
    if (width <= 0) return 0;
    int minLeft = width - 1, maxRight = 0;
    // Only the 18 rightmost digits are measured, so stray digits further left do not stretch the
    // span.
    for (int i = 0; i < std::min(18, j); ++i) {
        minLeft = std::min(minLeft, digits[static_cast<size_t>(i)].left);
        maxRight = std::max(maxRight, digits[static_cast<size_t>(i)].right);
    }
    // Left end, right end and span as fractions of the current image width. With width 800 and
    // digits from 280 to 720 they are 0.35, 0.90 and 0.55, which 18 digits pass through the 0.82
    // test.
    const double L = static_cast<double>(minLeft) / width;
    const double R = static_cast<double>(maxRight) / width;
    const double S = (static_cast<double>(maxRight) - minLeft) / width;
    // Fewer than 18 digits running up to the right edge are refused. This must precede the next
    // line, which accepts 14 to 16 digits without further tests.
    if (R > 0.95 && j <= 17) return 0;
    if (j <= 16) return 1;
    if (L > 0.42 && S < 0.48) return 0;
    if (R >= 0.82) return 1;
    return S >= 0.48 ? 1 : 0;
}

// Counts the characters seen from each label. Modes 0 and 2 want one from both, or three in total;
// mode 1 wants any two. Two from the first label and none from the second thus pass mode 1 only.
int ExclusiveCard::ExclusiveReverseSide(std::map<wchar_t, int>& keys, int mode) {
    if (keys.empty()) return -6;
    int a = 0, b = 0;
    for (const auto& e : keys) {
        if (e.second != 1) continue;
        if (InText(kBackFirstLabel, e.first)) ++a;
        if (InText(kBackSecondLabel, e.first)) ++b;
    }
    if (mode == 0 || mode == 2) return ((a >= 1 && b >= 1) || a + b > 2) ? 1 : 0;
    return a + b > 1 ? 1 : 0;
}

int ExclusiveCard::VsProcess(CRawImage& image, int type, std::vector<tagRECT> components) {
    m_pImage = &image;
    m_nType = type;
    // These boxes skip the size filter and the minimum count of ConnectAnalyse, so the caller has
    // to supply suitable ones in this image's coordinates.
    m_vecComponents = components;
    if (!RecogChar()) return -5;
    return Exclusive(0);
}

int ExclusiveCard::RTDrivingProcess(CRawImage image) {
    if (!image.HasPixels()) return 0;
    CRawImage title(image);
    // The count is one more than the number of key characters: 14 for the 13 of the title, 5 for
    // the 4 of the date label. The title needs three hits, the date label one.
    const int first = ProcessEx(title, tagRECT{100, 10, 800, 90}, kLicenceTitle, 14, 3, 17);
    if (first <= 0) return first;
    CRawImage date(image);
    return ProcessEx(date, tagRECT{500, 490, 700, 610}, kLicenceDateLabel, 5, 1, 17);
}

int ExclusiveCard::ProcessEx(CRawImage& image, tagRECT region, const wchar_t* keys, int count, int minHits,
                             int subType) {
    if (!image.HasPixels()) return 0;
    CRawImage crop;
    image.Crop(&crop, region);
    if (crop.m_nBitCount == 24) crop.TrueColorToGray(nullptr, -1);
    CRawImage bin;
    crop.GrayToBinary(&bin, 6);  // a 1-bit crop leaves bin empty
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : ComponentBoxes(bin)) {
        const int64_t area = static_cast<int64_t>(b.right - b.left) * (b.bottom - b.top);
        if (area >= 20 && area <= 20000) boxes.push_back(b);
    }
    // A box yields at most one character, so with fewer boxes than minHits the kernel need not be
    // loaded.
    if (static_cast<int>(boxes.size()) < minHits) return 0;
    if (!m_pRecog->RecogKernerInit(KERNAL_GRAY, subType, 257, 1)) return 0;
    std::vector<OCR_RESULT> results;
    if (!RecognizeEx(crop, boxes, results)) return 0;
    return ExclusiveEx(results, keys, count, minHits) > 0 ? 1 : 0;
}

// The boxes stay unsorted because ExclusiveEx only asks which characters occur.
bool ExclusiveCard::RecognizeEx(CRawImage& gray, const std::vector<tagRECT>& boxes, std::vector<OCR_RESULT>& results) {
    results.clear();
    for (const tagRECT& b : boxes) {
        OCR_RESULT r{};
        if (m_pRecog->RecogChar(&gray, r, b) == 0) results.push_back(r);
    }
    return !results.empty();
}

int ExclusiveCard::ExclusiveEx(const std::vector<OCR_RESULT>& results, const wchar_t* keys, int count, int minHits) {
    if (results.empty() || !keys || count <= 1) return -100;
    std::map<wchar_t, int> map;
    // Bounded by the string's real length too, so a count that is too large cannot read past its
    // end.
    const int n = std::min<int>(count - 1, static_cast<int>(wcslen(keys)));
    for (int i = 0; i < n; ++i) map[keys[i]] = 0;
    if (map.empty()) return -100;
    for (const OCR_RESULT& r : results) {
        auto it = map.find(static_cast<wchar_t>(r.wCode[0]));
        if (it != map.end()) it->second = 1;
    }
    int seen = 0;
    for (const auto& e : map) seen += e.second;
    return seen >= minHits ? 100 : -100;
}

// ---- The corner-point entry ----

bool ExclusiveCard::init(CRawImage* image, int rotation, const std::vector<tagPOINT>& corners, const int& type) {
    // All four corners are read.
    if (!image || !image->HasPixels() || corners.size() < 4) return false;
    // The image stays the caller's, but it is changed: RotateImg turns it and CropImg replaces it
    // with the strip.
    m_pImage = image;
    m_nRotation = rotation;
    m_vecPoints = corners;
    m_nType = type;
    return true;
}

// Takes the upright box around the corners and, for rotation 2, turns image and rectangles by half
// a turn. In a width of 1000, columns 100..400 become 600..900. The stored number region is turned
// in place, so a second run on the same object would turn it again.
bool ExclusiveCard::RotateImg() {
    const tagPOINT* p = m_vecPoints.data();
    tagRECT card{std::min(p[0].x, p[2].x), std::min(p[0].y, p[1].y), std::max(p[1].x, p[3].x),
                 std::max(p[2].y, p[3].y)};
    if (m_nRotation == 0) {
        *m_pCardRect = card;
        return true;
    }
    if (m_nRotation != 2) return false;
    const int64_t W = m_pImage->m_nWidth, H = m_pImage->m_nHeight;
    auto turn = [&](const tagRECT& r) {
        return tagRECT{Saturate(W - r.right), Saturate(H - r.bottom), Saturate(W - r.left), Saturate(H - r.top)};
    };
    *m_pCardRect = turn(card);
    if (m_pNumberRegion) *m_pNumberRegion = turn(*m_pNumberRegion);
    return m_pImage->Rotate(nullptr, 2, 0.0) != 0;
}

// A 900 x 500 card at the origin gives rows from 400 and columns from 50 for the front, and rows
// from 300 and columns 180..360 for the back.
void ExclusiveCard::CalCropRegion(tagRECT& rect) const {
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (m_nType == 4) {
        rect.top = Saturate(rect.top + 4 * height / 5);
        rect.left = Saturate(rect.left + width / 18);
    } else if (m_nType == 5) {
        rect.top = Saturate(rect.top + static_cast<int64_t>(0.6 * static_cast<double>(height)));
        rect.left = Saturate(rect.left + static_cast<int64_t>(0.2 * static_cast<double>(width)));
        rect.right = Saturate(rect.right - static_cast<int64_t>(0.6 * static_cast<double>(width)));
    }
}

// Widens a tight number box. With the card spanning columns 0..900, a region 300..700 becomes
// 60..800: three fifths of its width to the left, half the remaining gap to the right. Size is
// taken before any edge moves.
void ExclusiveCard::ExpandNumberRegion(tagRECT& region) const {
    const tagRECT& card = *m_pCardRect;
    const int64_t w = static_cast<int64_t>(region.right) - region.left;
    const int64_t h = static_cast<int64_t>(region.bottom) - region.top;
    region.left = Saturate(std::max<int64_t>(region.left - 3 * w / 5, card.left));
    region.right = Saturate(region.right + (static_cast<int64_t>(card.right) - region.right) / 2);
    region.top = Saturate(std::max<int64_t>(region.top - h / 3, card.top));
    region.bottom = Saturate(std::min<int64_t>(region.bottom + h / 3, card.bottom));
}

bool ExclusiveCard::CropImg() {
    tagRECT rect = *m_pCardRect;
    if (m_pNumberRegion) {
        rect = *m_pNumberRegion;
        ExpandNumberRegion(rect);
    } else {
        CalCropRegion(rect);
    }
    CRawImage crop;
    // Cropping into a separate image leaves m_pImage as it was when the crop fails.
    if (!m_pImage->Crop(&crop, rect) || !crop.HasPixels()) return false;
    *m_pImage = crop;
    return true;
}

int ExclusiveCard::process(CRawImage* image, int rotation, const std::vector<tagPOINT>& corners, const int& type) {
    if (!init(image, rotation, corners, type)) return -1;
    // Must precede CropImg, which needs the card rectangle set here and already turned to match
    // the image.
    if (!RotateImg()) return -2;
    if (!CropImg()) return -3;
    if (!ConnectAnalyse()) return -4;
    if (!RecogChar()) return -5;
    return Exclusive(0);
}

void ExclusiveCard::MergeCCN(std::vector<tagRECT>& rects) { CIPRotateImage::MergeCharVertical(rects); }

int ExclusiveCard::RTCheckCharSlant(CRawImage image) {
    CRawImage crop;
    image.Crop(&crop, tagRECT{40, 60, 140, 120});
    if (crop.m_nBitCount == 24) crop.TrueColorToGray(nullptr, -1);
    CRawImage bin;
    crop.GrayToBinary(&bin, 10);
    std::vector<tagRECT> rects = ComponentBoxes(bin);
    // Merging comes before the size test, so the 15-pixel minimum applies to the united boxes.
    MergeCCN(rects);
    if (rects.size() < 2) return 0;
    int big = 0;
    for (const tagRECT& r : rects) big += (r.bottom - r.top >= 15 && r.right - r.left >= 15);
    return big >= 2 ? 1 : 0;
}
