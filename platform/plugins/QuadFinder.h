#pragma once
// The classical card finder of the corner-model and locator stand-ins:
// edges, contours, polygon approximation, convex quadrilaterals, and each
// side refined by a line fitted to the contour points along its middle, so
// that rounded corners give the sides' crossing.
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace pxquad {

struct Quad {
    cv::Point2f p[4];  // clockwise from left-top
    double area = 0;
    cv::Rect box;
};

// Gray copy of caller pixels (1, 8 or 24 bits, rows top first).
inline cv::Mat GrayOf(const unsigned char* pixels, int width, int height, int bitCount, int lineBytes) {
    cv::Mat gray(height, width, CV_8UC1);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(lineBytes);
        unsigned char* out = gray.ptr<unsigned char>(y);
        for (int x = 0; x < width; ++x) {
            if (bitCount == 24) out[x] = static_cast<unsigned char>((29 * row[3 * x] + 150 * row[3 * x + 1] + 77 * row[3 * x + 2]) >> 8);
            else if (bitCount == 8) out[x] = row[x];
            else out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        }
    }
    return gray;
}

inline bool Crossing(const cv::Vec4f& a, const cv::Vec4f& b, cv::Point2f& out) {
    const double det = a[0] * b[1] - a[1] * b[0];
    if (std::fabs(det) < 1e-9) return false;
    const double t = ((b[2] - a[2]) * b[1] - (b[3] - a[3]) * b[0]) / det;
    out = cv::Point2f(static_cast<float>(a[2] + t * a[0]), static_cast<float>(a[3] + t * a[1]));
    return true;
}

// Clockwise from the corner nearest the image's left-top.
inline void OrderClockwise(cv::Point2f p[4]) {
    cv::Point2f c(0, 0);
    for (int i = 0; i < 4; ++i) c += p[i] * 0.25f;
    std::sort(p, p + 4, [c](const cv::Point2f& a, const cv::Point2f& b) {
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
    int first = 0;
    for (int i = 1; i < 4; ++i)
        if (p[i].x + p[i].y < p[first].x + p[first].y) first = i;
    std::rotate(p, p + first, p + 4);
}

// Quadrilaterals over 2 % of the image, largest first.
inline std::vector<Quad> FindQuads(const cv::Mat& gray) {
    std::vector<Quad> quads;
    if (gray.empty() || gray.cols < 16 || gray.rows < 16) return quads;
    cv::Mat blurred, edges;
    cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 1.5);
    cv::Canny(blurred, edges, 40, 120);
    cv::dilate(edges, edges, cv::Mat());
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    const double minArea = 0.02 * gray.cols * gray.rows;
    for (const std::vector<cv::Point>& contour : contours) {
        std::vector<cv::Point> hull, poly;
        cv::convexHull(contour, hull);
        const double perimeter = cv::arcLength(hull, true);
        cv::approxPolyDP(hull, poly, 0.02 * perimeter, true);
        if (poly.size() != 4 || !cv::isContourConvex(poly) || cv::contourArea(poly) < minArea) continue;
        // Each side: a line through the contour points along its middle.
        cv::Vec4f sides[4];
        bool ok = true;
        for (int s = 0; s < 4 && ok; ++s) {
            const cv::Point2f a = poly[static_cast<size_t>(s)], b = poly[static_cast<size_t>((s + 1) % 4)];
            const cv::Point2f d = b - a;
            const double len = std::hypot(d.x, d.y);
            std::vector<cv::Point2f> along;
            for (const cv::Point& q : contour) {
                const cv::Point2f r = cv::Point2f(q) - a;
                const double t = (r.x * d.x + r.y * d.y) / (len * len);
                const double off = std::fabs(r.x * d.y - r.y * d.x) / len;
                if (t > 0.15 && t < 0.85 && off < std::max(4.0, 0.03 * len)) along.push_back(cv::Point2f(q));
            }
            if (along.size() < 5) ok = false;
            else cv::fitLine(along, sides[s], cv::DIST_L2, 0, 0.01, 0.01);
        }
        if (!ok) continue;
        Quad quad;
        for (int s = 0; s < 4 && ok; ++s) ok = Crossing(sides[(s + 3) % 4], sides[s], quad.p[s]);
        if (!ok) continue;
        OrderClockwise(quad.p);
        std::vector<cv::Point2f> pts(quad.p, quad.p + 4);
        quad.area = cv::contourArea(pts);
        quad.box = cv::boundingRect(pts);
        quads.push_back(quad);
    }
    std::sort(quads.begin(), quads.end(), [](const Quad& a, const Quad& b) { return a.area > b.area; });
    return quads;
}

}  // namespace pxquad
