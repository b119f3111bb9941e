#pragma once
// Template steps that change the geometry of the card images: black-border
// erasure, skew correction, a fixed crop, a fixed quadrilateral correction
// and quarter turns. The border and skew steps measure on one image of the
// card and apply the same crop or rotation to every image of it.
#include <stdint.h>

#include <vector>

#include "template/steps/ProcessImgBase.h"

namespace libPelvarodinex {

class CEraseBlackBorderEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CEraseBlackBorderEx;

    // The area of the latest successful analysis; never cleared.
    static tagRECT nArea;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // The limits rectangle is converted with the process rectangle.
    int Convert(int x, int y) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    void RemoveTemporaryData() override;
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) override;

    // Finds the card area and crops the image to it: 1 when nothing could be
    // analysed (1-bit or no pixels), else 0. A centre too dark or too bright
    // leaves the image and the area.
    int Process(CRawImage& image, tagRECT& area);
    int GetArea(tagRECT& area);

    tagRECT rcLimit = {0, 0, 0, 0};
    tagRECT rcArea = {0, 0, 0, 0};

private:
    // The analysis; found tells whether an area was found.
    int Analyse(CRawImage& image, tagRECT& area, bool& found);
    // Whether the analysis of the step's first run found an area.
    bool m_bFound = false;
};

class CTiltCorrection : public CProcessImgBase {
public:
    static const CStdStringW mark_CTiltCorrection;
    static const CStdStringW attrN_bSameSize;
    static const CStdStringW attrN_nFilledType;
    static const CStdStringW attrN_nMinAngle;
    static const CStdStringW attrN_nMaxAngle;

    // The latest angle applied by a rotation (radians).
    static double return_angle;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
    void RemoveTemporaryData() override;
    int InverseMappingPoint(std::vector<CRawImagePlus>& images, tagPOINT& point) override;

    // Measures the skew and rotates the image when it lies in the window; 0.
    int Process(CRawImage& image, double& angle);
    int SetParams(double minAngle, double maxAngle, int fillType);
    int GetPosAngle(double& angle);
    int calcInvertMappingPoint(CRawImage& image, tagPOINT& point);

    double dAngle = 0.0;
    bool bSameSize = false;
    int32_t nFilledType = 0;
    double dMinAngle = 0.0;
    double dMaxAngle = 0.0;

private:
    bool InWindow(double angle) const;
};

class CCropImage : public CProcessImgBase {
public:
    static const CStdStringW mark_CCropImage;
    static const CStdStringW attrN_nMinSrcWidth;
    static const CStdStringW attrN_nMinSrcHeight;
    static const CStdStringW attrN_nUnitType;
    static const CStdStringW attrN_nRotateType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // Unit type 0 with both resolutions: the rectangle to pixels, the
    // minimums from thousandths of an inch to pixels, unit type 1.
    int Convert(int x, int y) override;
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nMinSrcWidth = 6000;
    int32_t nMinSrcHeight = 4000;
    int32_t nUnitType = 0;
    // Kept; the crop does not use it.
    int32_t nRotateType = 0;
};

class CCorrectImgShape : public CProcessImgBase {
public:
    static const CStdStringW mark_CCorrectImgShape;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // One fixed quadrilateral onto an upright rectangle, 8- and 24-bit.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;
};

class CRotateEx : public CProcessImgBase {
public:
    static const CStdStringW mark_CRotateEx;
    static const CStdStringW attrN_nRotateType;

    bool Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // 1 a quarter clockwise, 2 a half, 3 a quarter anticlockwise; others
    // leave the image.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int index) override;

    int32_t nRotateType = 0;
};

}  // namespace libPelvarodinex
