// The flat document photographed: placed on a table in perspective, lit
// unevenly, with glare, blur and noise as the condition asks.
#include <algorithm>
#include <cmath>

#include "sampledocs/DocumentRender.h"
#include "sampledocs/SampleDocs.h"
#include "sampledocs/SampleRandom.h"

namespace pxsample {

namespace {

// Rounds halves away from zero, so -1.5 becomes -2; a bare cast would cut towards zero.
int Round(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }
// The limits are tested before the cast, because a value outside 0 to 255 would wrap in a byte:
// 300 gives 255, not 44.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5)); }

// The ranges MakePhoto draws one photo's parameters from. The defaults describe a level, sharp,
// evenly lit page without noise, so a condition names only what it changes.
struct Setting {
    double rotation = 0;  // in-plane, degrees, up to
    double tilt = 0;      // about each page axis, degrees, up to
    // The share applies to whichever of width or height runs out first.
    double fillLo = 0.7, fillHi = 0.82;  // share of the photo the page spans
    double blurLo = 0, blurHi = 0;       // box-blur radius (three passes)
    double gainLo = 1, gainHi = 1;       // overall light
    double unevenness = 0;               // light falling off across the photo
    // Number of glare spots; a glareHi of 0 skips the draw altogether.
    int glareLo = 0, glareHi = 0;
    double noise = 0;                    // deviation per channel
};

// Scan keeps the defaults, since MakePhoto handles it in a branch of its own that reads no
// setting.
Setting SettingOf(Condition c) {
    Setting s;
    switch (c) {
        case Condition::Scan: break;
        case Condition::Angle: s.rotation = 10; s.tilt = 14; s.unevenness = 0.12; s.noise = 2; break;
        case Condition::Blur: s.rotation = 4; s.tilt = 5; s.blurLo = 1; s.blurHi = 2; s.unevenness = 0.1; s.noise = 2; break;
        case Condition::Dim: s.rotation = 4; s.tilt = 5; s.gainLo = 0.38; s.gainHi = 0.55; s.unevenness = 0.2; s.noise = 3; break;
        case Condition::Glare: s.rotation = 6; s.tilt = 8; s.unevenness = 0.12; s.glareLo = 1; s.glareHi = 3; s.noise = 2; break;
        case Condition::Noise: s.rotation = 6; s.tilt = 8; s.unevenness = 0.1; s.noise = 11; break;
        case Condition::Hard:
            s.rotation = 15; s.tilt = 20; s.fillLo = 0.62; s.blurLo = 0; s.blurHi = 2; s.gainLo = 0.45; s.gainHi = 0.9;
            s.unevenness = 0.3; s.glareLo = 0; s.glareHi = 2; s.noise = 8;
            break;
    }
    return s;
}

// 3 x 3 homography taking (x, y, 1) to (u, v, w).
struct Homography {
    // Stored row by row. Multiplying all nine by one factor changes nothing, because Map divides
    // by w.
    double m[9];
    void Map(double x, double y, double* u, double* v) const {
        // The division by w makes the perspective; points must stay off the line where w is 0.
        const double w = m[6] * x + m[7] * y + m[8];
        *u = (m[0] * x + m[1] * y + m[2]) / w;
        *v = (m[3] * x + m[4] * y + m[5]) / w;
    }
};

// The homography taking src[i] to dst[i] (four points, x y pairs), by
// elimination with partial pivoting.
Homography FromPoints(const double src[8], const double dst[8]) {
    // With m[8] fixed at 1, each point pair gives two linear equations in the other eight entries,
    // from u * w = m[0]x + m[1]y + m[2] and the same for v. Column 8 holds the right-hand side.
    double a[8][9];
    for (int i = 0; i < 4; ++i) {
        const double x = src[2 * i], y = src[2 * i + 1], u = dst[2 * i], v = dst[2 * i + 1];
        const double r1[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
        const double r2[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
        std::copy(r1, r1 + 9, a[2 * i]);
        std::copy(r2, r2 + 9, a[2 * i + 1]);
    }
    for (int col = 0; col < 8; ++col) {
        // The row swap is needed even for ordinary input: a page corner at (0, 0) puts a 0 in
        // a[0][0], which would otherwise become the divisor.
        int pivot = col;
        for (int r = col + 1; r < 8; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        for (int j = 0; j < 9; ++j) std::swap(a[col][j], a[pivot][j]);
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // and each unknown is one division away at the end.
        for (int r = 0; r < 8; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int j = col; j < 9; ++j) a[r][j] -= f * a[col][j];
        }
    }
    Homography h;
    for (int i = 0; i < 8; ++i) h.m[i] = a[i][8] / a[i][i];
    h.m[8] = 1;
    return h;
}

// This is the adjugate, not divided by the determinant. That common factor cancels in Map, but the
// entries can't be compared with those of a true inverse.
Homography Inverse(const Homography& h) {
    const double* m = h.m;
    Homography r;
    r.m[0] = m[4] * m[8] - m[5] * m[7];
    r.m[1] = m[2] * m[7] - m[1] * m[8];
    r.m[2] = m[1] * m[5] - m[2] * m[4];
    r.m[3] = m[5] * m[6] - m[3] * m[8];
    r.m[4] = m[0] * m[8] - m[2] * m[6];
    r.m[5] = m[2] * m[3] - m[0] * m[5];
    r.m[6] = m[3] * m[7] - m[4] * m[6];
    r.m[7] = m[1] * m[6] - m[0] * m[7];
    r.m[8] = m[0] * m[4] - m[1] * m[3];
    return r;
}

// Smooth value noise on a lattice of unit cells.
double LatticeValue(int64_t x, int64_t y, uint64_t salt) {
    // Hashes the cell's coordinates with the salt, so neighbouring cells agree on the corners they
    // share without a stored table. The unsigned casts let negative coordinates wrap in a defined
    // way.
    uint64_t z = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ salt;
    z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9ull;
    z ^= z >> 32;
    // The low 24 bits over 2^24 give a value from 0 to just below 1.
    return static_cast<double>(z & 0xFFFFFF) / 16777216.0;
}

double ValueNoise(double x, double y, uint64_t salt) {
    // Floor, not a cast, keeps the pattern continuous below zero: -0.3 lies in cell -1 at 0.7.
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t ix = static_cast<int64_t>(fx), iy = static_cast<int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    // Eases the fraction so that the slope is 0 at both cell edges and the lattice doesn't show as
    // creases; 0.25 becomes 0.15625.
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    const double a = LatticeValue(ix, iy, salt), b = LatticeValue(ix + 1, iy, salt);
    const double c = LatticeValue(ix, iy + 1, salt), d = LatticeValue(ix + 1, iy + 1, salt);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

// A wooden or stone table top, grain along a turned axis.
struct Table {
    // r, g and b are the base colour on the 0 to 255 scale; ca and sa are the cosine and sine of
    // the grain's angle.
    double r, g, b, contrast, ca, sa;
    uint64_t salt;
    void Colour(double x, double y, uint8_t* p) const {
        const double u = ca * x + sa * y, v = -sa * x + ca * y;
        // The cells are far longer along u than along v, which draws the noise out into streaks.
        // The weights add to 1, so t stays in 0 to 1 and a contrast of 0.6 varies the brightness
        // between 0.7 and 1.3 times the base.
        const double t = 0.6 * ValueNoise(u / 90.0, v / 7.0, salt) + 0.4 * ValueNoise(u / 11.0, v / 2.5, salt + 1);
        const double f = 1.0 + contrast * (t - 0.5);
        p[0] = Clamp8(r * f);
        p[1] = Clamp8(g * f);
        p[2] = Clamp8(b * f);
    }
};

// Blurs along one axis in place; a full blur needs one call for each direction. A running sum
// makes the cost independent of the radius.
void BoxBlurRows(std::vector<double>& img, int w, int h, int radius, bool vertical) {
    const int n = vertical ? h : w, lines = vertical ? w : h;
    std::vector<double> line(static_cast<size_t>(n));
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < 3; ++c) {
            auto at = [&](int i) -> double& {
                const size_t px = vertical ? static_cast<size_t>(i) * static_cast<size_t>(w) + static_cast<size_t>(l)
                                           : static_cast<size_t>(l) * static_cast<size_t>(w) + static_cast<size_t>(i);
                return img[px * 3 + static_cast<size_t>(c)];
            };
            // Works from a copy, since the window still needs old values that the loop has already
            // overwritten in img.
            for (int i = 0; i < n; ++i) line[static_cast<size_t>(i)] = at(i);
            double sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += line[static_cast<size_t>(std::clamp(i, 0, n - 1))];
            for (int i = 0; i < n; ++i) {
                at(i) = sum / (2 * radius + 1);
                sum += line[static_cast<size_t>(std::min(i + radius + 1, n - 1))] -
                       line[static_cast<size_t>(std::max(i - radius, 0))];
            }
        }
    }
}

}  // namespace

// Fixes the geometry first, renders the flat page at the resulting scale, then looks up a page or
// table colour for every photo pixel and adds light, glare, blur and noise in that order. Pose,
// table and light come from one generator, so adding or moving a draw changes everything drawn
// after it. A failed render returns an empty Photo, which EncodeJpeg rejects.
Photo MakePhoto(DocKind kind, const Identity& id, Condition condition, uint32_t seed) {
    Photo photo;
    Truth& t = photo.truth;
    t.kind = kind;
    t.condition = condition;
    t.seed = seed;
    t.id = id;
    t.mrzLines = MrzLines(kind, id);
    // Gives each pair of condition and kind its own stream: Angle with an identity card is 100 + 2
    // + 1 = 103. The numbers run from 100 to 113, clear of the 7 and 500 used below.
    Rng rng(MixSeed(seed, 100 + static_cast<uint64_t>(condition) * 2 + (kind == DocKind::Passport ? 0 : 1)));
    const Setting s = SettingOf(condition);
    const bool passport = kind == DocKind::Passport;

    if (condition == Condition::Scan) {
        // A flatbed at 300 dpi: the page unturned on a dark lid.
        const double k = 300.0 / 25.4;
        // k is pixels per millimetre, about 11.8. The page's seed leaves out the condition, here
        // and in the photographed case.
        RenderedDoc doc = RenderDocument(kind, id, t.mrzLines, k, MixSeed(seed, 7));
        if (!doc.ok) return Photo();
        const int margin = 40;
        photo.width = doc.page.width + 2 * margin;
        photo.height = doc.page.height + 2 * margin;
        Canvas c;
        c.Init(photo.width, photo.height, 58, 60, 64);
        for (int y = 0; y < doc.page.height; ++y)
            std::copy(doc.page.At(0, y), doc.page.At(0, y) + doc.page.width * 3, c.At(margin, y + margin));
        photo.rgb = std::move(c.rgb);
        // The right and bottom corners are outer edges, one past the last page pixel, as in the
        // perspective case.
        const double m = margin, r = margin + doc.page.width, b = margin + doc.page.height;
        const double corners[8] = {m, m, r, m, r, b, m, b};
        std::copy(corners, corners + 8, t.corners);
        t.zoneLeft = doc.zone.left + margin;
        t.zoneTop = doc.zone.top + margin;
        t.zoneRight = doc.zone.right + margin;
        t.zoneBottom = doc.zone.bottom + margin;
        return photo;
    }

    photo.width = passport ? 1600 : 1280;
    photo.height = passport ? 1200 : 960;
    const double wMm = DocWidthMm(kind), hMm = DocHeightMm(kind);

    // The page turned in space and seen through a pinhole: corners in a
    // plane at distance 2.2 page widths, then scaled into the photo.
    const double deg = kPi / 180.0;
    const double rz = rng.Uniform(-s.rotation, s.rotation) * deg;
    const double tx = rng.Uniform(-s.tilt, s.tilt) * deg, ty = rng.Uniform(-s.tilt, s.tilt) * deg;
    double sz, cz, sx, cx, sy, cy;
    SinCos(rz, &sz, &cz);
    SinCos(tx, &sx, &cx);
    SinCos(ty, &sy, &cy);
    const double dist = 2.2 * wMm;
    // Centred on the origin so that the turns pivot about the middle of the page. The order LT,
    // RT, RB, LB must match pageCorners and Truth::corners.
    const double flat[8] = {-wMm / 2, -hMm / 2, wMm / 2, -hMm / 2, wMm / 2, hMm / 2, -wMm / 2, hMm / 2};
    double proj[8];
    for (int i = 0; i < 4; ++i) {
        const double X = flat[2 * i], Y = flat[2 * i + 1];
        // Tilt about x, then about y, then turn in the image plane.
        const double y1 = Y * cx, z1 = Y * sx;
        const double x2 = X * cy + z1 * sy, z2 = -X * sy + z1 * cy;
        const double x3 = x2 * cz - y1 * sz, y3 = x2 * sz + y1 * cz;
        // Points farther away shrink towards the centre: a z2 of 0.22 page widths scales by 2.2 /
        // 2.42, about 0.91.
        proj[2 * i] = x3 * dist / (dist + z2);
        proj[2 * i + 1] = y3 * dist / (dist + z2);
    }
    double minX = proj[0], maxX = proj[0], minY = proj[1], maxY = proj[1];
    for (int i = 1; i < 4; ++i) {
        minX = std::min(minX, proj[2 * i]);
        maxX = std::max(maxX, proj[2 * i]);
        minY = std::min(minY, proj[2 * i + 1]);
        maxY = std::max(maxY, proj[2 * i + 1]);
    }
    const double fill = rng.Uniform(s.fillLo, s.fillHi);
    // The smaller ratio wins, so the tilted outline fits both ways. The outline is in millimetres,
    // which makes scale pixels per millimetre.
    const double scale = std::min(fill * photo.width / (maxX - minX), fill * photo.height / (maxY - minY));
    const double spareX = photo.width - (maxX - minX) * scale, spareY = photo.height - (maxY - minY) * scale;
    // Puts 30 to 70 percent of the free width on the left. An outline 1200 wide in a photo of 1600
    // leaves 400, so its left edge falls between 120 and 280.
    const double offX = rng.Uniform(0.3, 0.7) * spareX - minX * scale;
    const double offY = rng.Uniform(0.3, 0.7) * spareY - minY * scale;
    for (int i = 0; i < 4; ++i) {
        t.corners[2 * i] = proj[2 * i] * scale + offX;
        t.corners[2 * i + 1] = proj[2 * i + 1] * scale + offY;
    }

    // The flat page at about the scale it is seen at.
    RenderedDoc doc = RenderDocument(kind, id, t.mrzLines, scale, MixSeed(seed, 7));
    if (!doc.ok) return Photo();
    const double pageCorners[8] = {0, 0, static_cast<double>(doc.page.width), 0, static_cast<double>(doc.page.width),
                                   static_cast<double>(doc.page.height), 0, static_cast<double>(doc.page.height)};
    // Built from the very corners stored in the truth, so the drawn page and its recorded position
    // can't drift apart.
    const Homography toPhoto = FromPoints(pageCorners, t.corners);
    const Homography toPage = Inverse(toPhoto);

    // The zone's box: the ends of its ink rows seen in the photo.
    {
        // Starts inside out, so the first mapped point replaces all four limits.
        double l = 1e9, tp = 1e9, r = -1e9, b = -1e9;
        for (size_t row = 0; row < doc.zoneRowLeft.size(); ++row) {
            const int lx = doc.zoneRowLeft[row], rx = doc.zoneRowRight[row];
            // A left end beyond the right end marks a row without ink.
            if (lx > rx) continue;
            const double y0 = doc.zone.top + static_cast<double>(row);
            // All four corners of each row's strip are mapped, because after a turn the extreme
            // point may belong to any row. The + 1 takes in the last pixel's full width and
            // height.
            const double pts[8] = {static_cast<double>(lx), y0, static_cast<double>(lx), y0 + 1,
                                   rx + 1.0, y0, rx + 1.0, y0 + 1};
            for (int i = 0; i < 4; ++i) {
                double u, v;
                toPhoto.Map(pts[2 * i], pts[2 * i + 1], &u, &v);
                l = std::min(l, u);
                r = std::max(r, u);
                tp = std::min(tp, v);
                b = std::max(b, v);
            }
        }
        // Rounds outwards so the box holds all the ink: 100.4 to 200.1 becomes 100 to 201.
        t.zoneLeft = static_cast<int>(std::floor(l));
        t.zoneTop = static_cast<int>(std::floor(tp));
        t.zoneRight = static_cast<int>(std::ceil(r));
        t.zoneBottom = static_cast<int>(std::ceil(b));
    }

    Table table;
    {
        const int kindOfTable = rng.Range(0, 2);
        const double woods[3][3] = {{122, 84, 52}, {92, 70, 54}, {104, 104, 100}};
        // Separate factors for each channel shift the hue as well as the brightness.
        table.r = woods[kindOfTable][0] * rng.Uniform(0.85, 1.15);
        table.g = woods[kindOfTable][1] * rng.Uniform(0.85, 1.15);
        table.b = woods[kindOfTable][2] * rng.Uniform(0.85, 1.15);
        table.contrast = rng.Uniform(0.3, 0.6);
        // The sine comes first in SinCos. Half a turn covers every grain direction, since streaks
        // look the same either way round.
        SinCos(rng.Uniform(0, kPi), &table.sa, &table.ca);
        table.salt = rng.Next();
    }

    // Lighting: a gain, a linear fall across the photo and a vignette.
    const double gain = rng.Uniform(s.gainLo, s.gainHi);
    const double gx = rng.Uniform(-s.unevenness, s.unevenness), gy = rng.Uniform(-s.unevenness, s.unevenness);
    struct Spot {
        double x, y, r, a;
    };
    std::vector<Spot> spots;
    const int glares = s.glareHi > 0 ? rng.Range(s.glareLo, s.glareHi) : 0;
    for (int i = 0; i < glares; ++i) {
        // Each spot somewhere on the page, its centre by page fractions.
        double u, v;
        toPhoto.Map(rng.Uniform(0.1, 0.9) * doc.page.width, rng.Uniform(0.15, 0.95) * doc.page.height, &u, &v);
        // Spot sizes follow the photo's width: 48 to 128 pixels at 1600. The last value is the
        // strength at the centre.
        spots.push_back({u, v, rng.Uniform(0.03, 0.08) * photo.width, rng.Uniform(0.5, 0.9)});
    }

    const int w = photo.width, h = photo.height;
    // Kept as doubles until the noise is added, so values are rounded once and may pass 255 on the
    // way.
    std::vector<double> img(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double u, v;
            // Goes backwards from each photo pixel's centre to the page, which leaves no holes as
            // mapping page pixels forwards could.
            toPage.Map(x + 0.5, y + 0.5, &u, &v);
            double px[3];
            if (u >= 0 && v >= 0 && u < doc.page.width && v < doc.page.height) {
                // Page pixel centres lie at half positions, hence the - 0.5: u = 10.5 takes pixel
                // 10 alone and u = 11 mixes 10 and 11 equally. In the outer half pixel the edge
                // pixel is repeated.
                const double fu = std::max(0.0, u - 0.5), fv = std::max(0.0, v - 0.5);
                const int iu = std::min(static_cast<int>(fu), doc.page.width - 1);
                const int iv = std::min(static_cast<int>(fv), doc.page.height - 1);
                const int iu1 = std::min(iu + 1, doc.page.width - 1), iv1 = std::min(iv + 1, doc.page.height - 1);
                const double au = fu - iu, av = fv - iv;
                const uint8_t *p00 = doc.page.At(iu, iv), *p10 = doc.page.At(iu1, iv);
                const uint8_t *p01 = doc.page.At(iu, iv1), *p11 = doc.page.At(iu1, iv1);
                for (int c = 0; c < 3; ++c)
                    px[c] = (p00[c] * (1 - au) + p10[c] * au) * (1 - av) + (p01[c] * (1 - au) + p11[c] * au) * av;
            } else {
                uint8_t tp[3];
                // Uses photo coordinates, so the grain doesn't follow the page's tilt.
                table.Colour(x, y, tp);
                px[0] = tp[0];
                px[1] = tp[1];
                px[2] = tp[2];
            }
            const double nx = (x - w / 2.0) / w, ny = (y - h / 2.0) / h;
            // nx and ny run from -0.5 to 0.5, so a gx of 0.12 brightens the right edge to 1.12 and
            // dims the left to 0.88. The vignette takes half of unevenness at the corners: 15
            // percent for 0.3.
            double light = gain * (1 + gx * nx * 2 + gy * ny * 2) * (1 - 0.25 * s.unevenness * (nx * nx + ny * ny) * 4);
            double glare = 0;
            for (const Spot& sp : spots) {
                // The strength falls to a quarter at distance r and to 1/25 at 2r.
                const double dx = (x - sp.x) / sp.r, dy = (y - sp.y) / sp.r, q = 1 + dx * dx + dy * dy;
                glare += sp.a / (q * q);
            }
            // Overlapping spots could add up to more than 1 and push the blend below past white.
            glare = std::min(glare, 1.0);
            double* out = &img[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3];
            for (int c = 0; c < 3; ++c) {
                const double lit = px[c] * light;
                out[c] = lit + (255 - lit) * glare;
            }
        }
    }

    const double radius = s.blurHi > 0 ? rng.Uniform(s.blurLo, s.blurHi) : 0;
    // A radius drawn below 0.5 rounds to 0 and leaves the photo sharp.
    const int r = Round(radius);
    if (r > 0) {
        // Three box passes come close to a Gaussian. They run after the glare, which softens with
        // the page, and before the noise, which must stay sharp.
        for (int pass = 0; pass < 3; ++pass) {
            BoxBlurRows(img, w, h, r, false);
            BoxBlurRows(img, w, h, r, true);
        }
    }

    photo.rgb.resize(img.size());
    // A generator of its own keeps the noise sequence independent of how many draws the pose and
    // glare took.
    Rng noise(MixSeed(seed, 500));
    for (size_t i = 0; i < img.size(); i += 3) {
        // The common part shifts all three channels together as grey grain; the smaller own part
        // adds colour speckle.
        const double common = s.noise > 0 ? noise.Normalish() * s.noise * 0.7 : 0;
        for (size_t c = 0; c < 3; ++c) {
            const double own = s.noise > 0 ? noise.Normalish() * s.noise * 0.5 : 0;
            photo.rgb[i + c] = Clamp8(img[i + c] + common + own);
        }
    }
    return photo;
}

}  // namespace pxsample
