/*
 * Runs a card template over a set of images. Begin scales the anchors to the first image and hands
 * the images to the region stage; each wanted region is then scaled and processed, and RecogUnits
 * reads the recognition units in a second pass, once every region has had its chance to set
 * anchors. Between regions, reconvert may use one well-read line of known text to work out where
 * the card really lies, then rebuild the images and shift the coordinates to match. The caller
 * must set the region types first, because regions of other types are skipped.
 */
#include "locate/card/FullImage.h"

#include <stdint.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lines/core/LineMath.h"
#include "template/TemplateValues.h"
#include "util/Match.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

using pxlines::SaturateToInt;

namespace {

// Height / width x 1000 of each card aspect code that has one.
int ReferenceRatio(IMAGESIZETYPE type) {
    // A value of 685 means a height of 0.685 times the width; -1 makes ConfirmImageRatio refuse
    // the code.
    switch (type) {
        case 1: return 685;
        case 2: return 641;
        case 3: return 695;
        case 4: return 686;
        case 18: return 211;
        default: return -1;
    }
}

// A re-created working image larger than this is not attempted: only a
// damaged template asks for one.
constexpr int64_t kMaxReconvertPixels = int64_t(1) << 25;

// The sum is made in 64 bits, then held between 0 and the int maximum, so a coordinate never
// becomes negative.
int32_t MovedClamped(int32_t v, int64_t by) { return SaturateToInt(std::max<int64_t>(static_cast<int64_t>(v) + by, 0)); }

// The offsets are the new origin in old coordinates, hence the minus signs: with dx = -20 an x of
// 100 becomes 120, and with dx = 30 an x of 10 stops at 0.
void Move(tagRECT& r, int64_t dx, int64_t dy) {
    r.left = MovedClamped(r.left, -dx);
    r.right = MovedClamped(r.right, -dx);
    r.top = MovedClamped(r.top, -dy);
    r.bottom = MovedClamped(r.bottom, -dy);
}

}  // namespace

CFullImage::~CFullImage() = default;

int CFullImage::SetCurrentRegionType(std::vector<int>& types) {
    m_vecRegionType = types;
    return 0;
}

int CFullImage::SetDLRecogAttribute(std::map<int, int>& map, int gpuId) {
    if (&map != &m_mapDLRecogAttribute) m_mapDLRecogAttribute = map;
    m_nGpuID = gpuId;
    return 0;
}

int CFullImage::GetHeadImage(CRawImage& out) {
    CStaticTime scope(std::string("CFullImage::GetHeadImage"));
    out = m_headImage;
    return 0;
}

int CFullImage::GetHeadImagePos(tagRECT& out) {
    out = m_rcHeadImage;
    return 0;
}

int CFullImage::Convert(CIDCardTemplate& tpl, int w, int h) {
    for (CAnchor& anchor : tpl.vecAnchor) CAnchor::Convert(anchor, w, h);
    return 1;
}

// For code 1, an 800 by 550 image gives 687, only 2 away from 685, and is accepted; 1000 by 750
// gives 750 and is refused. A width below 1 is refused before it can divide.
int CFullImage::ConfirmImageRatio(IMAGESIZETYPE type, int width, int height) {
    const int reference = ReferenceRatio(type);
    if (reference < 0 || width < 1) return 0;
    const float ratio = static_cast<float>(height) / static_cast<float>(width);
    const int r = pxlines::TruncToInt(ratio * 1000.0f);
    return std::llabs(static_cast<int64_t>(reference) - r) <= 34 ? 1 : 0;
}

int CFullImage::IsNeedProcess(CRegion& region) {
    return std::find(m_vecRegionType.begin(), m_vecRegionType.end(), region.nRegionType) != m_vecRegionType.end()
               ? 1
               : 0;
}

// The region's light types are tried in their own order, and an image of light type 0 fits
// whichever type is being tried. On failure the size is 0 by 0, which also makes reconvert return
// without doing anything.
bool CFullImage::FittingSize(const CRegion& region, const std::vector<CRawImagePlus>& images, int& w, int& h) const {
    for (int32_t type : region.vecImageLightType)
        for (const CRawImagePlus& image : images)
            if (image.nLightType == type || image.nLightType == 0) {
                w = image.imgWork.m_nWidth;
                h = image.imgWork.m_nHeight;
                return true;
            }
    w = 0;
    h = 0;
    return false;
}

// Needs at least one image. The region stage receives addresses into the caller's vector, so that
// vector must not be resized during the run; reconvert changes the images in place for this
// reason.
void CFullImage::Begin(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images) {
    m_headImage.Unload();
    m_rcHeadImage = tagRECT{0, 0, 0, 0};
    const int W = images.front().imgWork.m_nWidth, H = images.front().imgWork.m_nHeight;
    Convert(tpl, W, H);
    m_regionProcess.m_bRatioConfirmed = ConfirmImageRatio(tpl.imageSizeType, W, H) == 1;
    if (m_regionProcess.m_bRatioConfirmed && !tpl.vecAnchor.empty()) tpl.vecAnchor.front().bEnable = true;
    std::vector<const CRawImage*> pointers;
    for (const CRawImagePlus& image : images) pointers.push_back(&image.imgWork);
    m_regionProcess.SetFullImage(pointers);
}

void CFullImage::RecogUnits(CIDCardTemplate& tpl) {
    for (CRegion& region : tpl.vecRegion) {
        if (!IsNeedProcess(region) || region.bProcessed) continue;
        int field = -1;
        // When several output fields ask for the O/0 model, the last one wins; -1 means that none
        // does.
        for (size_t i = 0; i < tpl.vecOutPutResult.size(); ++i)
            if (tpl.vecOutPutResult[i].bRecogOand0) {
                m_strOand0Index = tpl.vecOutPutResult[i].oand0Classify.strAllIndex;
                field = static_cast<int>(i);
            }
        m_regionProcess.RecogUnitProcess(region, tpl.vecAnchor, field, m_strOand0Index);
        // The flag is set whatever the result, so a region is not read again on a later call with
        // the same template. The first pass leaves it alone, otherwise this loop would skip the
        // region.
        region.bProcessed = true;
    }
}

int CFullImage::Process(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images) {
    CStaticTime scope(std::string("CFullImage::Process"));
    // Without an image there is nothing to locate.
    if (images.empty()) return 0;
    Begin(tpl, images);
    for (size_t i = 0; i < tpl.vecRegion.size(); ++i) {
        CRegion& region = tpl.vecRegion[i];
        if (!IsNeedProcess(region) || region.bProcessed) continue;
        int w = 0, h = 0;
        // The size is read from the image at this moment, so regions that follow a reconversion
        // are scaled to the rebuilt image.
        if (FittingSize(region, images, w, h)) m_regionProcess.Convert(region, w, h);
        m_regionProcess.SetDLRecogAttribute(m_mapDLRecogAttribute, m_nGpuID);
        m_regionProcess.SetTextLinesRect(m_vecTextLinePoints);
        if (m_regionProcess.Process(region, tpl.vecAnchor) == 0 && region.nRegionType == 0) {
            m_regionProcess.GetRegionImage(region, m_headImage);
            m_regionProcess.GetRegionImagePos(region, m_rcHeadImage);
        }
        reconvert(tpl, static_cast<int>(i), images, w, h);
    }
    RecogUnits(tpl);
    return 0;
}

// Follows the same two passes as Process with the MRZ region step. It passes on no deep-learning
// settings or text lines, does not reconvert, and leaves the head position at the zero rectangle
// set by Begin.
int CFullImage::ClassifyMRZCard(CIDCardTemplate& tpl, std::vector<CRawImagePlus>& images) {
    CStaticTime scope(std::string("CFullImage::ClassifyMRZCard"));
    if (images.empty()) return 0;
    Begin(tpl, images);
    for (CRegion& region : tpl.vecRegion) {
        if (!IsNeedProcess(region) || region.bProcessed) continue;
        int w = 0, h = 0;
        if (FittingSize(region, images, w, h)) m_regionProcess.Convert(region, w, h);
        if (m_regionProcess.ProcessMRZCard(region, tpl.vecAnchor) == 0 && region.nRegionType == 0)
            m_regionProcess.GetRegionImage(region, m_headImage);
    }
    RecogUnits(tpl);
    return 0;
}

// Compares a line's reading with its expected text and derives the card's size and origin from the
// matched characters. The first line that passes every test is applied and sets both flags, which
// ends the loop and blocks further reconversion of this template. A line that fails a test is
// passed over without changing anything.
int CFullImage::reconvert(CIDCardTemplate& tpl, int region, std::vector<CRawImagePlus>& images, int w, int h) {
    if (tpl.bReConverted && tpl.bReConvertedEx) return 0;
    CStaticTime scope(std::string("CFullImage::reconvert"));
    if (images.empty()) return 0;
    const int W = images.front().imgWork.m_nWidth, H = images.front().imgWork.m_nHeight;
    // The region must have been scaled to the first image's size, since the factors below are
    // relative to that size.
    if (w != W || h != H || W <= 0 || H <= 0) return 0;
    if (region < 0 || static_cast<size_t>(region) >= tpl.vecRegion.size()) return 0;
    CRegion& R = tpl.vecRegion[static_cast<size_t>(region)];
    for (CLine& L : R.vecLine) {
        if (tpl.bReConverted && tpl.bReConvertedEx) break;
        const CReconvertInfo& info = L.reconvertInfo;
        if (info.nThreshold < 1) continue;
        if (info.strContent.size() < 2 || L.recogInfo.vecResult.empty()) continue;
        // These divide below; a line that breaks them cannot say anything.
        if (info.nCharWidth <= 0 || info.nCharHeight <= 0 || info.nWHRatio <= 0) continue;
        const std::vector<wchar_t> reference(info.strContent.begin(), info.strContent.end());
        std::vector<wchar_t> text;
        for (const OCR_RESULT& r : L.recogInfo.vecResult) text.push_back(static_cast<wchar_t>(r.wCode[0]));
        std::vector<CMatch> matches;
        CTextMatch matcher;
        const int score = matcher.MatchChars(reference, 0, text, matches);
        // The threshold applies to the average score per expected character: 800 over 8 characters
        // gives 100. The same 800 gives n = 8, the divisor for the sums below, so n must be at
        // least 1.
        if (score / static_cast<int>(reference.size()) < info.nThreshold) continue;
        const int64_t n = score / 100;
        if (n < 1) continue;
        int64_t jFirst = -1, jLast = -1, firstLeft = 0, lastRight = 0, sumW = 0, sumH = 0, sumTop = 0;
        for (size_t j = 0; j < matches.size(); ++j) {
            const CMatch& m = matches[j];
            // Expected characters without a usable match add nothing to the sums, but they still
            // count in j, which keeps the place of the first and last match in the text.
            if (m.nIndex < 0 || m.nScore == 0 || static_cast<size_t>(m.nIndex) >= L.recogInfo.vecResult.size())
                continue;
            const tagRECT& rc = L.recogInfo.vecResult[static_cast<size_t>(m.nIndex)].rc;
            if (jFirst < 0) {
                jFirst = static_cast<int64_t>(j);
                firstLeft = rc.left;
            }
            jLast = static_cast<int64_t>(j);
            lastRight = rc.right;
            sumW += static_cast<int64_t>(rc.right) - rc.left;
            sumH += static_cast<int64_t>(rc.bottom) - rc.top;
            sumTop += rc.top;
        }
        const int64_t avgW = sumW / n;
        // Character sizes are in ten-thousandths of the card: an average width of 30 pixels with
        // nCharWidth 300 gives a card 1000 pixels wide.
        const int64_t cardW = avgW * 10000 / info.nCharWidth;
        if (cardW < 1) continue;
        // The height averages two estimates, the measured one and one derived from the width. With
        // a measured 38, width 30 and ratio 75, the second is 40 and the mean 39; nCharHeight 600
        // then gives 650.
        const int64_t cardH = ((sumH / n + avgW * 100 / info.nWHRatio) / 2) * 10000 / info.nCharHeight;
        if (cardH < 1 || lastRight - firstLeft < 1 || jLast <= jFirst) continue;
        // A card wider or higher than the int range is no card; bounding
        // both keeps the origin's products inside 64 bits.
        if (cardW > 0x7fffffff || cardH > 0x7fffffff) continue;
        const int64_t gap = (avgW * (jFirst - jLast) + (lastRight - firstLeft)) / (jLast - jFirst);
        // Steps back from the first match to the start of the text, then by the text's offset
        // within the card. A first match at place 0 with left 150, a card width of 1000 and nPosX
        // 1700 gives 150 - 170 = -20, so the card starts 20 pixels left of the image.
        const int64_t dx = firstLeft - (gap + avgW) * jFirst - cardW * info.nPosX / 10000;
        const int64_t dy = sumTop / n - cardH * info.nPosY / 10000;
        // A negative origin enlarges the image and a positive one trims it: a width of 1000
        // becomes 1020 for dx = -20 and 970 for dx = 30. In the first case the old pixels are
        // pasted at x = 20, in the second they are cropped from x = 30.
        const int64_t newW = std::max(W - 1, 0) - dx + 1;
        const int64_t newH = std::max(H - 1, 0) - dy + 1;
        if (newW < 1 || newH < 1) continue;
        if (newW > 0x7fffffff || newH > 0x7fffffff || newW * newH > kMaxReconvertPixels) continue;
        const tagRECT keep{SaturateToInt(std::max<int64_t>(dx, 0)), SaturateToInt(std::max<int64_t>(dy, 0)),
                           std::max(W - 1, 0), std::max(H - 1, 0)};
        const tagPOINT at{SaturateToInt(std::max<int64_t>(-dx, 0)), SaturateToInt(std::max<int64_t>(-dy, 0))};
        for (CRawImagePlus& image : images) {
            CRawImage crop;
            // The crop has to come first, because Init rebuilds the same image object at the new
            // size. Bit depth and light type are carried across by hand; the light type matters
            // because images are chosen by it.
            image.imgWork.Crop(&crop, keep);
            const int bits = crop.IsEmpty() ? image.imgWork.m_nBitCount : crop.m_nBitCount;
            const int light = image.imgWork.m_nLightType;
            if (!image.imgWork.Init(static_cast<int>(newW), static_cast<int>(newH), bits, 300)) continue;
            image.imgWork.m_nLightType = light;
            image.imgWork.Invert(nullptr, tagRECT{0, 0, static_cast<int>(newW), static_cast<int>(newH)});
            if (!crop.IsEmpty()) image.imgWork.Paste(&crop, at);
        }
        // The anchors and this region were already scaled to the old size, so they are scaled by
        // the ratio of new to old, where 10000 means unchanged: 1000 to 1020 gives 10200.
        const int sx = static_cast<int>(newW * 10000 / W), sy = static_cast<int>(newH * 10000 / H);
        Convert(tpl, sx, sy);
        m_regionProcess.Convert(R, sx, sy);
        tpl.bReConverted = true;
        tpl.bReConvertedEx = true;
        // Boxes measured in the image keep their size and only shift with the origin, unlike the
        // template's coordinates above.
        for (tagRECT& r : R.locateLine.locateInfo.vecLocateRect) Move(r, dx, dy);
        Move(L.rcLine, dx, dy);
        Move(L.recogInfo.rcPosition, dx, dy);
        for (OCR_RESULT& r : L.recogInfo.vecResult) Move(r.rc, dx, dy);
        for (OCR_RESULT& r : L.recogInfo.vecResultBeforeRepair) Move(r.rc, dx, dy);
        std::vector<int32_t> named;
        for (const CKeyWord& kw : L.vecKeyWord)
            for (const CLocateAnchor& la : kw.vecCLocateAnchor) named.push_back(la.nAnchorIndex);
        for (const CLocateAnchor& la : L.vecCLocateAnchor) named.push_back(la.nAnchorIndex);
        for (CAnchor& anchor : tpl.vecAnchor) {
            // Only enabled anchors named by this line or its key words are shifted. Types 1, 2 and
            // 6 hold a horizontal position and follow dx; types 3, 4 and 5 hold a vertical one and
            // follow dy.
            if (!anchor.bEnable || std::find(named.begin(), named.end(), anchor.nIndex) == named.end()) continue;
            if (anchor.anchorType == 1 || anchor.anchorType == 2 || anchor.anchorType == 6)
                anchor.anchorPos = MovedClamped(anchor.anchorPos, -dx);
            else if (anchor.anchorType == 3 || anchor.anchorType == 4 || anchor.anchorType == 5)
                anchor.anchorPos = MovedClamped(anchor.anchorPos, -dy);
        }
        Move(R.rcRegion, dx, dy);
    }
    return 0;
}

// Adds one list for each output field, in field order, so both outputs can be read in parallel
// when indexes starts empty. A field may collect characters from several units, and one that no
// unit serves gets an empty list.
int CFullImage::GetAllRecogResultPos(CIDCardTemplate tpl, std::vector<std::vector<tagRECT>>& rects,
                                     std::vector<int>& indexes) {
    rects.clear();
    for (const COutPutResult& field : tpl.vecOutPutResult) {
        indexes.push_back(field.nIndex);
        std::vector<tagRECT> list;
        for (const CRegion& region : tpl.vecRegion)
            for (const CLine& line : region.vecLine)
                for (const CRecogUnit& unit : line.vecRecogUnit)
                    if (unit.nIndex == field.nIndex)
                        for (const OCR_RESULT& r : unit.recogInfo.vecResult) list.push_back(r.rc);
        rects.push_back(list);
    }
    return 0;
}

}  // namespace libPelvarodinex
