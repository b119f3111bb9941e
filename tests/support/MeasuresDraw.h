#pragma once
// Fixtures for the measure, filter and skew tests: gray and 1-bit images
// drawn in code (anti-aliased strokes, discs, rectangles, a stroke font) and
// text pages rotated by a known angle; card scenes (turned, rounded, cut by
// the frame) on a textured ground for the line detectors.
#include <stdint.h>

#include <string>
#include <vector>

#include "image/core/RawImage.h"
#include "kernel/Kernal.h"

namespace pxtest {

// An 8-bit image of the given size filled with value.
void MakeGray(CRawImage& image, int width, int height, int value);
// 24-bit with every pixel (blue, green, red).
void MakeColor(CRawImage& image, int width, int height, int blue, int green, int red);
void MakeBinary(CRawImage& image, int width, int height);
// 8-bit, every pixel drawn from a seeded generator over 0..255.
void RandomGray(CRawImage& image, int width, int height, uint32_t seed);

inline unsigned char& Px(CRawImage& image, int x, int y) { return image.m_lpRows[y][x]; }
inline bool IsBlack(const CRawImage& image, int x, int y) {
    return (image.m_lpRows[y][x >> 3] & (0x80 >> (x & 7))) != 0;
}
void PutBlack(CRawImage& image, int x, int y);
// Black over [left, right) x [top, bottom), clipped to the image.
void FillBinaryRect(CRawImage& image, int left, int top, int right, int bottom);
void FillGrayRect(CRawImage& image, int left, int top, int right, int bottom, int value);

// Deterministic pseudo-random numbers (independent of libc's generators).
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1)); }
private:
    uint32_t m_state;
};

// A scene of dark shapes on a light ground, rendered with 4 x 4 supersampling
// into an 8-bit image: coverage c gives ground - c * (ground - ink).
class GrayScene {
public:
    GrayScene(int width, int height) : m_width(width), m_height(height) {}
    void Stroke(double x0, double y0, double x1, double y1, double thickness);
    void Disc(double cx, double cy, double radius);
    void Ring(double cx, double cy, double radius, double thickness);
    void Rect(double left, double top, double right, double bottom);
    // Filled rectangle width x height centred on (cx, cy), turned by angle
    // degrees anticlockwise on the screen, corners rounded by radius.
    void RotatedRect(double cx, double cy, double width, double height, double angle, double radius = 0);
    // Text in a simple stroke font (capital letters, digits, space) with the
    // top-left of the first character at (x, y); letters are size high.
    void Text(const std::string& text, double x, double y, double size, double thickness);
    void Render(CRawImage& image, int ground, int ink) const;

private:
    struct Shape {
        int kind;  // 0 stroke, 1 disc, 2 ring, 3 rect, 4 rotated rect
        double a, b, c, d, e;
        double f = 0;
    };
    int m_width;
    int m_height;
    std::vector<Shape> m_shapes;
};

// Adds a deterministic noise of amplitude up to +/- amplitude to every pixel.
void AddNoise(CRawImage& image, int amplitude, uint32_t seed);

// A smooth mottled ground of gray levels around `mean` (+/- amplitude) with
// a fine grain, seeded.
void DrawTexture(CRawImage& image, int width, int height, int mean, int amplitude, uint32_t seed);
// Gaussian blur of an 8-bit image in place (sigma in pixels).
void GaussianBlur(CRawImage& image, double sigma);

// A plain light card on a textured darker ground, blurred like a camera
// picture. The corners are where the card's outline meets, in image pixels
// (they may lie outside the frame).
struct CardScene {
    int width = 1280, height = 720;
    double cx = 640, cy = 360;            // card centre
    double cardWidth = 640, cardHeight = 404;
    double angle = 0;                     // degrees anticlockwise on the screen
    double radius = 0;                    // corner radius
    int ground = 80, card = 200;
    int texture = 18;                     // amplitude of the ground's texture
    double blur = 1.6;                    // sigma
    bool text = true;                     // a few rows of dark text on the card
    uint32_t seed = 7;
    // Top-left, top-right, bottom-right, bottom-left of the card.
    void Corners(double x[4], double y[4]) const;
};
void DrawCardScene(CRawImage& image, const CardScene& scene);
// The three standard scenes: turned by angle degrees; with round corners;
// pushed over the right edge of the frame.
CardScene RotatedCardScene(double angle);
CardScene RoundedCardScene(double radius);
CardScene CutCardScene();

// A card-like photo: a light card with rounded corners on a darker
// background, a portrait disc, frame lines and rows of text.
void DrawCard(CRawImage& image, int width, int height, uint32_t seed);
// A page of dark text lines (stroke font) on white.
void DrawTextPage(CRawImage& image, int width, int height, uint32_t seed);

// A page of text lines made of character-sized blocks, rotated by angle
// radians about the page centre (positive: text rising to the right),
// rendered black on white into an 8-bit (bitCount 8) or 1-bit image.
void DrawRotatedBlockPage(CRawImage& image, int width, int height, double angle, int bitCount);

// ---- Cards given by their four corners (perspective) ----

// Card contents are drawn in the card's template frame of 856 x 540 units
// and mapped into the scene with the projective transform of the corners.
constexpr double kCardTemplateWidth = 856;
constexpr double kCardTemplateHeight = 540;

// A row of character-sized blobs in template units: blob i covers
// [x + i * pitch, x + i * pitch + charWidth) x [y, y + charHeight) and
// carries code codes[i]; a space leaves a gap.
struct BlobRow {
    double x = 60, y = 60;
    double charWidth = 22, charHeight = 34, pitch = 30;
    std::string codes;
};

// One painted blob: its code and its box in scene pixels (right and bottom
// exclusive: the bounding box of its mapped corners, clipped to the frame).
struct PaintedBlob {
    uint16_t code = 0;
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct CardQuadScene {
    int width = 1280, height = 720;
    // Where the template's left-top, right-top, left-bottom and right-bottom
    // corners land, in scene pixels (they may lie outside the frame).
    double x[4] = {340, 940, 340, 940};
    double y[4] = {170, 170, 548, 548};
    double radius = 0;          // corner radius in template units
    int ground = 80, card = 200, ink = 30;  // light print on a dark card: card < ink
    int texture = 18;           // amplitude of the ground's texture
    double blur = 1.2;          // Gaussian sigma; 0 none
    // A glare spot: brightness added towards 255 with a Gaussian fall-off.
    double glareX = 0, glareY = 0, glareSigma = 0;
    bool colour = false;        // 24-bit with a slight warm tint
    uint32_t seed = 7;
    std::vector<BlobRow> rows;
};
// Three rows of blobs (codes from 'A' on) inside the template frame.
std::vector<BlobRow> StandardBlobRows();
// 8-bit or (colour) 24-bit scene; blobs receives every painted blob.
void DrawCardQuadScene(CRawImage& image, const CardQuadScene& scene, std::vector<PaintedBlob>* blobs = nullptr);
// True when scene pixel (x, y) lies inside the card's outline.
bool InsideCardQuad(const CardQuadScene& scene, double x, double y);
// The blobs of an image of width x height after quarter clockwise turns
// (as CRawImage::Rotate code 1 turns an image).
std::vector<PaintedBlob> TurnBlobs(const std::vector<PaintedBlob>& blobs, int width, int height, int quarters);

// Recognition for the recognition bridge's kernel seam: answers the code of
// the painted blob that overlaps the asked rectangle most (distances 100
// and 400), or code 0 with distance 900 when none does.
//
// With a reference (the upright 8-bit scene), the script tells which of its
// four quarter-turned copies it is asked about by the pixels under the
// rectangle, looks the blob up in that copy, and reads it well (100, 400)
// only in the upright copy; in a turned one the same code comes with
// distances 600 and 700, as a turned glyph matches poorly.
class BlobRecogScript {
public:
    std::vector<PaintedBlob> blobs;
    int recognitions = 0;
    void SetReference(const CRawImage& upright, const std::vector<PaintedBlob>& uprightBlobs);
    // Puts this script behind the bridge (until IPRecogResetState).
    void Install();
    static int Init(int mainType, int subType, const char* dir);
    static int SetParameter(int mainType, int subType, int filterType, int fillingMethod);
    static int RecogChar(const OCR_REGION* region, OCR_RESULT* result);
    static BlobRecogScript*& Current();

private:
    struct View {
        CRawImage image;
        std::vector<PaintedBlob> blobs;
    };
    std::vector<View> m_views;  // quarter turns 0..3
};

}  // namespace pxtest
