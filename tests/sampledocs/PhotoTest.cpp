#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sampledocs/SampleDocs.h"

namespace {

using pxsample::Condition;
using pxsample::DocKind;

const DocKind kKinds[] = {DocKind::Passport, DocKind::IdCard};

pxsample::Photo Make(DocKind kind, Condition c, uint32_t seed) {
    return pxsample::MakePhoto(kind, pxsample::RandomIdentity(kind, seed), c, seed);
}

int Luma(const pxsample::Photo& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    const uint8_t* q = &p.rgb[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 3];
    return (299 * q[0] + 587 * q[1] + 114 * q[2]) / 1000;
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // right, bottom exclusive
};

// Distance of (x, y) inside the truth's page edges (negative outside).
double InsidePage(const pxsample::Truth& t, double x, double y) {
    double d = 1e9;
    for (int i = 0; i < 4; ++i) {
        const double ax = t.corners[2 * i], ay = t.corners[2 * i + 1];
        const double bx = t.corners[(2 * i + 2) % 8], by = t.corners[(2 * i + 3) % 8];
        const double n = std::hypot(bx - ax, by - ay);
        d = std::min(d, ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / n);
    }
    return d;
}

// Signed distance of (x, y) to the left of the line a -> b.
double LeftOf(double ax, double ay, double bx, double by, double x, double y) {
    return ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / std::hypot(bx - ax, by - ay);
}

// Share of the page's height from its bottom edge to (x, y), by the
// distances to the bottom and top edges.
double HeightFromBottom(const pxsample::Truth& t, double x, double y) {
    const double* c = t.corners;
    const double toBottom = LeftOf(c[4], c[5], c[6], c[7], x, y), toTop = LeftOf(c[0], c[1], c[2], c[3], x, y);
    return toBottom / (toBottom + toTop);
}

// Ink measured on the photo: pixels under 70% of the paper's light around
// them (the brightest within 12 pixels, as the light varies across the
// page), in the truth box grown by `grow`, on the page within the zone's
// plain band at its foot (23.2 mm of 88 on a data page, 17.9 of 54 on a
// card), boxed.
Box MeasureZoneInk(const pxsample::Photo& p, int grow) {
    const pxsample::Truth& t = p.truth;
    const int l = std::max(0, t.zoneLeft - grow), r = std::min(p.width, t.zoneRight + grow);
    const int top = std::max(0, t.zoneTop - grow), b = std::min(p.height, t.zoneBottom + grow);
    const int w = r - l, h = b - top, reach = 12;
    const double band = t.kind == DocKind::Passport ? 23.2 / 88 : 17.9 / 54;
    std::vector<int> luma(static_cast<size_t>(w * h)), rowMax(luma.size()), paper(luma.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) luma[static_cast<size_t>(y * w + x)] = Luma(p, l + x, top + y);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int m = 0;
            for (int k = std::max(0, x - reach); k <= std::min(w - 1, x + reach); ++k)
                m = std::max(m, luma[static_cast<size_t>(y * w + k)]);
            rowMax[static_cast<size_t>(y * w + x)] = m;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int m = 0;
            for (int k = std::max(0, y - reach); k <= std::min(h - 1, y + reach); ++k)
                m = std::max(m, rowMax[static_cast<size_t>(k * w + x)]);
            paper[static_cast<size_t>(y * w + x)] = m;
        }
    Box box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y * w + x);
            const double px = l + x + 0.5, py = top + y + 0.5;
            if (luma[i] * 10 < paper[i] * 7 && InsidePage(t, px, py) > 6 && HeightFromBottom(t, px, py) < band) {
                box.left = std::min(box.left, l + x);
                box.right = std::max(box.right, l + x + 1);
                box.top = std::min(box.top, top + y);
                box.bottom = std::max(box.bottom, top + y + 1);
            }
        }
    return box;
}

// A straight scan: the page is the only light area on the dark lid, exactly
// inside the truth corners, and unturned.
TEST(SamplePhoto, ScanCornersBoundTheLightPage) {
    for (DocKind kind : kKinds) {
        const pxsample::Photo p = Make(kind, Condition::Scan, 5);
        ASSERT_GT(p.width, 0) << "fonts missing";
        const double* c = p.truth.corners;
        EXPECT_EQ(c[0], c[6]);  // left edge upright
        EXPECT_EQ(c[1], c[3]);  // top edge level
        // 300 dpi: 125 x 88 mm or 85.6 x 54 mm.
        const double wMm = kind == DocKind::Passport ? 125.0 : 85.6, hMm = kind == DocKind::Passport ? 88.0 : 54.0;
        EXPECT_NEAR(wMm / 25.4 * 300, c[2] - c[0], 1.0);
        EXPECT_NEAR(hMm / 25.4 * 300, c[5] - c[1], 1.0);
        Box light;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                if (Luma(p, x, y) > 150) {
                    light.left = std::min(light.left, x);
                    light.right = std::max(light.right, x + 1);
                    light.top = std::min(light.top, y);
                    light.bottom = std::max(light.bottom, y + 1);
                }
        EXPECT_EQ(static_cast<int>(c[0]), light.left);
        EXPECT_EQ(static_cast<int>(c[1]), light.top);
        EXPECT_EQ(static_cast<int>(c[4]), light.right);
        EXPECT_EQ(static_cast<int>(c[5]), light.bottom);
    }
}

// The truth's zone box is where the zone's ink is, in every condition whose
// ink stays measurable (glare can bleach a part of the zone).
TEST(SamplePhoto, ZoneBoxHoldsTheZoneInk) {
    for (DocKind kind : kKinds) {
        for (Condition c : {Condition::Scan, Condition::Angle, Condition::Blur, Condition::Dim, Condition::Noise}) {
            for (uint32_t seed : {2u, 9u}) {
                const pxsample::Photo p = Make(kind, c, seed);
                ASSERT_GT(p.width, 0);
                SCOPED_TRACE(testing::Message() << pxsample::KindName(kind) << " " << pxsample::ConditionName(c)
                                                << " seed " << seed);
                const pxsample::Truth& t = p.truth;
                const Box ink = MeasureZoneInk(p, 16);
                const int tol = c == Condition::Scan ? 1 : c == Condition::Blur ? 6 : 4;
                EXPECT_NEAR(t.zoneLeft, ink.left, tol);
                EXPECT_NEAR(t.zoneTop, ink.top, tol);
                EXPECT_NEAR(t.zoneRight, ink.right, tol);
                EXPECT_NEAR(t.zoneBottom, ink.bottom, tol);
                // The zone spans most of the page's width.
                const double pageWidth = std::hypot(t.corners[2] - t.corners[0], t.corners[3] - t.corners[1]);
                EXPECT_GT(t.zoneRight - t.zoneLeft, 0.8 * pageWidth);
            }
        }
    }
}

// Photographed pages: light paper just inside each truth corner, darker
// table just outside it.
TEST(SamplePhoto, CornersSitOnThePageEdge) {
    for (DocKind kind : kKinds) {
        for (Condition c : {Condition::Angle, Condition::Blur, Condition::Dim, Condition::Hard}) {
            for (uint32_t seed = 1; seed <= 3; ++seed) {
                const pxsample::Photo p = Make(kind, c, seed);
                ASSERT_GT(p.width, 0);
                SCOPED_TRACE(testing::Message() << pxsample::KindName(kind) << " " << pxsample::ConditionName(c)
                                                << " seed " << seed);
                const double* k = p.truth.corners;
                const double cx = (k[0] + k[2] + k[4] + k[6]) / 4, cy = (k[1] + k[3] + k[5] + k[7]) / 4;
                for (int i = 0; i < 4; ++i) {
                    const double dx = cx - k[2 * i], dy = cy - k[2 * i + 1], n = std::hypot(dx, dy);
                    const int in = Luma(p, static_cast<int>(k[2 * i] + 10 * dx / n), static_cast<int>(k[2 * i + 1] + 10 * dy / n));
                    const int out = Luma(p, static_cast<int>(k[2 * i] - 10 * dx / n), static_cast<int>(k[2 * i + 1] - 10 * dy / n));
                    EXPECT_GT(in, out + 20) << "corner " << i;
                }
            }
        }
    }
}

uint64_t Fnv(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

// A seed fixes every byte; another seed changes the page. The pinned hashes
// hold on every machine the tests run on.
TEST(SamplePhoto, SeedsFixTheBytes) {
    for (DocKind kind : kKinds) {
        for (Condition c : {Condition::Scan, Condition::Hard}) {
            const pxsample::Photo a = Make(kind, c, 7), b = Make(kind, c, 7), other = Make(kind, c, 8);
            EXPECT_EQ(a.rgb, b.rgb);
            EXPECT_EQ(pxsample::TruthJson(a.truth), pxsample::TruthJson(b.truth));
            EXPECT_NE(a.rgb, other.rgb);
            EXPECT_EQ(pxsample::EncodeJpeg(a, 80), pxsample::EncodeJpeg(b, 80));
        }
    }
    const struct {
        DocKind kind;
        Condition condition;
        uint64_t photo, jpeg;
    } kPinned[] = {
        {DocKind::Passport, Condition::Scan, 10758673292308763218ull, 16405859303190408121ull},
        {DocKind::IdCard, Condition::Angle, 16274742793535170901ull, 17471565963914378728ull},
        {DocKind::Passport, Condition::Hard, 7417201282524341220ull, 5160676127588099103ull},
    };
    for (const auto& pin : kPinned) {
        const pxsample::Photo p = Make(pin.kind, pin.condition, 3);
        EXPECT_EQ(pin.photo, Fnv(p.rgb)) << pxsample::KindName(pin.kind) << " " << pxsample::ConditionName(pin.condition);
        EXPECT_EQ(pin.jpeg, Fnv(pxsample::EncodeJpeg(p, 75)));
    }
}

// Identities vary with the seed and never repeat a document number within a
// small run.
TEST(SampleIdentity, SeedsGiveDifferentPeople) {
    for (DocKind kind : kKinds) {
        std::vector<std::string> numbers, surnames;
        for (uint32_t seed = 0; seed < 50; ++seed) {
            const pxsample::Identity id = pxsample::RandomIdentity(kind, seed);
            numbers.push_back(id.documentNumber);
            surnames.push_back(id.surname);
        }
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers.end(), std::adjacent_find(numbers.begin(), numbers.end()));
        std::sort(surnames.begin(), surnames.end());
        EXPECT_GT(std::unique(surnames.begin(), surnames.end()) - surnames.begin(), 10);
    }
}

// The truth file: one JSON object naming the sample and holding its lines.
TEST(SampleTruth, JsonCarriesTheTruth) {
    const pxsample::Photo p = Make(DocKind::IdCard, Condition::Scan, 4);
    const std::string j = pxsample::TruthJson(p.truth);
    EXPECT_EQ('{', j.front());
    EXPECT_EQ('}', j.back());
    EXPECT_EQ(std::string::npos, j.find('\n'));
    EXPECT_NE(std::string::npos, j.find("\"kind\":\"idcard\",\"condition\":\"scan\",\"seed\":4"));
    for (const std::string& line : p.truth.mrzLines) EXPECT_NE(std::string::npos, j.find("\"" + line + "\""));
    EXPECT_NE(std::string::npos, j.find("\"zone\":{\"left\":" + std::to_string(p.truth.zoneLeft) + ","));
}

}  // namespace
