/*
 * Answers with a direction code reached in two stages. The shapes of the text lines vote for
 * horizontal or vertical, and the vote is passed on as type 2 or 3. A CIPRotateImage then weighs
 * the gray image against a rotated copy of it and tells whether the card is upside down. The codes
 * are 0 and 2 for a horizontal card, upright and upside down, and 1 and 3 for a vertical one.
 * CheckDirectNew also keeps the recognition rectangles, which GetRecogUpDownRectEx hands out
 * afterwards.
 */
#include "cardfind/DetectDirectNew.h"

#include <stdint.h>

#include "cardfind/AutoLayout.h"
#include "cardfind/RotateImage.h"

namespace {
bool Usable(const CRawImage& gray, const CRawImage& bin) {
    return bin.HasPixels() && bin.Is1Bit() && gray.HasPixels() && gray.IsGray();
}
}  // namespace

void CDetectDirectNew::Layout(CRawImage& bin, libIPLayout::CAutoLayout& layout) {
    const int w = bin.m_nWidth - 1, h = bin.m_nHeight - 1;
    // An image under 3 pixels in either direction is not analysed; the layout then has no lines
    // from here to vote with.
    if (w > 1 && h > 1) {
        layout.SetLayoutAtttib(true, true);
        layout.Analyze(bin, tagRECT{1, 1, w, h}, 300);
    }
}

int CDetectDirectNew::CheckDirectNew(CRawImage gray, CRawImage bin, bool bComponentsOnly) {
    // Cleared before the checks, so an early return leaves no rectangles of a previous card. The 0
    // returned there is also the code of an upright horizontal card.
    m_vecUpRects.clear();
    m_vecDownRects.clear();
    if (!Usable(gray, bin)) return 0;
    if (bin.m_nWidth < 50 || bin.m_nHeight < 50 || gray.m_nWidth < 50 || gray.m_nHeight < 50) return 0;
    libIPLayout::CAutoLayout layout;
    Layout(bin, layout);
    const int vertical = JudgetCardHorOrVer(layout);
    return JudgetCardUpOrDown(gray, bin, vertical, bComponentsOnly);
}

int CDetectDirectNew::CheckDirect2017(CRawImage gray, CRawImage bin, bool bChevron, int sub) {
    if (!Usable(gray, bin)) return 0;
    libIPLayout::CAutoLayout layout;
    Layout(bin, layout);
    const int vertical = JudgetCardHorOrVer(layout);
    return JudgeDirect2017(gray, bin, vertical ? 3 : 2, bChevron, sub);
}

int CDetectDirectNew::CheckIsHorNew(CRawImage bin) {
    if (!bin.Is1Bit()) return 0;
    libIPLayout::CAutoLayout layout;
    if (bin.HasPixels()) Layout(bin, layout);
    return JudgetCardHorOrVer(layout);
}

int CDetectDirectNew::JudgetCardHorOrVer(libIPLayout::CAutoLayout& layout) {
    int horizontal = 0, vertical = 0;
    for (const libIPLayout::TextLineInfo& line : layout.m_vecTextLines) {
        // Lines of fewer than 4 blocks have no vote. The others weigh by elongation: 200 x 30
        // gives horizontal 2 points (200 >= 150), 100 x 30 gives it 1 (100 >= 90), and 60 x 30
        // gives nothing.
        if (line.m_vecBlocks.size() < 4) continue;
        const int64_t w = static_cast<int64_t>(line.m_rcLine.right) - line.m_rcLine.left;
        const int64_t h = static_cast<int64_t>(line.m_rcLine.bottom) - line.m_rcLine.top;
        if (w >= 5 * h)
            horizontal += 2;
        else if (w >= 3 * h)
            horizontal += 1;
        else if (h >= 5 * w)
            vertical += 2;
        else if (h >= 3 * w)
            vertical += 1;
    }
    // A tie, or no vote at all, counts as horizontal.
    return vertical > horizontal ? 1 : 0;
}

int CDetectDirectNew::JudgetCardUpOrDown(CRawImage& gray, CRawImage& bin, int vertical, bool flag) {
    if (gray.IsEmpty() || bin.IsEmpty()) return -1;
    // A value other than 0 or 1 is handed back unchanged, without any recognition.
    if (vertical != 0 && vertical != 1) return vertical;
    return JudgeDirect(gray, bin, vertical ? 3 : 2, flag);
}

int CDetectDirectNew::JudgeDirect(CRawImage& gray, CRawImage& bin, int type, bool bComponentsOnly) {
    if (gray.IsEmpty() || bin.IsEmpty()) return 0;
    // Type 3 turns both images in place through the references, so a direct caller finds its own
    // images turned. This must come before grayRot is made, as that copy has to match the turned
    // image.
    if (type == 3) {
        gray.Rotate(nullptr, 1, 0.0);
        bin.Rotate(nullptr, 1, 0.0);
    }
    CRawImage grayRot;
    gray.Rotate(&grayRot, 2, 0.0);
    CIPRotateImage rotate;
    rotate.m_bComponentsOnly = bComponentsOnly;
    const bool upsideDown = rotate.Auto180Judge(gray, gray, grayRot, bin);
    // Read from the same object after the judgement, whichever way it went.
    rotate.GetRecogUpDownRect(m_vecUpRects, m_vecDownRects);
    if (upsideDown) return type == 3 ? 3 : 2;
    return (type == 1 || type == 3) ? 1 : 0;
}

int CDetectDirectNew::JudgeDirect2017(CRawImage gray, CRawImage bin, int type, bool bChevron, int sub) {
    if (gray.IsEmpty() || bin.IsEmpty()) return 0;
    if (type == 3) {
        gray.Rotate(nullptr, 1, 0.0);
        bin.Rotate(nullptr, 1, 0.0);
    }
    CRawImage grayRot;
    gray.Rotate(&grayRot, 2, 0.0);
    CIPRotateImage rotate;
    rotate.m_bChevronVote = bChevron;
    const bool upsideDown = rotate.Auto180Judge2017(gray, gray, grayRot, bin, sub);
    if (upsideDown) return type == 3 ? 3 : 2;
    return (type == 1 || type == 3) ? 1 : 0;
}

void CDetectDirectNew::GetRecogUpDownRectEx(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const {
    up = m_vecUpRects;
    down = m_vecDownRects;
}
