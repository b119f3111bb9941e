#pragma once
// Skew of 1-bit text images from their character-sized connected components:
// the components are projected into word-line bands, chained left to right
// within each band, and the slope of the longest chains gives the angle
// (radians, positive for text rising to the right). CSkewEstimation can also
// measure long horizontal rules or fit a line through random samples.
//
// Ties are broken stably: components with equal left edges keep the order in
// which the component analyser found them (by first row, then column), and
// chains with equal numbers of components keep the order in which they were
// formed (bands top to bottom, left to right within a band).
#include <vector>

#include "util/Types.h"

class CRawImage;

// A chain of component boxes, left to right, that follow each other along
// one text line.
struct KNNC {
    std::vector<tagRECT> boxes;
};

// The steps both word-line estimators share. Only the component limits and
// the chain rule (IsValidNNC) differ between them.
class CSkewSteps {
public:
    virtual ~CSkewSteps();

    int CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& components, std::vector<tagRECT>& bands);
    int CalCurLineNCC(tagRECT band, const std::vector<tagRECT>& components, std::vector<KNNC>& chains);
    // 1 when next may follow previous in a chain.
    int IsValidNNC(const tagRECT& previous, const tagRECT& next);
    int EstimateSkew(CRawImage& image, std::vector<KNNC>& chains, double& angle);
    int EstimateSkewBySingleLine(const KNNC& chain, double& angle);
    // Both run on the component list filled before.
    int CalculateSkewByWordLine(CRawImage& image, double& angle);
    int CalculateSkewByHorLine(CRawImage& image, double& angle);
    int CalculateHorLinePos(CRawImage& image, std::vector<tagRECT>& lines);
    int EstimateSkewByLine(CRawImage& image, std::vector<tagRECT>& lines, double& angle);
    // Slope (rows per column) of the top black run of each column of rect.
    int CalculateLineDirection(CRawImage& image, tagRECT rect, double& slope);
    // 0 (slope untouched) for fewer than 20 points or a vanishing spread.
    int LeastSquare(const std::vector<tagPOINT>& points, double& slope);
    // Whitens every vertical black run longer than maxRun.
    int EraseVerStroke(CRawImage& image, int maxRun);
    int mid(int a, int b, int c);

    std::vector<tagRECT> m_ComponentList;

protected:
    // Middle rows of chained components differ by less than the tolerance
    // (strict) or by at most the tolerance.
    explicit CSkewSteps(bool strictMiddleRows) : m_bStrictMiddleRows(strictMiddleRows) {}
    bool m_bStrictMiddleRows;
};

class CSkewEstimation : public CSkewSteps {
public:
    CSkewEstimation();
    ~CSkewEstimation() override;

    // 0 when the image is not 1-bit. Methods 0 and 1: 1 with angle written
    // when a method measured one, else 0 with angle untouched. Method 2: with
    // 15 to 145 components angle becomes 0 and then the fitted angle; 1 when
    // the fit had more than 4 inliers. Other methods measure nothing.
    int CalculateSkew(CRawImage& image, double& angle);
    void SetCCThresholdEx(int minWidth, int minHeight, int maxWidth, int maxHeight, int maxRatio, int minRatio);
    void SetSkewMethod(int method);
    void SetCCThreshold(int maxWidth, int maxHeight);

    int CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list);
    // Draws from lrand48; slope is k of the best line x = b + k y.
    int RansacLineFit(CRawImage& image, double& slope, int& inliers);
    int polyFitNew(const double* ys, const double* xs, int count, double& slope, double& intercept);

    int m_nMaxHeight;
    int m_nMaxWidth;
    int m_nMinHeight;
    int m_nMinWidth;
    int m_nMinRatio;  // width to height, percent
    int m_nMaxRatio;
    int m_nSkewMethod;  // 0 rules then word lines, 1 word lines then rules, 2 random samples
};

// The word-line method alone, with its own size limits (at least 6 pixels
// high and 4 wide) and chain rule (middle rows may differ by the tolerance).
class CSkewCalculate : public CSkewSteps {
public:
    CSkewCalculate();
    ~CSkewCalculate() override;

    // 0 when the image is not 1-bit; otherwise the word-line method's result.
    int CalculateSkew(CRawImage& image, double& angle);
    void SetCCThreshold(int maxWidth, int maxHeight);
    int CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list);

    int m_nMaxHeight;
    int m_nMaxWidth;
};
