#include "sampledocs/SampleRandom.h"

namespace pxsample {

namespace {
// Series on |x| <= pi/4, where twelve terms are far below double precision.
void SeriesSinCos(double x, double* s, double* c) {
    const double x2 = x * x;
    double ts = x, tc = 1.0, ss = x, sc = 1.0;
    for (int k = 1; k <= 12; ++k) {
        ts = -ts * x2 / ((2.0 * k) * (2.0 * k + 1.0));
        tc = -tc * x2 / ((2.0 * k - 1.0) * (2.0 * k));
        ss += ts;
        sc += tc;
    }
    *s = ss;
    *c = sc;
}
}  // namespace

void SinCos(double x, double* s, double* c) {
    const double halfPi = kPi / 2.0;
    // Quadrant by rounding x / (pi/2); the inputs here are small angles and
    // pattern phases, so the plain reduction loses nothing that shows.
    double q = x / halfPi;
    long long n = static_cast<long long>(q >= 0 ? q + 0.5 : q - 0.5);
    const double r = x - static_cast<double>(n) * halfPi;
    double rs, rc;
    SeriesSinCos(r, &rs, &rc);
    switch (static_cast<int>(((n % 4) + 4) % 4)) {
        case 0: *s = rs; *c = rc; break;
        case 1: *s = rc; *c = -rs; break;
        case 2: *s = -rs; *c = -rc; break;
        default: *s = -rc; *c = rs; break;
    }
}

}  // namespace pxsample
