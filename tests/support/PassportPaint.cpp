#include "support/PassportPaint.h"

#include <cmath>

namespace pxtest {

CardQuadScene PassportScene(const PassportPage& p) {
    CardQuadScene s;
    s.width = p.width, s.height = p.height;
    const double a = p.angle * M_PI / 180, c = std::cos(a), sn = std::sin(a);
    const double dx[4] = {-p.pw / 2, p.pw / 2, -p.pw / 2, p.pw / 2}, dy[4] = {-p.ph / 2, -p.ph / 2, p.ph / 2, p.ph / 2};
    for (int i = 0; i < 4; ++i) {
        s.x[i] = p.cx + dx[i] * c + dy[i] * sn;
        s.y[i] = p.cy - dx[i] * sn + dy[i] * c;
    }
    s.ground = 90, s.card = 215, s.ink = 25, s.texture = 8, s.blur = p.k;
    s.colour = p.colour;
    const double ux = kCardTemplateWidth / p.pw, uy = kCardTemplateHeight / p.ph, k = p.k;
    auto row = [&](double x, double y, double pitch, int n, double w, double h) {
        BlobRow r;
        r.x = x * ux, r.y = y * uy, r.charWidth = w * ux, r.charHeight = h * uy, r.pitch = pitch * ux;
        r.codes.assign(static_cast<size_t>(n), 'A');
        return r;
    };
    if (p.zone) {
        const double left = p.pw * 6 / 125, right = p.pw - p.pw * 8 / 125;
        const double pitch = (right - left - 12 * k) / 43;
        const double bottom = p.ph - p.ph * 7 / 88;
        s.rows.push_back(row(left, bottom - 52 * k, pitch, 44, 12 * k, 20 * k));
        s.rows.push_back(row(left, bottom - 20 * k, pitch, 44, 12 * k, 20 * k));
    }
    for (int i = 0; i < 4; ++i)
        s.rows.push_back(row(p.pw * 0.3, (40 + 45 * i) * k, 19 * k, p.textBlobs - 2 * i, 12 * k, 20 * k));
    for (double mx : {14 * k, p.pw - 32 * k})
        for (double my : {14 * k, p.ph - 32 * k}) s.rows.push_back(row(mx, my, 30 * k, 1, 18 * k, 18 * k));
    return s;
}

}  // namespace pxtest
