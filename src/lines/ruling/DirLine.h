#pragma once
// Straight ruling lines of one direction (cell borders, underlines, card
// frame lines) in a rectangle of a document image, found from dark runs:
// every scan line across the wanted direction is cut into runs, overlapping
// runs of neighbouring scan lines are linked in a CConnTree, unbranched
// sequences of runs become chains, chains are fitted and greedily merged,
// and the long, thin, straight lines not made of character strokes are
// reported. The image is worked in bands of 400 positions (20 of overlap) so
// that the trees stay small.
//
// "Coordinate" is the place along the line direction (the column for
// horizontal lines), "position" the place across it.
//
// Not re-entrant: the chain statistics use the process-wide scratch of
// lines/RulingScratch.h.
#include <stdint.h>

#include <vector>

#include "lines/ruling/ConnTree.h"
#include "util/Types.h"

class CRawImage;

// The eight detection parameters, in this order.
struct ParameterStruct {
    int32_t nValleyDepth;     // 1: least intensity drop of a gray valley
    int32_t nCharHeight;      // 2: fixed character height, 0 estimates it
    int32_t nCharWidth;       // 3: fixed character width, 0 estimates it
    int32_t nMaxThickness;    // 4: thicker lines are not reported
    int32_t nShortChainFilter;  // 5: 1 drops very short chains
    int32_t nRunSmoothing;    // 6: 1 closes small gaps in 1-bit scan lines
    int32_t nKeepSlanted;     // 7: read by the frame detector only
    int32_t nMaxMergeGap;     // 8: scan lines bridged without support
};

// The set of SetDefaultDetectParams.
ParameterStruct DefaultDetectParams();
// The built-in set that the frame-line detector hands to both detectors.
ParameterStruct FrameDetectParams();

struct ChainStruct {
    int32_t nFirstRun;
    int32_t nLastRun;
    int32_t nPrev;  // previous / next chain of its line; -1 none, -2 rejected or alone
    int32_t nNext;
    int32_t nRuns;
    int32_t nFirstCoord;
    int32_t nLastCoord;
    int32_t nFirstPos;  // fitted position at the first / last coordinate
    int32_t nLastPos;
    int32_t n;  // regular runs
    double dStraightness;
    double dThickness;
    double dSumX;
    double dSumY;
    double dSumXX;
    double dSumXY;
};

// A merged line of chains.
struct ChainsStruct {
    int32_t nFirstChain;  // -1: the line was deleted
    int32_t nLastChain;
    int32_t nStart;
    int32_t nEnd;
    int32_t nStartPos;
    int32_t nEndPos;
    int32_t n;
    double dStraightness;
    double dQuality;
    double dAngle;
    double dThickness;
    double dSumX;
    double dSumY;
    double dSumXX;
    double dSumXY;
};

// One reported line. Fixed layout: the frame detector's callers read it.
struct FormLineStruct {
    int32_t nIndex;  // merged line, -1 none
    int32_t nType;   // 0 from this detector; erasers skip type 3
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    double dAngle;  // radians, GetAngle of the end points
    double dThickness;
    double dQuality;
    int32_t nSlant;
    int32_t nErase;
};
static_assert(sizeof(FormLineStruct) == 56, "FormLineStruct is 56 bytes on every target");

struct IntChainStruct {
    int32_t nChain;
    int32_t nNext;
};

// A segment handed to the segment eraser: end points (x1, y1), (x2, y2);
// the other words are carried along and not read.
struct LineSegStruct {
    int32_t nLead;
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t nExtra[3];
};

// A reference line for the restricted EraseLine.
struct templLineStruc {
    int32_t nLead;
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    uint8_t extra[8];
};

class CDirLine {
public:
    CDirLine();
    ~CDirLine();
    CDirLine(const CDirLine&) = delete;
    CDirLine& operator=(const CDirLine&) = delete;

    int FreeMem();
    // direction 1 horizontal lines (scan lines are columns), 0 vertical.
    void SetDetectParams(int direction, ParameterStruct& params);
    void SetDefaultDetectParams();

    // All bounds inclusive. 0 on success; -1 when the rectangle gives no
    // band or a band cannot be built.
    int Detect(CRawImage& image, tagRECT rect);
    // The rectangle in `bands` equal bands (1 to 100) with 20 scan lines of
    // overlap; stops at the first band that fails.
    int Detect(CRawImage& image, tagRECT rect, int bands);

    // 0; -2 for a bit count other than 1, 8, 24; -3 for a band not inside
    // the image; -1 without pixels or memory. For 1-bit images with run
    // smoothing and column scan lines the gaps closed are painted black into
    // the image.
    int BuildConnTree(CRawImage& image, tagRECT band);
    // Dark valleys of profile[0 .. last - first] (positions first .. last)
    // into runs (room for (last - first + 2) / 2); answers their number.
    static int ValleyDetect(const uint8_t* profile, int first, int last, LineValleyStruct* runs, int depth,
                            int descentLimit);
    int CalTree();
    int ChainStatics(ChainStruct& chain);
    int MergeChains();
    int RightMerge(int line);
    int LeftMerge(int line);
    int AddChain(int& line, int chain);
    double ChainDistance(ChainsStruct& line, ChainStruct& chain, double limit);
    double ChainDistance(int chain, int other, double limit);
    int PixelsBetween(ChainsStruct& line, ChainStruct& chain, int& thickest);
    int MergeChains(ChainsStruct& line, ChainsStruct& other);
    void InitChains(ChainsStruct& line, int chain);
    int InWhichChains(int chain) const;
    int InWhichTree(int chain) const;
    int DeleteChains(int line);
    double ChainsQuality(ChainsStruct& line);
    int GetAverCharWidth(int lastBand);
    int SelectLines(CRawImage& image, int minLength, double minQuality, int maxThickness);
    bool IsStroke(CRawImage& image, FormLineStruct& line);
    bool IsFormedByStroke(CRawImage& image, FormLineStruct& line);
    void ChainsToFORMLINE(FormLineStruct& form, ChainsStruct& line);

    // Merges reported line j into line i; with remove set, j leaves the
    // list. -1 for an index out of range or a line without merged line.
    int MergeLine(int i, int j, int remove);
    int DeleteSlantLine(double skew);

    double fYofChain(const ChainStruct& chain, double x) const;
    double fYofChains(const ChainsStruct& line, double x) const;
    double fYofLine(const FormLineStruct& line, double x) const;
    static double GetAngle(tagPOINT a, tagPOINT b);

    int IsConnected2(int chain, int nextChain, int& extent, int& gap);
    int IsConnected(int a, int b);
    // One direction-1 tree over the rectangle with its components (owned
    // by this detector); null when it cannot be built.
    CConnTree* GetAllConnComps(CRawImage& image, tagRECT rect);
    // Angle of a long, thin, nearly horizontal line, -100 when none.
    double GetFirstLongLine(CRawImage& image, tagRECT rect, FormLineStruct& line, int nearestTop);
    double GetSkewAngle(CRawImage& image);
    static int do_sqrt(int* a, int* b);

    // ---- Erasure of the lines found by the last Detect (DirLineErase.cpp).
    // The image is changed in place; the line lists are not. Erasing paints
    // 1-bit pixels white, 8-bit ones the run's brighter shoulder (or 255),
    // 24-bit ones white.

    // Paints `count` pixels of one scan line from `start`: direction 1 the
    // column `scanLine`, direction 0 the row. Both directions accept runs
    // up to the last pixel of the scan line. 0; -1 when the run leaves the
    // buffer or the bit count is not 1, 8 or 24.
    static int SetLine(unsigned char* pixels, int stride, int height, int scanLine, int start, int count, int direction,
                       int bitCount, int gray, int bottomUp);
    // Painters of one run (no bounds beyond the 1-bit ones' own checks).
    static int SetVerLineToWhite(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                 int bottomUp);
    static int SetHorLineToWhite(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                 int bottomUp);
    static int SetVerLineToBlack(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                 int bottomUp);
    static int SetHorLineToBlack(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                 int bottomUp);
    static void SetHorLineToWhite(unsigned char* row, int first, int unused, int count);
    static void SetVerLineToGrayscale(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                      int gray, int bottomUp);
    static void SetHorLineToGrayscale(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                      int gray, int bottomUp);
    static void SetVerLineToColor(unsigned char* pixels, int stride, int height, int column, int start, int count,
                                  uint32_t color, int bottomUp);
    static void SetHorLineToColor(unsigned char* pixels, int stride, int height, int row, int start, int count,
                                  uint32_t color, int bottomUp);
    // Runs not thicker than this are line pixels.
    static int SetEraseThreshold(double thickness);

    int ErasePixelsInLineSeg(CRawImage& image, LineSegStruct seg, int thickness);
    // 1 for a chain that does not exist, else 0.
    int EraseChain(CRawImage& image, int chain, int line, int endZone, int mode);
    int GetLeftBorder(int chain, int run, double position, double thickness);
    int GetRightBorder(int chain, int run, double position, double thickness);
    // 3 a clean line; 0, 2 ink on one side (before, after); 1 both.
    int GetHorLineOverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int thickness, int& before, int& after);
    int GetVerLineOverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int thickness, int& before, int& after);
    int HorLineMask(CRawImage& image, LineSegStruct seg, int line);
    int VerLineMask(CRawImage& image, LineSegStruct seg, int line);
    int EraseLineSeg(CRawImage& image, LineSegStruct seg, int line, int mask);
    // Every eligible line; a rectangle with right or bottom 0 means all.
    int EraseLine(CRawImage& image, tagRECT rect);
    // The same with the gaps between the runs; -1 when a chain has no tree.
    int EraseCompleteLine(CRawImage& image, tagRECT rect);
    int EraseLine(CRawImage& image, int line);
    int EraseLine(CRawImage& image, templLineStruc* refs, int count, tagRECT rect);

    int m_nCharWidth;
    int m_nCharHeight;
    int m_nDirection;
    int m_nLeft;
    int m_nTop;
    int m_nRight;
    int m_nBottom;
    int m_nLines;
    std::vector<FormLineStruct> m_Lines;
    // One byte per coordinate, 1 inside a character block; owned and filled
    // by the frame detector, read by the erasers.
    unsigned char* m_pCharBlock;
    int m_bParamsSet;
    ParameterStruct m_Params;
    std::vector<ChainsStruct> m_MergedLines;
    int m_nChain;
    std::vector<ChainStruct> m_Chains;
    int m_nMergedLines;
    int m_WidthHist[128];
    int m_HeightHist[128];
    int m_nBands;
    int m_nCurBand;
    std::vector<CConnTree*> m_Trees;
    int m_nBandFirstChain;
    std::vector<int> m_BandChainEnd;  // chain count at the end of each band

private:
    bool EligibleForErase(const FormLineStruct& line) const;
    bool MeetsRect(const FormLineStruct& line, const tagRECT& rect) const;
    int EraseLines(CRawImage& image, tagRECT rect, const templLineStruc* refs, int count);
    // Paints positions [from, to] of the scan line at `coord`, clipped to
    // the rectangle when one is given.
    void PaintAcross(CRawImage& image, int coord, int64_t from, int64_t to, int gray, const tagRECT* clip);
    int Border(int chain, int run, double position, double thickness, bool left);
    int OverLapType(CRawImage& image, tagPOINT a, tagPOINT b, int thickness, int& before, int& after, bool horizontal);
    int DetectBands(CRawImage& image, tagRECT rect, int bands, int bandSize);
    int BuildTree(CRawImage& image, tagRECT band, CConnTree& tree, int direction);
    CConnTree* ChainTree(int chain);
    // RightMerge (right) and LeftMerge.
    int Merge(int line, bool right);
    void DeleteLine(int i);
    bool InsideLine(const FormLineStruct& outer, const FormLineStruct& inner, double tolerance) const;
    int SpanStart(const FormLineStruct& l) const { return m_nDirection == 1 ? l.x1 : l.y1; }
    int SpanEnd(const FormLineStruct& l) const { return m_nDirection == 1 ? l.x2 : l.y2; }
    int StartPos(const FormLineStruct& l) const { return m_nDirection == 1 ? l.y1 : l.x1; }
    int EndPos(const FormLineStruct& l) const { return m_nDirection == 1 ? l.y2 : l.x2; }

    std::vector<int> m_ChainLine;  // merged line of each chain, -1 none
    // Bucket lists of the band's chains by first coordinate, last
    // coordinate and run count; heads index m_Buckets.
    std::vector<IntChainStruct> m_Buckets;
    std::vector<int> m_HeadByFirst;
    std::vector<int> m_HeadByLast;
    int m_nBucketBase;
};
