// The MRZ lines read during classification, checked and copied into the
// chosen template so that its recognition does not read them again.
#include <vector>

#include "engine/Process.h"
#include "locate/KeyWordProcess.h"
#include "locate/LineProcess.h"
#include "locate/Recog.h"
#include "postproc/MRZ.h"

namespace libPelvarodinex {

namespace {

// Positions of a field inside one template: region, line within the region, unit within the line.
struct Layer {
    int region = 0;
    int line = 0;
    int unit = 0;
};

// A field's unit in its template; false when no unit has the field's index.
bool FindLayer(CIDCardTemplate& t, const COutPutResult& field, Layer& out) {
    // Searched into a local, so `out` changes only when the field was found.
    Layer found;
    if (t.GetLayerIndex(field.nIndex, found.region, found.line, found.unit) != 1) return false;
    out = found;
    return true;
}

// The namesake of an S field in T and both layers; false to skip it.
bool MatchField(CIDCardTemplate& s, CIDCardTemplate& t, const COutPutResult& field, int& tField, Layer& sLayer,
                Layer& tLayer) {
    // Fields are paired by name, because an index is good only inside its own template.
    CStdStringW name = field.cellName;
    tField = t.GetOutputResultIndex(name);
    if (tField < 0) return false;
    return FindLayer(s, field, sLayer) && FindLayer(t, t.vecOutPutResult[static_cast<size_t>(tField)], tLayer);
}

// The reference points into the template's vectors and holds only while those are not resized.
CLine& LineOf(CIDCardTemplate& t, const Layer& l) {
    return t.vecRegion[static_cast<size_t>(l.region)].vecLine[static_cast<size_t>(l.line)];
}

CRecogUnit& UnitOf(CIDCardTemplate& t, const Layer& l) {
    return LineOf(t, l).vecRecogUnit[static_cast<size_t>(l.unit)];
}

}  // namespace

// Two passes over the classifier's template S: the first checks its lines, the second copies them
// into the chosen template T. A 0 from the first pass leaves T untouched, and a nonzero skipCheck
// goes straight to copying.
int CProcess::IntegrateMRZ(int skipCheck) {
    CIDCardTemplate& s = m_ClassifyTemplate;
    CIDCardTemplate& t = m_CurTemplate;
    const int mainID = m_nLastMainID;
    const bool td1 = mainID == 2009;
    CStdStringW target = L"MRZ2";
    // The target is the line whose check digits decide: the first line for kind 26 and for kind 15
    // with sub ID 2, the second for the others.
    if ((mainID == 15 && m_nLastSubID == 2) || mainID == 26) target = L"MRZ1";
    CRecog recog;
    CMRZ mrz;

    if (skipCheck == 0) {
        std::vector<OCR_RESULT> running;
        for (const COutPutResult& field : s.vecOutPutResult) {
            if (td1 ? field.cellName == L"MRZ3" : field.cellName != target) continue;
            int tField = -1;
            Layer sl, tl;
            if (!MatchField(s, t, field, tField, sl, tl)) continue;
            CLine& sLine = LineOf(s, sl);
            // The characters of S are tried under the recognition settings of T. This works on a
            // copy, as T must not change before the checks have passed.
            CRecogInfo copy = LineOf(t, tl).recogInfo;
            copy.vecResult = sLine.recogInfo.vecResult;
            if (static_cast<int64_t>(copy.vecResult.size()) < copy.locateInfo.nMinElementNum ||
                recog.ProcessRecogResult(copy) == 0)
                return 0;
            // The repaired characters go back into S, from where the second pass copies them; that
            // is why it does not repair these lines again.
            sLine.recogInfo.vecResult = copy.vecResult;
            sLine.recogInfo.vecResultBeforeRepair = copy.vecResultBeforeRepair;
            std::vector<OCR_RESULT>& line = sLine.recogInfo.vecResult;
            bool pass = false;
            switch (mainID) {
                case 12:
                    pass = m_nClassifierMode != 3 && (m_nLastSubID == 48 || CheckMRZ2Visa(line) == 0);
                    break;
                case 15: pass = mrz.HKAndMacao(line, m_nLastSubID) == 1; break;
                case 26: pass = mrz.Taiwan(line) == 1; break;
                case 2006:
                case 2028: pass = true; break;
                case 2009:
                    // The TD1 check needs the first two lines together, so they are collected, 30
                    // and then 60 characters. The first line passes unchecked; this relies on MRZ1
                    // standing before MRZ2 in the output fields.
                    running.insert(running.end(), line.begin(), line.end());
                    pass = field.cellName == L"MRZ1" || mrz.CheckTD1(running) == 0;
                    break;
                default: pass = CheckMRZ2(line) == 0; break;
            }
            if (!pass) return 0;
        }
    }

    CLineProcess lineProcess;
    CKeyWordProcess keyWords;
    for (const COutPutResult& field : s.vecOutPutResult) {
        int tField = -1;
        Layer sl, tl;
        if (!MatchField(s, t, field, tField, sl, tl)) continue;
        CRegion& sRegion = s.vecRegion[static_cast<size_t>(sl.region)];
        CLine& sLine = LineOf(s, sl);
        CRecogUnit& sUnit = UnitOf(s, sl);
        // The first pass looked only at MRZ2 of a passport, so the length of its first line is
        // tested here.
        if (mainID == 13 && field.cellName == L"MRZ1" && sLine.recogInfo.vecResult.size() != 44) return 0;

        CRegion& tRegion = t.vecRegion[static_cast<size_t>(tl.region)];
        tRegion.bProcessed = true;
        tRegion.rcRegion = sRegion.rcRegion;
        std::vector<tagRECT>& located = tRegion.locateLine.locateInfo.vecLocateRect;
        // There must be one box for each line of the region before it is indexed. The resize keeps
        // boxes set for earlier lines and fills the new ones with zeros.
        located.resize(tRegion.vecLine.size(), tagRECT{0, 0, 0, 0});
        const std::vector<tagRECT>& sLocated = sRegion.locateLine.locateInfo.vecLocateRect;
        located[static_cast<size_t>(tl.line)] =
            static_cast<size_t>(sl.line) < sLocated.size() ? sLocated[static_cast<size_t>(sl.line)] : sLine.rcLine;

        CLine& tLine = LineOf(t, tl);
        tLine.rcLine = sLine.rcLine;
        CRecogInfo& lineInfo = tLine.recogInfo;
        // Position and images come from the unit of S, but the characters come from its line,
        // because only the line received the repaired result.
        lineInfo.rcPosition = sUnit.recogInfo.rcPosition;
        lineInfo.locateInfo.vecLocateRect = sUnit.recogInfo.locateInfo.vecLocateRect;
        lineInfo.imgGray = sUnit.recogInfo.imgGray;
        lineInfo.imgBinary = sUnit.recogInfo.imgBinary;
        lineInfo.vecResult = sLine.recogInfo.vecResult;
        lineInfo.vecResultBeforeRepair = sLine.recogInfo.vecResultBeforeRepair;
        lineInfo.vecKernalIndex = sLine.recogInfo.vecKernalIndex;

        CRecogUnit& tUnit = UnitOf(t, tl);
        tUnit.recogInfo = lineInfo;
        tUnit.rcUnit = sUnit.rcUnit;
        const tagRECT origin = tUnit.recogInfo.rcPosition;
        // The character boxes are relative to rcPosition and are moved by its corner: with an
        // origin at left 100, a box at left 12 becomes 112. Only the unit's copy is moved; the
        // line keeps relative boxes.
        for (OCR_RESULT& c : tUnit.recogInfo.vecResult) {
            c.rc.left += origin.left;
            c.rc.right += origin.left;
            c.rc.top += origin.top;
            c.rc.bottom += origin.top;
        }

        // A line that needs no recognition in T only confirms its anchor; the prediction, repair
        // and insertion below are skipped.
        if (!tLine.bNeedRecog) {
            lineProcess.ConfirmLineAnchor(tRegion, tl.line, t.vecAnchor);
            continue;
        }
        tLine.bRecognised = true;
        if (tRegion.nRegionType == 2) {
            keyWords.ActiveAnchor(tRegion, tl.line, t.vecAnchor);
        } else {
            lineProcess.ConfirmLineAnchor(tRegion, tl.line, t.vecAnchor);
            keyWords.ConfirmKeyWordInfo(tLine, t.vecAnchor);
        }
        COutPutResult& tOut = t.vecOutPutResult[static_cast<size_t>(tField)];
        // Runs while the characters still match the boxes as copied, before the repair and
        // insertion below can change them.
        if (tOut.bRecogOand0) m_MRZOand0.Predict(tOut.oand0Classify.strAllIndex, tUnit.recogInfo, m_strKernalDir);
        // True for the lines the first pass already put through ProcessRecogResult, so that each
        // line is processed once. When the checks were skipped, it is false and all lines are
        // processed here.
        const bool repaired = skipCheck == 0 && (td1 ? (field.cellName == L"MRZ1" || field.cellName == L"MRZ2")
                                                     : field.cellName == target);
        if (!repaired) recog.ProcessRecogResult(tUnit.recogInfo);
        // Insertion comes last, so the repair sees the characters as read and not the inserted
        // ones.
        for (CInsertChar& rule : tUnit.vecInsertChar) rule.InSertChar(tUnit.recogInfo.vecResult);
    }
    return 1;
}

}  // namespace libPelvarodinex
