#pragma once
// Straight-line Hough accumulator over angle and signed distance
// (distance = y sin a + x cos a).
#include <stdint.h>

#include <vector>

#include "util/Types.h"

class CHough {
public:
    CHough();
    virtual ~CHough();
    CHough(const CHough&) = delete;
    CHough& operator=(const CHough&) = delete;

    // angles from firstAngle to lastAngle (radians, both included); bins
    // over -maxDistance .. maxDistance, or one per pixel when bins is 0.
    // 1, or 0 when the sizes are unusable.
    int Init(int angles, int bins, double maxDistance, double firstAngle, double lastAngle);
    // One vote per angle; votes falling outside the accumulator are dropped.
    void AddPoint(tagPOINT p);
    // The largest counter (the last one on ties, bins outer, angles inner).
    int GetPeak(double& angle, double& distance);

private:
    void Free();

    int32_t m_nAngles;
    int32_t m_nBins;
    double m_dMaxDistance;
    double m_dAngleStep;
    double m_dDistanceStep;
    double m_dFirstAngle;
    double m_dLastAngle;
    int32_t* m_pAccumulator;  // bins x angles
    int32_t** m_ppRows;       // start of each bin's row
    std::vector<double> m_vecSin;
    std::vector<double> m_vecCos;
};
