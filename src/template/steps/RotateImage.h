#pragma once
// Turns a document image upright: vertical text gets a quarter turn
// clockwise (CJudgeLayMode), then the characters of its text lines are
// recognised on the image and on the image turned by 180 degrees, and the
// recogniser's confidence on each decides whether it is upside down.
// Character boxes are right and bottom exclusive. The recognition goes
// through the process-wide kernel (the general gray kernel, sub type 7).
#include <vector>

#include "template/steps/ProcessImgBase.h"
#include "util/Types.h"

namespace libPelvarodinex {

class CRotateImage : public CProcessImgBase {
public:
    static const CStdStringW mark_CRotateImage;
    static const CStdStringW attrN_bRotate;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // AutoRotate(image, 3) whatever the rotate flag.
    int Process(CRawImage& image) override;
    // The standard run; each image is turned only with the rotate flag.
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    // 0 nothing, 1 a quarter turn clockwise, 2 a half turn, 3 both; -1 for
    // an image without pixels. Mode 1 judges only the layout, 2 only the
    // upside-down case, any other mode both.
    int AutoRotate(CRawImage& image, int mode);

    void InitImage(const CRawImage& src, CRawImage& gray, CRawImage& gray180, CRawImage& binary);
    // Turns image by 180 degrees when it finds it upside down; true then.
    bool Auto180Rotate(CRawImage& image, CRawImage& gray, CRawImage& gray180, CRawImage& binary);
    void CalculateCCN(CRawImage& binary, std::vector<tagRECT>& boxes);
    // Keeps the character-like components (bounds widened by each) and
    // erases every other one from the image.
    void CalculateCCNEx(CRawImage& image, std::vector<tagRECT>& boxes, tagRECT& bounds);
    // Whitens the black pixels of the component whose box is rect.
    void EraseBlackRect(CRawImage& image, tagRECT rect);
    void MergeCharVertical(std::vector<tagRECT>& boxes);
    void MergeChar(std::vector<tagRECT>& boxes, int into, int from);
    void GenerateTextLines(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines);
    void CalWordLinePos(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<tagRECT>& bands);
    void CalWordLinePos(double* profile, int count, int width, std::vector<tagRECT>& bands);
    void CalCurTextLine(const tagRECT& band, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines);
    // b may follow a on one text line.
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    void RecognizeSingleLine(CRawImage& gray, CRawImage& gray180, const std::vector<tagRECT>& line,
                             std::vector<OCR_RESULT>& upright, std::vector<OCR_RESULT>& turned);
    // 1 decided (upsideDown set), 0 undecided.
    int EvaluateOrientationBySingleLine(const std::vector<OCR_RESULT>& upright, const std::vector<OCR_RESULT>& turned,
                                        bool& upsideDown);
    void CaculateOrientationWeight(const std::vector<OCR_RESULT>& upright, const std::vector<OCR_RESULT>& turned,
                                   int& uprightWeight, int& turnedWeight);
    int Evaluate180OrientationByTextLines(CRawImage& gray, CRawImage& gray180,
                                          const std::vector<std::vector<tagRECT>>& lines, bool& upsideDown);
    int Evaluate180OrientationByCCN(CRawImage& gray, CRawImage& gray180, const std::vector<tagRECT>& boxes,
                                    bool& upsideDown);
    static bool IsEngDigChar(unsigned short code);
    static bool IsChineseChar(unsigned short code);
    // Codes that read alike upright and turned (and 0).
    static bool IsIgnoredChar(unsigned short code);
    // 1 - d0 / d1 of the first two distances; 0 when d1 is 0.
    static double Confidence(const OCR_RESULT& result);
    static int mid(int a, int b, int c);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    static bool sort_knnc(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b);

    // Character boxes of each line of the latest analysis, longest first.
    std::vector<std::vector<tagRECT>> vecTextLines;
    bool bRotate = false;
};

}  // namespace libPelvarodinex
