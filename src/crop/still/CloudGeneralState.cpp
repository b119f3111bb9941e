// Construction, the per-call reset and the choice of one front and one
// back crop.
#include "cardfind/ExclusiveCard.h"
#include "crop/still/CloudGeneral.h"

// m_nDstWidth, m_nDstHeight, m_fAngle, m_nBottomLineMinY, m_bBigAngle,
// m_bMRZTop and m_bDeskewed are set by ResetTemporary or the entry before
// use; they start at zero here so that a copy is never of garbage.
CCloudGeneral::CCloudGeneral()
    : m_nWorkWidth(0),
      m_nWorkHeight(0),
      m_nDstWidth(0),
      m_nDstHeight(0),
      m_fDstRatio(0.0f),
      m_bDstRatio(false),
      m_nDirect(0),
      m_fAngle(0.0f),
      m_bPageUpsideDown(false),
      m_bWarped(false),
      m_fScale(1.0f),
      m_nBottomLineMinY(0),
      m_bBigAngle(false),
      m_bMRZTop(false),
      m_bDeskewed(false),
      m_fCharHeight(10.0f),
      m_fCharWidth(7.0f) {}

CCloudGeneral::~CCloudGeneral() {
    m_imgWork.Unload();
    m_imgSrc.Unload();
    m_vecKeyLineRects.clear();
    m_vecCropPos.clear();
}

void CCloudGeneral::ResetTemporary() {
    m_imgWork.Unload();
    m_imgSrc.Unload();
    m_vecKeyLineRects.clear();
    m_nWorkWidth = m_nWorkHeight = 0;
    m_nDstWidth = m_nDstHeight = 0;
    m_fDstRatio = 0.0f;
    m_bDstRatio = false;
    m_nDirect = 0;
    m_fAngle = 0.0f;
    m_bPageUpsideDown = false;
    m_bWarped = false;
    m_nBottomLineMinY = 0;
    m_bBigAngle = false;
    m_bMRZTop = false;
    m_fScale = 1.0f;
    m_fCharHeight = 10.0f;
    // m_bDeskewed, m_fCharWidth and m_vecCropPos stay as they are.
}

int CCloudGeneral::IDCardExcluDst(std::vector<CRawImage>& crops, int side) {
    if (crops.empty()) return -6;
    const CRawImage* front = nullptr;
    const CRawImage* back = nullptr;
    for (const CRawImage& crop : crops) {
        if (crop.IsEmpty()) continue;
        ExclusiveCard check(nullptr);
        if (side != 3 && !front) {
            if (check.process(crop, 4) == 1) {
                front = &crop;
                continue;
            }
        }
        if (side == 2) continue;
        if (!back && check.process(crop, 5) == 1) back = &crop;
    }
    std::vector<CRawImage> kept;
    if (front) kept.push_back(*front);
    if (back) kept.push_back(*back);
    crops.swap(kept);
    return crops.empty() ? -6 : 0;
}
