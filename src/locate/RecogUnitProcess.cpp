/*
 * Turns one recognition unit of a line into a rectangle and its text. Process first settles the
 * rectangle, from the whole line or through Locate and ConfirmPos, then either copies the line's
 * characters or recognises the area again through RunByOrder. Both routes fill unit.recogInfo,
 * which then passes through the optional O/0 model, the result processing and the character
 * insertions, in that order. The line must already be recognised when a unit relies on its
 * characters, and the anchors must already have their positions.
 */
#include "locate/RecogUnitProcess.h"

#include <algorithm>

#include "locate/AnchorProcess.h"
#include "locate/RecogPaths.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

CRecogUnitProcess::~CRecogUnitProcess() {}

int CRecogUnitProcess::SetDLRecogAttribute(std::map<int, int>& map, int gpuId) {
    if (&map != &m_mapDLRecogAttribute) m_mapDLRecogAttribute = map;
    m_nGpuID = gpuId;
    return 0;
}

int CRecogUnitProcess::GetDistance(tagPOINT& a, tagPOINT& b) { return PointDistance(a, b); }

int CRecogUnitProcess::ConfirmPos(const CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors,
                                  tagRECT& rect) {
    const tagRECT& L = line.rcLine;
    // The value -1 marks an edge not yet found. Enabled anchors have first claim, the line's
    // characters come next for left and right, and the fall values come last.
    int32_t left = -1, right = -1, top = -1;
    int32_t fallLeft = -1, fallRight = -1, fallTop = -1;
    const CLocateRecogUnit& place = unit.locateRecogUnit;
    for (const CAnchorLocateInfo& info : place.vecAnchorLocateInfo) {
        if (left != -1 && right != -1 && top != -1) break;
        if (info.nAnchorIndex < 0 || static_cast<size_t>(info.nAnchorIndex) >= anchors.size()) continue;
        const CAnchor& a = anchors[static_cast<size_t>(info.nAnchorIndex)];
        // A disabled anchor counts only when its type is 0; its distance is then taken as the
        // position itself and kept as a fallback.
        if (!a.bEnable && a.anchorType != 0) continue;
        const int32_t v = AddClamped(a.anchorPos, info.nDisToAnchor);
        if (info.anchorType == 1 && left == -1) {
            if (a.bEnable)
                left = v;
            else
                fallLeft = info.nDisToAnchor;
        } else if (info.anchorType == 2 && right == -1) {
            if (a.bEnable) {
                // A right edge that is not beyond the left edge found so far is ignored, so a
                // later anchor can still supply one.
                if (v > left) right = v;
            } else {
                fallRight = info.nDisToAnchor;
            }
        } else if (info.anchorType == 3 && top == -1) {
            if (a.bEnable) {
                if (v < L.bottom) top = v;
            } else {
                fallTop = info.nDisToAnchor;
            }
        }
    }
    if (left == -1 || right == -1) {
        const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
        const int N = static_cast<int>(chars.size());
        if (N == 0) {
            if (left == -1 && place.bStart && place.nStartIndexInChar == 0)
                left = line.recogInfo.locateInfo.rcPosition.left;
            if (right == -1 && place.bEnd && place.nEndIndexInChar == 0) right = L.right;
        } else {
            // An index counts from the start of the text or from its end: with 10 characters,
            // index 2 from the end becomes 7. An index of -1 stays -1 and fails the range tests
            // below.
            int s = place.nStartIndexInChar;
            if (!place.bStart && s != -1) s = N - s - 1;
            int e = place.nEndIndexInChar;
            if (place.bEnd && e != -1) e = N - e - 1;
            if (left == -1 && s >= 0 && s < N) left = s == 0 ? L.left : chars[static_cast<size_t>(s)].rc.left;
            const bool fromChars = !(place.bEnd && place.nEndIndexInChar == -1);
            // The edge falls halfway to the next character: a right side of 100 and a next left
            // side of 110 give 105. The last character extends to the line's edge, and the sum is
            // 64-bit so that it cannot overflow.
            if (right == -1 && fromChars && e >= 0 && e < N)
                right = e == N - 1 ? L.right
                                   : static_cast<int32_t>((static_cast<int64_t>(chars[static_cast<size_t>(e)].rc.right) +
                                                           chars[static_cast<size_t>(e) + 1].rc.left) /
                                                          2);
        }
    }
    if (left == -1) left = fallLeft;
    if (right == -1) right = fallRight;
    if (top == -1) top = fallTop;
    // A right edge that is still missing becomes the line's own. The clamp below does the same for
    // a missing left edge when the line's left is not negative.
    if (right < 1) right = L.right;
    if (top == -1) top = L.top;
    left = std::max(left, L.left);
    right = std::min(right, L.right);
    top = std::max(top, L.top);
    rect = tagRECT{left, top, right, L.bottom};
    return right >= left && left != -1 && right != -1 && top <= L.bottom ? 0 : 1;
}

int CRecogUnitProcess::Locate(const CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors) {
    tagRECT rect{0, 0, 0, 0};
    if (ConfirmPos(line, unit, anchors, rect) != 0) return 1;
    unit.rcUnit = rect;
    if (!unit.bRecog) {
        const std::vector<OCR_RESULT>& chars = line.recogInfo.vecResult;
        const std::vector<tagRECT>& boxes = line.recogInfo.locateInfo.vecLocateRect;
        for (size_t i = 0; i < chars.size(); ++i) {
            // Both sides must lie inside the unit, so a character cut by its edge is left out.
            if (chars[i].rc.left < rect.left || chars[i].rc.right > rect.right) continue;
            unit.recogInfo.vecResult.push_back(chars[i]);
            // One box is added per character, so a character without a located box contributes its
            // own rectangle.
            unit.recogInfo.locateInfo.vecLocateRect.push_back(i < boxes.size() ? boxes[i] : chars[i].rc);
        }
    }
    return 0;
}

// A return of 0 does not promise that text was read: a failed deep-learning path, or a unit with
// no order set, also goes on to the final steps.
int CRecogUnitProcess::Process(CLine& line, CRecogUnit& unit, std::vector<CAnchor>& anchors, int oand0Field,
                               CStdStr<wchar_t>& oand0Index) {
    CStaticTime scope(std::string("CRecogUnitProcess::Process"));
    if (!unit.bLocate)
        unit.rcUnit = line.rcLine;
    else if (Locate(line, unit, anchors) != 0)
        return 1;
    unit.vecLinePoints = line.vecLinePoints;
    if (!unit.bRecog) {
        // A located unit already received its characters in Locate; one that spans the whole line
        // takes the complete record.
        if (!unit.bLocate) unit.recogInfo = line.recogInfo;
    } else {
        const tagRECT& r = unit.rcUnit;
        // ConfirmPos has already refused reversed edges for a located unit, so testing for
        // equality is enough there.
        if (r.left == r.right || r.top == r.bottom) return 2;
        auto deepLearning = [&]() {
            const int e = RunDeepLearning(*this, m_recog, unit.vecRegionRecogInfo, unit.rcUnit, unit.vecLinePoints,
                                          m_nGpuID, m_mapDLRecogAttribute, m_nDLMode);
            if (e < 0) return false;
            TakeDeepLearningResult(unit.vecRegionRecogInfo[static_cast<size_t>(e)], unit.recogInfo);
            return true;
        };
        auto classic = [&]() {
            unit.recogInfo.locateInfo.rcPosition = unit.rcUnit;
            m_locateChar.SetFullImage(m_vecImage);
            if (m_locateChar.LocateChar(unit.recogInfo, false, false) != 0) return false;
            // Location alone decides success here, so a poor reading does not hand over to the
            // deep-learning path.
            m_recog.RecogAllChar(unit.recogInfo, true);
            return true;
        };
        if (RunByOrder(unit.nRegionRecogOrder, unit.recogInfo.nProcessOrder, unit.recogInfo.nKernelType,
                       deepLearning, classic) == OrderOutcome::ClassicFailed)
            return 3;
    }
    if (unit.nIndex == oand0Field) {
        // UTF-8 spends at least one byte on each wide character, so the byte length plus a
        // terminator is enough room.
        std::vector<wchar_t> wide(lpDir.size() + 1, 0);
        CCommanfuncIDCard::UTF8CharToWChar(wide.data(), lpDir.c_str(), static_cast<int>(wide.size()));
        CStdStr<wchar_t> dir(wide.data());
        m_oand0.Predict(oand0Index, unit.recogInfo, dir);
    }
    // Insertions come last, so the characters they add take no part in the O/0 decision or the
    // result processing.
    m_recog.ProcessRecogResult(unit.recogInfo);
    for (CInsertChar& insert : unit.vecInsertChar) insert.InSertCharEx(unit.recogInfo);
    return 0;
}

int CRecogUnitProcess::Convert(CRecogUnit& unit, int w, int h) {
    // A unit that is neither located nor recognised takes everything from the line and has no
    // geometry of its own to scale.
    if (unit.bLocate || unit.bRecog) {
        for (CAnchorLocateInfo& info : unit.locateRecogUnit.vecAnchorLocateInfo) info.Convert(w, h);
        m_locateChar.Convert(unit.recogInfo, w, h);
    }
    for (CInsertChar& insert : unit.vecInsertChar) insert.Convert(w, h);
    return 1;
}

}  // namespace libPelvarodinex
