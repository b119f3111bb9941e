// Pipelines of the crop object that no entry calls: the household register
// and a second Japanese licence-card crop on the card frame, and two small
// component tools. Their title searches sit with the licence searches.
#include <algorithm>

#include "crop/still/CloudGeneral.h"

using libIPLayout::TextLineInfo;

namespace {

// Finds card rectangles from text lines and small regions from connected blocks. The two full
// pipelines pass a variant tag to CardFrame; the rectangle searches find lines in the 1-bit image,
// join them into one box and hand that box to a title search. Both searches reset
// m_vecKeyLineRects and return 0 on each path, so their outcome shows in rects alone. The block
// tools convert to 1-bit before analysis and then filter by size and shape.
tagRECT Union(const std::vector<TextLineInfo>& lines) { return libIPLayout::CCommonTool::LinesUnion(lines); }

// 24-bit to gray, then gray to 1-bit by method 6, in place; false when no
// 1-bit image results.
bool MakeOneBit(CRawImage& image) {
    if (image.IsEmpty()) return false;
    if (image.m_nBitCount == 24) image.TrueColorToGray(nullptr, -1);
    // Depth is read again here, so a 24-bit image that has just become gray goes on to the 1-bit
    // step in the same call.
    if (image.m_nBitCount == 8) image.GrayToBinary(nullptr, 6);
    return !image.IsEmpty() && image.m_nBitCount == 1;
}

}  // namespace

int CCloudGeneral::ProcessHU_KOU_BEN(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                     int width) {
    ResetTemporary();
    return ProcessHKBFast(crops, image, type, height, width);
}

int CCloudGeneral::ProcessHKBFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height, int width) {
    return CardFrame(type, crops, image, height, width, FrameVariant::kHouseholdRegister);
}

int CCloudGeneral::GetHKBRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects) {
    (void)single;
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    tagRECT U = Union(lines);
    // Extends the search box 30 pixels upwards, stopping at the image top: a top of 100 becomes
    // 70, a top of 20 becomes 0.
    U.top = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(U.top) - 30));
    tagRECT rc{0, 0, 0, 0};
    if (GetHKBCardNameRect(lines, gray, oneBit, U, rc)) rects.push_back(rc);
    return 0;
}

int CCloudGeneral::ProcessJPDLCardFast(std::vector<CRawImage>& crops, CRawImage* image, int type, int height,
                                       int width) {
    return CardFrame(type, crops, image, height, width, FrameVariant::kJPDLCard);
}

int CCloudGeneral::GetJPDLCardRectFast(CRawImage gray, CRawImage oneBit, bool& single, std::vector<tagRECT>& rects) {
    m_vecKeyLineRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    if (!SearchLines(oneBit, lines)) return 0;
    const tagRECT U = Union(lines);
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked) != 0;
    tagRECT first{0, 0, 0, 0}, second{0, 0, 0, 0};
    // Zero in an edge counts as not set, so a rectangle that starts at column 0 or row 0 is not
    // reported.
    if (GetJPDLCardNameRect(gray, oneBit, U, first, second, single) && first.left != 0 && first.top != 0 &&
        first.right != 0 && first.bottom != 0)
        rects.push_back(first);
    return 0;
}

// Leaves the caller's image converted to 1-bit, and returns 1 only if at least one block passes.
int CCloudGeneral::AutoLayout(CRawImage& image, std::vector<tagRECT>& rects) {
    rects.clear();
    if (!MakeOneBit(image)) return 0;
    CConnectAnalyzer analyzer(&image);
    if (!analyzer.Analyse(nullptr)) return 0;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int64_t w = static_cast<int64_t>(b.right) - b.left, h = static_cast<int64_t>(b.bottom) - b.top;
        if (w < 1 || h < 10) continue;
        const int64_t area = w * h;
        // The quotients are whole numbers, so the limit is a ratio just below 4: a 39 x 10 block
        // gives 3 and stays, 40 x 10 gives 4 and goes. The size test above keeps both divisors
        // from being zero.
        if (area < 100 || area > 2000 || h / w > 3 || w / h > 3) continue;
        rects.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return rects.empty() ? 0 : 1;
}

// Types other than 5 and 6 pass without a look at the pixels. For those two, a failed cut,
// conversion or analysis counts as not valid.
bool CCloudGeneral::JudgeKeyWordIsValid(CRawImage& image, tagRECT rect, int type, bool flag) {
    int need;
    if (type == 5) need = 11;
    else if (type == 6) need = flag ? 11 : 5;
    else return true;
    CRawImage piece;
    if (!image.Crop(&piece, rect) || !MakeOneBit(piece)) return false;
    CConnectAnalyzer analyzer(&piece);
    if (!analyzer.Analyse(nullptr)) return false;
    int count = 0;
    for (int i = 0; i < analyzer.m_BlockList.m_nCount; ++i) {
        const CBlockConnect& b = analyzer.m_BlockList.m_pData[i];
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (w < 11 || w > 99 || h < 11 || h > 99) continue;
        const double wh = static_cast<double>(w) / h, hw = static_cast<double>(h) / w;
        // With both quotients below 1.5, the sides must lie strictly within a factor of 1.5: 20 x
        // 29 counts, 20 x 30 does not.
        if (wh > 0.6 && wh < 1.5 && hw > 0.6 && hw < 1.5) ++count;
    }
    return count >= need;
}
