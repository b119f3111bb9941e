/*
 * Takes the template lines of a region through recognition and sets anchors from the result.
 * ProcessAllLine runs over the lines from the last and then from the first, calling Process, which
 * offers a deep learning path and a classic path to RunByOrder. Both paths work on the line's
 * recogInfo and write to the same anchor list through ConfirmLineAnchor or the keyword process.
 * When a line fails, WalkAndDrop can pass rectangles along between lines and remove one, so
 * indexes and counts may change during a run.
 */
#include "locate/LineProcess.h"

#include <algorithm>

#include "locate/RecogPaths.h"
#include "template/TemplateValues.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

CLineProcess::~CLineProcess() {}

// The member map itself may be passed in; then only m_nGpuID changes.
int CLineProcess::SetDLRecogAttribute(std::map<int, int>& map, int gpuId) {
    if (&map != &m_mapDLRecogAttribute) m_mapDLRecogAttribute = map;
    m_nGpuID = gpuId;
    return 0;
}

int CLineProcess::GetDistance(tagPOINT& a, tagPOINT& b) { return PointDistance(a, b); }

// Measures from the located rectangle at this index, not from rcLine. Anchors already enabled are
// passed over, so an earlier find is kept, unlike in CKeyWordProcess::ActiveLineAnchor.
int CLineProcess::ConfirmLineAnchor(CRegion& region, int line, std::vector<CAnchor>& anchors) {
    if (line < 0 || static_cast<size_t>(line) >= region.vecLine.size()) return 1;
    const std::vector<tagRECT>& rects = region.locateLine.locateInfo.vecLocateRect;
    // The located list can be shorter than the line list.
    if (static_cast<size_t>(line) >= rects.size()) return 0;
    const tagRECT rect = rects[static_cast<size_t>(line)];
    int32_t value = 0;
    for (const CLocateAnchor& la : region.vecLine[static_cast<size_t>(line)].vecCLocateAnchor) {
        RectAnchorValue(rect, la.anchorType, value);
        CAnchor* a = NamedAnchor(anchors, la.nAnchorIndex);
        if (!a || a->bEnable) continue;
        const int32_t v = AddClamped(value, la.nDisToAnchor);
        // With limits 50 and 200, an edge at 190 and a distance of 20 give 210, so the anchor is
        // not enabled.
        if ((a->nMaxPos >= 0 && v > a->nMaxPos) || (a->nMinPos >= 0 && v < a->nMinPos)) continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = la.anchorType;
    }
    return 0;
}

bool CLineProcess::DeepLearningPath(CRegion& region, int line, std::vector<CAnchor>& anchors) {
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    const int e = RunDeepLearning(*this, m_recog, L.vecRegionRecogInfo, L.rcLine, L.vecLinePoints, m_nGpuID,
                                  m_mapDLRecogAttribute, m_nDLMode);
    // e is the index of the entry whose result is taken over. A negative one ends the path before
    // any anchor is set here.
    if (e < 0) return false;
    TakeDeepLearningResult(L.vecRegionRecogInfo[static_cast<size_t>(e)], L.recogInfo);
    // Rebuilt from the results, so that rectangle and character share the same index.
    L.recogInfo.locateInfo.vecLocateRect.clear();
    for (const OCR_RESULT& r : L.recogInfo.vecResult) L.recogInfo.locateInfo.vecLocateRect.push_back(r.rc);
    ConfirmLineAnchor(region, line, anchors);
    return true;
}

bool CLineProcess::ClassicPath(CRegion& region, int line, std::vector<CAnchor>& anchors) {
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    m_locateChar.SetFullImage(m_vecImage);
    // When the anchors of all the line's keywords are enabled already, location and recognition
    // are skipped, and bRecognised is not set. An anchor missing from the list counts as not
    // located, while a keyword without anchors does not stand in the way.
    if (L.nCheckKeyWord == 1 && !L.vecKeyWord.empty()) {
        bool allLocated = true;
        for (const CKeyWord& kw : L.vecKeyWord)
            for (const CLocateAnchor& la : kw.vecCLocateAnchor) {
                const CAnchor* a = NamedAnchor(anchors, la.nAnchorIndex);
                if (!a || !a->bEnable) allLocated = false;
            }
        if (allLocated) {
            ConfirmLineAnchor(region, line, anchors);
            return true;
        }
    }
    if (m_locateChar.LocateChar(L.recogInfo, false, false) != 0) return false;
    m_recog.RecogAllChar(L.recogInfo, true);
    L.bRecognised = true;
    // In a region of type 2 the characters may fit another line better, so ActiveAnchor makes the
    // choice. Otherwise the line's edges go first: ConfirmLineAnchor skips enabled anchors, so if
    // it ran last it would have no effect on those the keywords had enabled.
    if (region.nRegionType == 2) {
        m_keyWordProcess.ActiveAnchor(region, line, anchors);
    } else {
        ConfirmLineAnchor(region, line, anchors);
        m_keyWordProcess.ConfirmKeyWordInfo(region.vecLine[static_cast<size_t>(line)], anchors);
    }
    return true;
}

int CLineProcess::Process(CRegion& region, int line, std::vector<CAnchor>& anchors) {
    CStaticTime scope(std::string("CLineProcess::Process"));
    if (line < 0 || static_cast<size_t>(line) >= region.vecLine.size()) return 1;
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    // The region's light types replace those of the line, but fill a vecRegionRecogInfo entry only
    // where it has none.
    L.recogInfo.locateInfo.vecImageLightType = region.vecImageLightType;
    for (CRegionRecogInfo& R : L.vecRegionRecogInfo)
        if (R.vecImageLightType.empty()) R.vecImageLightType = region.vecImageLightType;
    // A line that needs no recognition still sets its anchors, and succeeds even with an empty
    // rcLine.
    if (!L.bNeedRecog) {
        ConfirmLineAnchor(region, line, anchors);
        return 0;
    }
    L.recogInfo.locateInfo.rcPosition = L.rcLine;
    if (L.rcLine.left == L.rcLine.right || L.rcLine.top == L.rcLine.bottom) return 2;
    const OrderOutcome outcome =
        RunByOrder(L.nRegionRecogOrder, L.recogInfo.nProcessOrder, L.recogInfo.nKernelType,
                   [&]() { return DeepLearningPath(region, line, anchors); },
                   [&]() { return ClassicPath(region, line, anchors); });
    if (outcome == OrderOutcome::NoOrder) return 1;
    if (outcome == OrderOutcome::ClassicFailed) return 3;
    return 0;
}

bool CLineProcess::WalkAndDrop(CRegion& region, int failed, int step) {
    std::vector<CLine>& lines = region.vecLine;
    std::vector<tagRECT>& rects = region.locateLine.locateInfo.vecLocateRect;
    const int n = static_cast<int>(lines.size());
    int m = failed;
    // Stops at the end of either list.
    while (m >= 0 && m < n) {
        if (!lines[static_cast<size_t>(m)].bExist) {
            lines.erase(lines.begin() + m);
            if (static_cast<size_t>(failed) < rects.size()) rects.erase(rects.begin() + failed);
            return true;
        }
        const int next = m + step;
        if (next < 0 || next >= n || static_cast<size_t>(next) >= rects.size()) return false;
        lines[static_cast<size_t>(m)].rcLine = rects[static_cast<size_t>(next)];
        m = next;
    }
    return false;
}

int CLineProcess::ProcessAllLine(CRegion& region, std::vector<CAnchor>& anchors) {
    CStaticTime scope(std::string("CLineProcess::ProcessAllLine"));
    // Lines are dropped only while there are more than this minimum. At the minimum, a failed line
    // just gets its anchors from its located rectangle.
    const int minCount = region.locateLine.locateInfo.nMinElementNum;
    int n = static_cast<int>(region.vecLine.size());
    int s = n;
    for (int i = n - 1; i >= 0; --i) {
        if (i >= n) continue;
        const CLine& L = region.vecLine[static_cast<size_t>(i)];
        // Going backwards, indexes are certain only down to the first line that starts an offset
        // or may be absent. That line is left to the forward pass, which runs up to and including
        // s.
        if (L.bStartOffset || !L.bExist) {
            s = i;
            break;
        }
        if (Process(region, i, anchors) == 0) continue;
        if (minCount < n) {
            // The dropped line lies before i, so the failed line moves down to i - 1 and the next
            // turn tries it again with its new rectangle.
            if (WalkAndDrop(region, i, -1)) n = static_cast<int>(region.vecLine.size());
        } else {
            ConfirmLineAnchor(region, i, anchors);
        }
    }
    // If the backward pass met no stopping line, s is still the full count and this pass is
    // bounded by the list or by bEndOffset.
    for (int k = 0; k <= std::min(s, n - 1) && !region.vecLine[static_cast<size_t>(k)].bEndOffset;) {
        if (Process(region, k, anchors) != 0) {
            if (minCount < n) {
                if (WalkAndDrop(region, k, 1)) {
                    n = static_cast<int>(region.vecLine.size());
                    // k stays: it now holds the same line with a new rectangle, or the following
                    // line if k itself was dropped.
                    continue;
                }
            } else {
                ConfirmLineAnchor(region, k, anchors);
            }
        }
        ++k;
    }
    return 0;
}

// Locates the characters without recognising them, and sets no anchors.
int CLineProcess::ProcessCharOnly(CRegion& region, int line) {
    if (line < 0 || static_cast<size_t>(line) >= region.vecLine.size()) return 1;
    CLine& L = region.vecLine[static_cast<size_t>(line)];
    if (!L.bNeedRecog) return 0;
    L.recogInfo.locateInfo.rcPosition = L.rcLine;
    m_locateChar.SetFullImage(m_vecImage);
    return m_locateChar.LocateChar(L.recogInfo, false, true) == 0 ? 0 : 1;
}

int CLineProcess::Convert(CLine& line, int w, int h) {
    tagRECT& r = line.rcLine;
    // An empty or reversed rectangle is left unscaled.
    if (r.left < r.right && r.top < r.bottom) {
        r.left = ScaleByFactor(r.left, w);
        r.right = ScaleByFactor(r.right, w);
        r.top = ScaleByFactor(r.top, h);
        r.bottom = ScaleByFactor(r.bottom, h);
    }
    m_locateChar.Convert(line.recogInfo, w, h);
    for (CRecogUnit& unit : line.vecRecogUnit) m_recogUnitProcess.Convert(unit, w, h);
    for (CKeyWord& kw : line.vecKeyWord) m_keyWordProcess.Convert(kw, w, h);
    for (CLocateAnchor& la : line.vecCLocateAnchor) m_locateAnchorProcess.Convert(la, w, h);
    return 1;
}

}  // namespace libPelvarodinex
