#pragma once
// Straight segments from the validated edge chains of RNFAEdge: least-
// squares pieces of each chain, each kept only when the binomial number of
// false alarms of its pixels' level-line alignment (precision 1/8) is at
// most 1.
#include <stdint.h>

#include <vector>

#include "image/core/MatData.h"
#include "lines/edges/RnfaEdge.h"

// type 1: y = slope·x + intercept; type 2: x = slope·y + intercept.
struct RNFALineEquation {
    int32_t type;
    float slope;
    float intercept;
};

struct MyLine {
    std::vector<MyPoint> pixels;
    double startX;
    double startY;
    double endX;
    double endY;
    RNFALineEquation equation;
};

// A line in the caller's coordinates, as LineTran writes it.
struct RnfaLineRecord {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t angle;  // orientation 1..180, a level line 180
    int32_t length;
};

class RNFALines {
public:
    explicit RNFALines(int referenceMagnitude);
    ~RNFALines();
    RNFALines(const RNFALines&) = delete;
    RNFALines& operator=(const RNFALines&) = delete;

    // 1 when at least one validated line exists. One image per object.
    int Process(CRawImage* image);

    // Replaces lines by the fitted lines whose type is in direction (1
    // type 1, 2 type 2, 3 and any other value both), coordinates divided by
    // scale. Record: any line record with x1, y1, x2, y2, angle, length;
    // its other fields are zeroed. Always 1.
    template <class Record>
    int GetLine(std::vector<Record>& lines, float scale, int direction) const {
        lines.clear();
        const int mask = (direction >= 1 && direction <= 3) ? direction : 3;
        for (const MyLine& l : m_vecLines) {
            if ((mask & l.equation.type) == 0) continue;
            Record r;
            if (LineTran(l, r, scale)) lines.push_back(r);
        }
        return 1;
    }
    // As GetLine, without lines at 16..74, 106..164, 196..254 or 286..344
    // degrees; 1 when the list is not empty.
    template <class Record>
    int VsGetLine(std::vector<Record>& lines, float scale, int direction) const {
        lines.clear();
        const int mask = (direction >= 1 && direction <= 3) ? direction : 3;
        for (const MyLine& l : m_vecLines) {
            if ((mask & l.equation.type) == 0) continue;
            Record r;
            if (!LineTran(l, r, scale) || IsDiagonal(r.angle)) continue;
            lines.push_back(r);
        }
        return lines.empty() ? 0 : 1;
    }
    // 0 for a line without pixels, else 1.
    template <class Record>
    static int LineTran(const MyLine& line, Record& record, float scale) {
        RnfaLineRecord plain;
        if (!LineTran(line, plain, scale)) return 0;
        record = Record{};
        record.x1 = plain.x1;
        record.y1 = plain.y1;
        record.x2 = plain.x2;
        record.y2 = plain.y2;
        record.angle = plain.angle;
        record.length = plain.length;
        return 1;
    }
    static int LineTran(const MyLine& line, RnfaLineRecord& record, float scale);

    // ---- steps, public for their tests ----

    int LineFit();
    void GetLineFromPixelChain(const MyPoint* points, int count);
    static void LeastSquaresLineFit(const MyPoint* points, int32_t count, RNFALineEquation& equation,
                                    double& maxError);
    void CheckLineValidity();
    static double BinProbability(int n, int k, double p);
    static int MinLineLength(int width, int height);
    static bool IsDiagonal(int angle);

    const std::vector<MyLine>& Lines() const { return m_vecLines; }
    const std::vector<RnfaChain>& Chains() const { return m_vecChains; }
    RNFAEdge& Edge() { return m_edge; }

    std::vector<MyLine> m_vecLines;
    RNFAEdge m_edge;
    MatData<double> m_matAngle;
    std::vector<RnfaChain> m_vecChains;
    int32_t m_nHeight;
    int32_t m_nWidth;
    int32_t m_nMinLineLength;
    double m_dNfaFactor;
    double m_dMaxFitError;
};
