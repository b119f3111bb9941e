#pragma once
// Horizontal and vertical frame and form lines of a document image: two
// CDirLine detectors find them, the page skew is measured from them, lines
// far off the skew are marked slanted, collinear pieces not separated by
// crossing lines are joined, and on request the lines are erased (whole,
// whole with their gaps, or segment by segment between crossings).
//
// Callers read and mark the lines directly: m_HorLine.m_Lines (sorted by
// y1) and m_VerLine.m_Lines (sorted by x1), m_nLines entries each.
// Erase mark 5 keeps a line from the segment eraser (EraseLine(3)).
//
// Not re-entrant: it shares the ruling-line scratch (lines/RulingScratch.h).
#include <stdint.h>

#include <vector>

#include "image/core/RawImage.h"
#include "lines/ruling/DirLine.h"
#include "util/Types.h"

// One segment between crossings, stored forwards and then reversed.
struct FrameLineSegStruct {
    int32_t nLine;  // in the combined list: horizontal lines, then vertical
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t nUnused;
    double dAngle;  // the line's, radians; the reversed copy's in (-pi, pi]
};
static_assert(sizeof(FrameLineSegStruct) == 32, "segment records are 32 bytes on every target");

class CFrameLine {
public:
    CFrameLine();
    virtual ~CFrameLine();
    CFrameLine(const CFrameLine&) = delete;
    CFrameLine& operator=(const CFrameLine&) = delete;

    // Detects both directions inside rect (bounds inclusive), measures the
    // skew, marks slanted lines and joins pieces. 0; -1 for an image without
    // pixels or when a detector fails. The image stays bound for erasing.
    int DetectFrame(CRawImage* image, tagRECT rect);
    // Again with the stored image and rectangle; -1 when none was set.
    int DetectFrame();
    // 0 nothing; 1 whole lines with their gaps; 2 whole lines; 3 segments
    // between crossings, sparing lines marked 5 (runs once). Detects first
    // when no detection ran. 0; -1 for another type or without an image.
    int EraseLine(int type);
    // For EraseLine(3): unmarked lines need a quality above `quality` and
    // enough length.
    void SetEraseLineParams(float quality, int length);
    // A new[] copy of both lists (the caller deletes it); -1 when there is
    // no line or no memory.
    int GetFormLine(FormLineStruct*& lines);
    // -1 before detection; a null array only gives the count, otherwise the
    // array must hold that many lines.
    int GetLines(FormLineStruct* lines, int& count);
    double GetAverSkewAngle();
    double GetImageSkewAngle();
    int MergeFrameLine(int charSize);
    // 0; -1 without lines or segments or memory; -2 without memory for the
    // per-segment words.
    int GetLineSegs(int tolerance);
    int EraseLineWithCharBlock();
    // Rounded intersection of the two infinite lines; (-1, -1) if parallel.
    static tagPOINT GetCrossPoint(tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2);
    // -1 for angles within 10 degrees (modulo pi); -2 when p lies off either
    // segment by more than the tolerance; 0.
    int GetCrossPoint(FormLineStruct a, FormLineStruct b, tagPOINT& p, int tolerance);
    static double GetDistance(double x1, double y1, double x2, double y2);
    static int GetDistance(tagPOINT& a, tagPOINT& b);
    int SetImageInfo(int& width, int& height);
    void GetParamsFromINIFile();
    void FreeLineSegs();
    // Black pixels along a digital line of a 1-bit image (columns x1 to x2 - 1;
    // rows y1 to y2 for ExVerLine); with `single` other than 1 a pixel counts
    // when it or one of its two neighbours across the line is black. -1 for a
    // line it does not walk.
    static int ExHorLine(CRawImage& image, int x1, int y1, int x2, int y2, int single);
    static int ExVerLine(CRawImage& image, int x1, int y1, int x2, int y2, int single);
    static void BlackPixelsInByte();

    CRawImage* m_pImage;
    CRawImage m_Image1;  // not filled by any operation
    CRawImage m_Image2;
    int m_nLeft;
    int m_nTop;
    int m_nRight;
    int m_nBottom;
    CDirLine m_HorLine;  // direction 1
    CDirLine m_VerLine;  // direction 0
    CDirLine m_Spare1;   // not used by any operation
    CDirLine m_Spare2;
    ParameterStruct m_Params;
    int m_nSegs;  // records, two per segment
    std::vector<FrameLineSegStruct> m_Segs;
    std::vector<int32_t> m_SegWords;  // zeroed, one per record
    float m_fEraseQuality;
    int m_nEraseMinLength;
    int m_bImageInfo;
    int m_bDetected;
    int m_bEraseStarted;
    int m_bErased;
    int m_bSkew;
    double m_dSkew;

private:
    double SkewAngle(bool longGoodOnly);
    int MergeDirection(bool horizontal, int a);
    int LineCount() const { return m_HorLine.m_nLines + m_VerLine.m_nLines; }
    const FormLineStruct& Combined(int i) const {
        return i < m_HorLine.m_nLines ? m_HorLine.m_Lines[static_cast<size_t>(i)]
                                      : m_VerLine.m_Lines[static_cast<size_t>(i - m_HorLine.m_nLines)];
    }
};
