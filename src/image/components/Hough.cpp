/*
 * Finds the strongest straight line through a set of points by voting. Init sizes a table of
 * counters and tabulates the sine and cosine of its angles, AddPoint uses those tables to raise
 * counters, and GetPeak turns the fullest cell back into an angle and a distance. Until Init has
 * succeeded there is no table, so AddPoint does nothing and GetPeak returns 0 with its outputs
 * untouched.
 */
#include "image/components/Hough.h"

#include <math.h>
#include <string.h>

#include <new>

CHough::CHough()
    : m_nAngles(0),
      m_nBins(0),
      m_dMaxDistance(0),
      m_dAngleStep(0),
      m_dDistanceStep(1.0),
      m_dFirstAngle(0),
      m_dLastAngle(0),
      m_pAccumulator(nullptr),
      m_ppRows(nullptr) {}

CHough::~CHough() { Free(); }

void CHough::Free() {
    delete[] m_pAccumulator;
    delete[] m_ppRows;
    m_pAccumulator = nullptr;
    m_ppRows = nullptr;
}

int CHough::Init(int angles, int bins, double maxDistance, double firstAngle, double lastAngle) {
    Free();
    m_nAngles = 0;
    m_nBins = 0;
    // The negated test also turns away NaN, and the 1e9 limit keeps 2 * maxDistance within int.
    if (angles < 1 || bins < 0 || !(maxDistance >= 0) || maxDistance > 1e9) return 0;
    m_dMaxDistance = maxDistance;
    m_dFirstAngle = firstAngle;
    m_dLastAngle = lastAngle;
    m_dAngleStep = angles > 1 ? (lastAngle - firstAngle) / (angles - 1) : 0.0;
    if (bins == 0) {
        bins = static_cast<int>(2 * maxDistance);
        m_dDistanceStep = 1.0;
    } else {
        m_dDistanceStep = 2 * maxDistance / bins;
    }
    if (bins <= 0 || m_dDistanceStep <= 0) return 0;
    const int64_t cells = static_cast<int64_t>(bins) * angles;
    if (cells > 32 * 1024 * 1024) return 0;  // 128 MB of counters at most
    m_pAccumulator = new (std::nothrow) int32_t[static_cast<size_t>(cells)];
    m_ppRows = new (std::nothrow) int32_t*[static_cast<size_t>(bins)];
    if (!m_pAccumulator || !m_ppRows) {
        Free();
        return 0;
    }
    memset(m_pAccumulator, 0, static_cast<size_t>(cells) * sizeof(int32_t));
    for (int b = 0; b < bins; ++b) m_ppRows[b] = m_pAccumulator + static_cast<size_t>(b) * angles;
    m_nAngles = angles;
    m_nBins = bins;
    m_vecSin.resize(static_cast<size_t>(angles));
    m_vecCos.resize(static_cast<size_t>(angles));
    for (int i = 0; i < angles; ++i) {
        const double a = firstAngle + i * m_dAngleStep;
        m_vecSin[i] = sin(a);
        m_vecCos[i] = cos(a);
    }
    return 1;
}

void CHough::AddPoint(tagPOINT p) {
    if (!m_pAccumulator) return;
    for (int i = 0; i < m_nAngles; ++i) {
        const double d = (p.y * m_vecSin[i] + p.x * m_vecCos[i]) / m_dDistanceStep;
        if (!(d > -1e9 && d < 1e9)) continue;
        // The cast cuts toward zero and distance 0 falls in the middle bin: with 201 bins and step
        // 1, distance 30.7 votes in bin 100 + 30 = 130, which GetPeak reads back as 30.
        const int bin = m_nBins / 2 + static_cast<int>(d);
        if (bin < 0 || bin >= m_nBins) continue;
        ++m_ppRows[bin][i];
    }
}

int CHough::GetPeak(double& angle, double& distance) {
    if (!m_pAccumulator) return 0;
    int best = -1, bestBin = 0, bestAngle = 0;
    for (int b = 0; b < m_nBins; ++b) {
        const int32_t* row = m_ppRows[b];
        for (int i = 0; i < m_nAngles; ++i) {
            // Since best starts at -1, a table without votes still yields a cell, the last one,
            // with count 0.
            if (row[i] >= best) {
                best = row[i];
                bestBin = b;
                bestAngle = i;
            }
        }
    }
    angle = m_dFirstAngle + bestAngle * m_dAngleStep;
    distance = (bestBin - m_nBins / 2) * m_dDistanceStep;
    return best;
}
