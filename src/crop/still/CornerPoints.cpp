// Four corners of a business card or an HCP document in the caller's
// image: the whole image when it already is the document or shows too
// little text with too few side lines, else the side lines chosen around
// the text box.
#include <algorithm>

#include "cardfind/DetectDirectNew.h"
#include "crop/ConfirmIDCardCorners.h"
#include "crop/still/CloudGeneral.h"

namespace {

// Corner order is top left, top right, bottom left, bottom right: row by row, not around the
// outline.
void HandOut(const FOUR_POINTS& c, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2, int& x3, int& y3) {
    x0 = c.points[0].x, y0 = c.points[0].y;
    x1 = c.points[1].x, y1 = c.points[1].y;
    x2 = c.points[2].x, y2 = c.points[2].y;
    x3 = c.points[3].x, y3 = c.points[3].y;
}

}  // namespace

// On failure the corners come back as zeros, portrait false and angle 0, with a negative code; on
// success the code is type itself. The target is 535 high and 850 wide, height first.
int CCloudGeneral::BCProcess(CRawImage& image, int type, bool& portrait, float& angle, int& x0, int& y0, int& x1,
                             int& y1, int& x2, int& y2, int& x3, int& y3) {
    portrait = false;
    angle = 0.0f;
    // Zeroed: a failed search never fills it.
    FOUR_POINTS corners{};
    const int r = PointProcessBusinessCard(corners, image, type, portrait, angle, 535, 850);
    HandOut(corners, x0, y0, x1, y1, x2, y2, x3, y3);
    return r;
}

int CCloudGeneral::HCPProcess(CRawImage& image, int type, int& x0, int& y0, int& x1, int& y1, int& x2, int& y2,
                              int& x3, int& y3) {
    FOUR_POINTS corners{};
    const int r = PointProcessGeneral(corners, image, type, 535, 850);
    HandOut(corners, x0, y0, x1, y1, x2, y2, x3, y3);
    return r;
}

int CCloudGeneral::PointProcessBusinessCard(FOUR_POINTS& corners, CRawImage& image, int type, bool& portrait,
                                            float& angle, int dstHeight, int dstWidth) {
    return PointSearch(true, corners, image, type, portrait, angle, dstHeight, dstWidth);
}

// The orientation and angle stay at their local defaults, since PointSearch measures them only for
// business cards.
int CCloudGeneral::PointProcessGeneral(FOUR_POINTS& corners, CRawImage& image, int type, int dstHeight,
                                       int dstWidth) {
    bool portrait = false;
    float angle = 0.0f;
    return PointSearch(false, corners, image, type, portrait, angle, dstHeight, dstWidth);
}

// Scales the picture, makes gray and binary forms, turns them upright, then picks the corners
// there and maps them back to the caller's picture. The answer starts as the whole picture and is
// replaced only when there is enough text and side lines give a quadrilateral. Returns type, or -1
// for a side under 100 pixels, -2 when scaling fails and -5 when side lines exist but no document
// can be settled on.
int CCloudGeneral::PointSearch(bool businessCard, FOUR_POINTS& corners, CRawImage& image, int type, bool& portrait,
                               float& angle, int dstHeight, int dstWidth) {
    if (image.m_nWidth < 100 || image.m_nHeight < 100) return -1;
    m_bWarped = false;
    m_imgWork = image;
    m_nDirect = 0;
    // Needed before PreProcess, which derives the target ratio from these two.
    m_nDstHeight = dstHeight;
    m_nDstWidth = dstWidth;
    bool resized = false;
    float s = 1.0f;  // local: m_fScale is not this search's
    if (PreProcess(resized, s) < 0) return -2;

    CRawImage gray, bin;
    if (businessCard) GetGrayBinImgBC(gray, bin);
    else GetGrayBinImg(gray, bin);

    CDetectDirectNew direct;
    m_nDirect = direct.CheckDirectNew(gray, bin, !CheckRaito());
    std::vector<tagRECT> upright, turned;
    // The text boxes come from the detector that has just judged the direction, so this call
    // follows CheckDirectNew.
    direct.GetRecogUpDownRectEx(upright, turned);
    if (m_nDirect != 0) {
        const unsigned long code = static_cast<unsigned long>(m_nDirect);
        gray.RotateEx(nullptr, code, 0.0, 0, 1, 0);
        bin.RotateEx(nullptr, code, 0.0, 0, 1, 0);
    }
    // From here the upright gray picture serves as both work and source. CheckRaito thus measures
    // the upright proportion, and the stored size is the one PointGetDirectPoints needs to undo
    // the turn.
    m_imgWork = gray;
    m_imgSrc = m_imgWork;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    const int W = gray.m_nWidth, H = gray.m_nHeight;
    FOUR_POINTS answer{};
    answer.points[0] = tagPOINT{0, 0};
    answer.points[1] = tagPOINT{W - 1, 0};
    answer.points[2] = tagPOINT{0, H - 1};
    answer.points[3] = tagPOINT{W - 1, H - 1};

    tagRECT box{0, 0, 0, 0};
    std::vector<tagRECT> texts;
    GetProximateRect(box, texts, upright, turned);
    // Type -1 selects the proportion-only test: a picture within 0.1 of 850 / 535 is taken whole,
    // with no line search.
    if (!CheckIsCropedRect(box, texts, -1)) {
        const int64_t bw = static_cast<int64_t>(box.right) - box.left, bh = static_cast<int64_t>(box.bottom) - box.top;
        // Text is weak with under five boxes, an empty box or a strip over four times as wide as
        // high: 900 x 200 is weak, 800 x 200 is not.
        const bool weak = texts.size() < 5 || bw > 4 * bh || bw == 0 || bh == 0;
        std::vector<LIINE_INFO> V, Hl;
        if (DetectSideLine(gray, V, Hl, 0.5f)) {
            if (weak) {
                // Little text but two lines each way suggests a framed object that cannot be
                // confirmed, so it is refused. With fewer lines the whole picture stands.
                if (V.size() >= 2 && Hl.size() >= 2) return -5;
            } else {
                std::vector<FOUR_POINTS> quads;
                if (SelectLineProcess(box, texts, V, Hl, quads) != 1 || quads.empty()) return -5;
                answer = quads[0];
                // Replaces gray by the cropped piece. That is harmless here because the corners
                // and W and H are already fixed and gray is not read again.
                if (businessCard) PointGetBCAngleVV(gray, bin, answer, portrait, angle);
            }
        }
    }
    PointGetDirectPoints(corners, s, answer);
    return type;
}

bool CCloudGeneral::IsBlackImage(CRawImage& gray) { return CConfirmIDCardCorners().IsBlackImageEx(gray); }

// Takes 24-bit and 8-bit pictures only; with other depths no binary is made, unlike
// GetGrayBinImgDV, which also accepts 1-bit.
void CCloudGeneral::GetGrayBinImgBC(CRawImage& gray, CRawImage& binary) {
    if (m_imgWork.IsEmpty()) return;
    if (m_imgWork.m_nBitCount == 24) m_imgWork.TrueColorToGray(&gray, -1);
    else if (m_imgWork.m_nBitCount == 8) gray = m_imgWork;
    if (gray.IsEmpty() || gray.m_nBitCount != 8) return;
    IsBlackImage(gray);
    gray.GrayToBinary(&binary, 6);
}

void CCloudGeneral::PointGetBCAngleVV(CRawImage& gray, CRawImage& binary, FOUR_POINTS& corners, bool& portrait,
                                      float& angle) {
    if (gray.IsEmpty() || binary.IsEmpty()) return;
    portrait = false;
    angle = 0.0f;
    const tagPOINT* p = corners.points;
    // The bounding box relies on the row-by-row corner order: 0 and 2 are the left side, 0 and 1
    // the top.
    const int left = std::min(p[0].x, p[2].x), right = std::max(p[1].x, p[3].x);
    const int top = std::min(p[0].y, p[1].y), bottom = std::max(p[2].y, p[3].y);
    if (bottom >= gray.m_nHeight || top >= gray.m_nHeight || left >= gray.m_nWidth || right >= gray.m_nWidth) return;
    CRawImage piece;
    if (!gray.Crop(&piece, tagRECT{left, top, right, bottom})) return;
    gray = piece;
    // Judged in the upright working picture: a piece 500 wide and 800 high is portrait.
    portrait = static_cast<int64_t>(right) - left < static_cast<int64_t>(bottom) - top;
    GetAngle(gray, binary);
    // The angle is picked up from m_fAngle, so this read has to follow GetAngle.
    angle = m_fAngle;
}
