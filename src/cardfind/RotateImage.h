#pragma once
// Page orientation by recognition: characters are recognised upright and in
// the image turned by 180 degrees, and the recogniser's confidence in each
// reading decides whether the text is upside down. Results are rotation
// codes: the turn that brings the text upright, 0 none, 1 90 degrees
// clockwise, 2 180 degrees, 3 90 degrees anticlockwise.
#include <vector>

#include "kernel/Kernal.h"
#include "util/Types.h"

class CRawImage;

namespace orient {
// '0'..'9', 'a'..'z', 'A'..'Z'.
bool IsEngDigChar(unsigned int code);
// CJK unified ideographs 0x4E00..0x9FA5.
bool IsChineseChar(unsigned int code);
// Codes that look alike (or like another) when turned; the chevrons count
// only in the first list.
bool IsIgnoredChar(unsigned int code);
bool IsIgnoredChar2017(unsigned int code);
// 1 - d0 / d1 of the first two distances, in double precision.
double Confidence(const OCR_RESULT& result);
// The single-precision 0.2 widened.
extern const double kConfidenceThreshold;
}  // namespace orient

class CIPRotateImage {
public:
    CIPRotateImage();

    int JudgeDirect(CRawImage& image, int mode);
    int JudgeDirectBc(CRawImage& image, int mode);
    int JudgeDirect2017(CRawImage& image, int mode, int sub);
    // true: upside down.
    bool Auto180Judge(CRawImage& src, CRawImage& gray, CRawImage& grayRot, CRawImage& bin);
    bool Auto180Judge2017(CRawImage& src, CRawImage& gray, CRawImage& grayRot, CRawImage& bin, int sub);
    void InitImage(CRawImage& src, CRawImage& gray, CRawImage& grayRot, CRawImage& bin);
    void GetRecogUpDownRect(std::vector<tagRECT>& up, std::vector<tagRECT>& down) const;

    // Character-sized components of a 1-bit image (right, bottom exclusive).
    void CalculateCCN(CRawImage& bin, std::vector<tagRECT>& out);
    static void MergeCharVertical(std::vector<tagRECT>& rects);
    void GenerateTextLines(CRawImage& bin, std::vector<tagRECT>& rects, std::vector<std::vector<tagRECT>>& lines);
    void GenerateTextLinesNew(CRawImage& bin, std::vector<tagRECT>& rects,
                              std::vector<std::vector<tagRECT>>& lines);

    // Each rectangle recognised upright and mirrored; pairs whose readings
    // may say something are appended.
    void RecognizeSingleLine(CRawImage& gray, CRawImage& grayRot, const std::vector<tagRECT>& rects,
                             std::vector<OCR_RESULT>& up, std::vector<OCR_RESULT>& down);
    // true when decided; upsideDown the verdict then.
    bool EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down,
                                         bool& upsideDown);
    void CaculateOrientationWeight(const std::vector<OCR_RESULT>& up, const std::vector<OCR_RESULT>& down, int& wUp,
                                   int& wDown);
    int Evaluate180OrientationByTextLines(CRawImage& gray, CRawImage& grayRot,
                                          const std::vector<std::vector<tagRECT>>& lines, bool& upsideDown);
    int Evaluate180OrientationByCCN(CRawImage& gray, CRawImage& grayRot, const std::vector<tagRECT>& components,
                                    bool& upsideDown);
    bool Evaluate180Orientation2017(CRawImage& gray, CRawImage& grayRot, std::vector<tagRECT>& components, int sub);

    // Unreached by the library's callers.
    int AutoRotate(CRawImage& image, int type);
    int Process(CRawImage& image) { return AutoRotate(image, 3); }
    // The 180-degree test that also turns an upside-down image.
    bool Auto180Rotate(CRawImage& image);
    int JudgeDirectExForIDCardBack(CRawImage& image, int type, const std::vector<tagRECT>& rects);
    bool Auto180JudgeExForIDCardBack(CRawImage& image, const std::vector<tagRECT>& rects);
    void ResizeImg(CRawImage& image);

    std::vector<std::vector<tagRECT>> m_vecLineRects;
    std::vector<tagRECT> m_vecUpRects;
    std::vector<tagRECT> m_vecDownRects;
    bool m_bComponentsOnly;
    bool m_bChevronVote;

private:
    bool Test180(CRawImage& image);
    bool Test180For2017(CRawImage& image, int sub);
    bool Judge180OnComponents(CRawImage& gray, CRawImage& grayRot, CRawImage& bin, std::vector<tagRECT>& comps);
};
