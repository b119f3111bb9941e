// Every CRawImage operation on images with no or very few pixels: zero width
// or height (which still have a row table), single pixels, single rows and
// columns, for 1-, 8- and 24-bit images at ordinary and absurd resolutions,
// with rectangles and points inside, partly and wholly outside the image and
// parameters at the ends of their range. Under the sanitizers the sweep shows
// reads and writes out of bounds and arithmetic overflow; it checks only that
// each operation answers a result code its contract allows and leaves every
// image it wrote with a buffer that matches its geometry.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/core/RawImage.h"

namespace {

struct Shape {
    int w, h;
};

// 0 x h, w x 0, 0 x 0, 1 x 1, 1 x n, n x 1, 2 x 2; n spans more than one
// 32-bit word of a 1-bit row.
const Shape kShapes[] = {{0, 5}, {5, 0}, {0, 0}, {1, 1}, {1, 37}, {37, 1}, {2, 2}};

// A pattern with black runs, dark and reddish pixels, or every pixel ink.
void Paint(CRawImage& img, bool allInk) {
    for (int y = 0; y < img.m_nHeight; ++y) {
        unsigned char* row = img.m_lpRows[y];
        for (int x = 0; x < img.m_nWidth; ++x) {
            // v runs from 0 to 6, and three of its seven values are ink. Along row 0 it goes 0, 5,
            // 3, 1, 6, 4, 2, so columns 6 and 7 form a short black run.
            const int v = (x * 5 + y * 3) % 7;
            const bool ink = allInk || v < 3;
            switch (img.m_nBitCount) {
            case 1:
                // The leftmost pixel is the top bit: x = 10 goes to byte 1 with mask 0x20. Bits
                // are only set here, so paper pixels keep what the fresh buffer holds.
                if (ink) row[x >> 3] = static_cast<unsigned char>(row[x >> 3] | (0x80 >> (x & 7)));
                break;
            // Both formulas stay within a byte: ink reaches 20 * 6 = 120 when everything is ink,
            // and paper lies between 201 and 228.
            case 8: row[x] = static_cast<unsigned char>(ink ? 20 * v : 255 - 9 * v); break;
            case 24:
                // Bytes are in blue, green, red order. Red at 200 stays above green even for v =
                // 6, where green is 180, so ink pixels look reddish and give the red and black
                // separation something to find.
                row[3 * x] = static_cast<unsigned char>(ink ? 10 : 250);
                row[3 * x + 1] = static_cast<unsigned char>(ink ? 30 * v : 240);
                row[3 * x + 2] = static_cast<unsigned char>(ink ? 200 : 245);
                break;
            case 16:
                // YUY2 packs two bytes per pixel, brightness first and then a colour byte that two
                // neighbouring pixels share. An odd width therefore ends in half a pair, a case
                // the conversions have to survive.
                row[2 * x] = static_cast<unsigned char>(ink ? 16 : 235);
                row[2 * x + 1] = static_cast<unsigned char>(40 * v);
                break;
            default: break;
            }
        }
    }
}

// Builds a painted image for the sweep. YUY2 needs its own initialiser, which takes no resolution;
// the other depths start at 300 dpi, and a caller may overwrite that before running an operation.
CRawImage Make(int w, int h, int bits, bool allInk = false) {
    CRawImage img;
    if (bits == 16)
        img.InitYUY2(w, h, 16);
    else
        img.Init(w, h, bits, 300);
    Paint(img, allInk);
    return img;
}

// Reads every byte an image claims to hold and checks that its rows are long
// enough for its width: a geometry that does not match its buffer shows here.
void Touch(const CRawImage& img, const std::string& what) {
    // An image that holds nothing, such as a fresh destination the operation did not write, has no
    // geometry to verify, so the check ends here.
    if (img.IsEmpty()) return;
    ASSERT_GE(img.m_nWidth, 0) << what;
    ASSERT_GE(img.m_nHeight, 0) << what;
    // Computed in 64 bits so that a wrong, huge width cannot overflow the check itself. A 37 pixel
    // row needs (37 + 7) / 8 = 5 bytes at 1 bit and 111 bytes at 24 bits; kind 2 counts two bytes
    // per pixel.
    const int64_t need = img.m_nKind == 2 ? 2 * static_cast<int64_t>(img.m_nWidth)
                                          : (static_cast<int64_t>(img.m_nWidth) * img.m_nBitCount + 7) / 8;
    // A failed assertion returns from this function only, which is why it returns void; the sweep
    // goes on with its next image.
    ASSERT_GE(img.m_nLineBytes, need) << what;
    unsigned sum = 0;
    for (int y = 0; y < img.m_nHeight; ++y) {
        const unsigned char* row = img.m_lpRows[y];
        ASSERT_NE(nullptr, row) << what;
        for (int i = 0; i < img.m_nLineBytes; ++i) sum += row[i];
    }
    // The volatile copy makes the sum observable. Without it the compiler could drop the loop, and
    // a sanitizer would have no reads to check.
    volatile unsigned keep = sum;
    (void)keep;
}

// Rectangles and points relative to an image of w x h pixels.
const int kRectKinds = 9;
// Kinds 0 to 7 have their own case and 8 falls to the default, so a new case needs kRectKinds
// raised with it. On zero-sized images several kinds change meaning: with w = 0 and h = 5, kind 7
// becomes {-1, 4, 0, 5} and lies outside.
tagRECT RectFor(int kind, int w, int h) {
    switch (kind) {
    case 0: return {0, 0, w, h};                          // the whole image
    case 1: return {0, 0, 0, 0};                          // "whole image" or nothing
    case 2: return {-3, -2, w + 4, h + 5};                // partly outside on every side
    case 3: return {w + 2, h + 2, w + 9, h + 9};          // wholly right of and below
    case 4: return {-9, -9, -2, -2};                      // wholly left of and above
    case 5: return {2, 2, 1, 1};                          // inverted
    case 6: return {0, 0, 1, 1};                          // the first pixel
    case 7: return {w - 1, h - 1, w, h};                  // the last pixel
    // Right minus left is 2^32 - 1 here, which does not fit an int, so an operation that computes
    // the width before clamping would overflow.
    default: return {INT_MIN, INT_MIN, INT_MAX, INT_MAX};  // the whole int range
    }
}

const int kPointKinds = 7;
// Kind 4 is the first point past the bottom right corner, and the default mixes both ends of the
// int range so that adding a size or an offset to it overflows. On a 1 x 1 image kinds 0, 1 and 2
// are the same point.
tagPOINT PointFor(int kind, int w, int h) {
    switch (kind) {
    case 0: return {0, 0};
    case 1: return {w / 2, h / 2};
    case 2: return {w - 1, h - 1};
    case 3: return {-1, -1};
    case 4: return {w, h};
    case 5: return {-100000, 100000};
    default: return {INT_MAX, INT_MIN};
    }
}

// Corner sets top-left, top-right, bottom-left, bottom-right: the image's
// own corners, a quadrilateral partly outside, one wholly outside, all four
// in one point, and the ends of the int range.
const int kQuadKinds = 5;
// Fills the caller's array of four points. The order matters, because the perspective operations
// receive the corners one after another in exactly this sequence.
void QuadFor(int kind, int w, int h, tagPOINT c[4]) {
    switch (kind) {
    // For a zero width w - 1 is -1, so the right corners end up left of the left ones and the
    // quadrilateral is mirrored.
    case 0: c[0] = {0, 0}, c[1] = {w - 1, 0}, c[2] = {0, h - 1}, c[3] = {w - 1, h - 1}; break;
    case 1: c[0] = {-5, -3}, c[1] = {w + 6, 1}, c[2] = {-2, h + 4}, c[3] = {w + 3, h + 7}; break;
    case 2: c[0] = {w + 10, h + 10}, c[1] = {w + 30, h + 12}, c[2] = {w + 9, h + 40}, c[3] = {w + 33, h + 41}; break;
    // Four equal corners enclose no area, so the equations for the perspective mapping have no
    // unique solution and a division by zero is near.
    case 3: c[0] = c[1] = c[2] = c[3] = {0, 0}; break;
    default:
        // The small offsets keep the shape from being an exact rectangle, so the general
        // perspective case runs with differences that exceed an int.
        c[0] = {INT_MIN, INT_MIN}, c[1] = {INT_MAX, INT_MIN + 5}, c[2] = {INT_MIN + 3, INT_MAX},
        c[3] = {INT_MAX - 2, INT_MAX - 1};
        break;
    }
}

// What a result may be: 1, 0 or 1, or a pixel count of the image.
enum class Allowed { One, ZeroOrOne, Count };

// One entry of the sweep: a call with its parameters fixed, the codes it may answer, and whether
// it runs once per kind of destination. The image arrives at run time, so one entry serves every
// shape, depth and resolution.
struct Op {
    std::string name;
    // The destination (null, a fresh image, an image holding other pixels or
    // the image itself) where the operation takes one; ignored otherwise.
    std::function<int(CRawImage& img, CRawImage* destination)> run;
    Allowed allowed;
    // When false, the sweep runs the entry only with a null destination, since the other kinds
    // would repeat the same call.
    bool takesDestination;
};

std::string Str(long long v) { return std::to_string(v); }

// Builds the table that the sweep walks through. Each entry's name carries its parameters, because
// it is what a failure message shows. Nothing runs here; the calls are stored as functions and
// executed later against images of every shape.
std::vector<Op> Operations() {
    std::vector<Op> ops;
    // Holds a reference to the local list, which is fine because it is used only while this
    // function runs. The stored functions outlive it, so they capture their parameters by value.
    auto add = [&ops](std::string name, Allowed allowed, bool takesDestination,
                      std::function<int(CRawImage&, CRawImage*)> run) {
        ops.push_back(Op{std::move(name), std::move(run), allowed, takesDestination});
    };
    const auto One = Allowed::One;
    const auto Bool = Allowed::ZeroOrOne;
    const auto Count = Allowed::Count;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // ---- pixel access ----
    for (int k = 0; k < kPointKinds; ++k) {
        const std::string at = " point " + Str(k);
        // The point is worked out inside the function because it depends on the size of the image,
        // which is not known when the entry is made.
        add("GetBincolor" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            const tagPOINT q = PointFor(k, img.m_nWidth, img.m_nHeight);
            bool black = false;
            return img.GetBincolor(q.x, q.y, &black);
        });
        add("GetBincolor(rows)" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            const tagPOINT q = PointFor(k, img.m_nWidth, img.m_nHeight);
            bool black = false;
            return img.GetBincolor(img.m_lpRows, q.x, q.y, &black);
        });
        // The unsigned long argument selects the colour overload, while the bool below selects the
        // black and white one. Both take the row before the column, so q.y comes first. The colour
        // form has to answer 1 even for points outside, the other may answer 0.
        add("Setpointcolor(colour)" + at, One, false, [k](CRawImage& img, CRawImage*) {
            const tagPOINT q = PointFor(k, img.m_nWidth, img.m_nHeight);
            return img.Setpointcolor(q.y, q.x, 0x00123456ul);
        });
        add("Setpointcolor(black)" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            const tagPOINT q = PointFor(k, img.m_nWidth, img.m_nHeight);
            return img.Setpointcolor(q.y, q.x, true);
        });
    }

    // ---- operations without an operator ----
    for (int n : {2, 3, 4, 5, 16, INT_MAX})
        add("ReduceImage " + Str(n), One, true, [n](CRawImage& img, CRawImage* d) {
            // The result code is not looked at; the wrapper answers 1 itself, so this entry tests
            // only memory access and the geometry left behind. INT_MAX as divisor is far larger
            // than any image in the sweep.
            img.ReduceImage(d, n);
            return 1;
        });
    for (int k = 0; k < kPointKinds; ++k) {
        const std::string at = " point " + Str(k);
        // Source and target share one buffer, so at an offset such as (w / 2, h / 2) the copy
        // reads from pixels it is also writing.
        add("PastImage(itself)" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            return img.PastImage(img, PointFor(k, img.m_nWidth, img.m_nHeight));
        });
        add("BinPastImage(itself)" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            return img.BinPastImage(img, PointFor(k, img.m_nWidth, img.m_nHeight));
        });
        for (int bits : {1, 8, 24}) {
            const std::string sb = " " + Str(bits) + "-bit";
            add("PastImage(4 x 3" + sb + " source)" + at, Bool, false, [k, bits](CRawImage& img, CRawImage*) {
                CRawImage source = Make(4, 3, bits);
                return img.PastImage(source, PointFor(k, img.m_nWidth, img.m_nHeight));
            });
            // The roles are turned round: the degenerate image is the source, and the points are
            // placed relative to the 6 x 5 target. That target is local, so the later geometry
            // check does not cover it.
            add("PastImage(into 6 x 5" + sb + ")" + at, Bool, false, [k, bits](CRawImage& img, CRawImage*) {
                CRawImage target = Make(6, 5, bits);
                return target.PastImage(img, PointFor(k, 6, 5));
            });
            // A 40 pixel row is longer than one 32-bit word, so pasting at (20, 2) starts in the
            // middle of a word.
            add("BinPastImage(into 40 x 5" + sb + ")" + at, Bool, false, [k, bits](CRawImage& img, CRawImage*) {
                CRawImage target = Make(40, 5, bits);
                return target.BinPastImage(img, PointFor(k, 40, 5));
            });
        }
    }
    add("SetPTParams/transformPoint", One, false, [](CRawImage& img, CRawImage*) {
        const int w = img.m_nWidth, h = img.m_nHeight;
        int x = 0, y = 0;
        img.SetPTParams(0, 0, w, 0, 0, h, w, h, 0, 0, 0, 0, 0, 0, 0, 0);
        img.transformPoint(w, h, x, y);
        // The second call swaps the two corner sets, so one quadrilateral is a single point in
        // either direction. The transformed coordinates are not compared; the calls must only
        // finish without a fault.
        img.SetPTParams(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, w, 0, 0, h, w, h);
        img.transformPoint(INT_MAX, INT_MIN, x, y);
        return 1;
    });
    // In this sweep the two YUY2 conversions meet images of the wrong kind, 1, 8 and 24 bits, and
    // may refuse with 0. The second test gives them real YUY2 data.
    add("ConVertYUY2ToGray", Bool, true, [](CRawImage& img, CRawImage* d) { return img.ConVertYUY2ToGray(d); });
    add("ConVertYUY2ToRGB888", Bool, true, [](CRawImage& img, CRawImage* d) { return img.ConVertYUY2ToRGB888(d); });

    // ---- colour and depth conversions ----
    for (int mode : {-1, 0, 4, 13, INT_MIN})
        add("TrueColorToGray " + Str(mode), One, true,
            [mode](CRawImage& img, CRawImage* d) { return img.TrueColorToGray(d, mode); });
    add("GrayToTrueColor", Bool, true, [](CRawImage& img, CRawImage* d) { return img.GrayToTrueColor(d); });
    add("BinToGray", Bool, true, [](CRawImage& img, CRawImage* d) { return img.BinToGray(d); });
    add("BinToTrueColor", Bool, true, [](CRawImage& img, CRawImage* d) { return img.BinToTrueColor(d); });
    // Each row is one call. The rows with type 3 pass a 256-entry table, except the last of them,
    // which passes null for it, and INT_MAX stands for a type outside the usual values.
    const struct {
        int type, amount, channel;
        bool table;
    } adjustments[] = {{0, 0, 0, false},       {1, 30, 0, false}, {1, INT_MIN, 0, false}, {2, 100, 0, false},
                       {2, INT_MAX, 0, false}, {3, 0, 0, true},   {3, 0, 1, true},        {3, 0, INT_MIN, true},
                       {3, 0, 0, false},       {INT_MAX, 0, 0, false}};
    for (const auto& a : adjustments)
        add("AdjustColor type " + Str(a.type) + " amount " + Str(a.amount) + " channel " + Str(a.channel) +
                (a.table ? "" : " no table"),
            One, true, [a](CRawImage& img, CRawImage* d) {
                unsigned char table[256];
                for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(255 - i);
                return img.AdjustColor(d, a.type, a.amount, a.table ? table : nullptr, a.channel);
            });
    // Zero would divide by zero if the exponent is inverted, a negative value raises zero to a
    // negative power, and NaN and infinity survive the cast to float unchanged.
    for (double gamma : {0.5, -2.0, 0.0, nan, inf})
        add("GammaCorrection " + std::to_string(gamma), One, true,
            [gamma](CRawImage& img, CRawImage* d) { return img.GammaCorrection(d, static_cast<float>(gamma)); });
    add("LayerRedBlack", Count, true, [](CRawImage& img, CRawImage* d) {
        CRawImage black;
        return img.LayerRedBlack(d, &black);
    });
    // Both outputs are the same object, and with the destination kind "itself" the source is that
    // object too, so the three roles coincide. In place, both pointers are null.
    add("LayerRedBlack(one image twice)", Count, true, [](CRawImage& img, CRawImage* d) {
        return img.LayerRedBlack(d, d);
    });
    for (int k = 0; k < kRectKinds; ++k)
        add("ExtractTextColor rect " + Str(k), Bool, false, [k](CRawImage& img, CRawImage*) {
            unsigned long background = 0, text = 0;
            return img.ExtractTextColor(RectFor(k, img.m_nWidth, img.m_nHeight), background, text);
        });
    for (int mode : {0, 1, 2, INT_MIN}) {
        add("GrayEdgeExtract " + Str(mode), One, true,
            [mode](CRawImage& img, CRawImage* d) { return img.GrayEdgeExtract(d, mode); });
        add("coBlurAverage_c " + Str(mode), One, true,
            [mode](CRawImage& img, CRawImage* d) { return img.coBlurAverage_c(d, mode); });
    }

    // ---- crop, paste, assemble and erase ----
    for (int k = 0; k < kRectKinds; ++k) {
        const std::string rk = " rect " + Str(k);
        add("Crop" + rk, Bool, true, [k](CRawImage& img, CRawImage* d) {
            return img.Crop(d, RectFor(k, img.m_nWidth, img.m_nHeight));
        });
        // Two sides, two colours and nine rectangles give 36 entries, which include filling
        // nothing, everything, and everything but nothing.
        for (int side : {0, 1})
            for (unsigned long colour : {0ul, 0x00FFFFFFul})
                add("EraseRect side " + Str(side) + " colour " + Str(static_cast<long long>(colour)) + rk, Bool, true,
                    [k, side, colour](CRawImage& img, CRawImage* d) {
                        return img.EraseRect(d, RectFor(k, img.m_nWidth, img.m_nHeight), colour, side);
                    });
        add("Invert" + rk, Bool, true, [k](CRawImage& img, CRawImage* d) {
            return img.Invert(d, RectFor(k, img.m_nWidth, img.m_nHeight));
        });
        for (int size : {2, 4, 0, -3, INT_MAX, INT_MIN})
            add("DescreenRect size " + Str(size) + rk, Bool, true, [k, size](CRawImage& img, CRawImage* d) {
                tagRECT rect = RectFor(k, img.m_nWidth, img.m_nHeight);
                return img.DescreenRect(rect, size, d);
            });
        add("AdjustRect" + rk, Bool, false, [k](CRawImage& img, CRawImage*) {
            tagRECT rect = RectFor(k, img.m_nWidth, img.m_nHeight);
            return img.AdjustRect(rect);
        });
    }
    for (int k = 0; k < kPointKinds; ++k) {
        const std::string at = " point " + Str(k);
        add("Paste(itself)" + at, Bool, false, [k](CRawImage& img, CRawImage*) {
            return img.Paste(&img, PointFor(k, img.m_nWidth, img.m_nHeight));
        });
        for (int bits : {1, 8, 24}) {
            const std::string sb = " " + Str(bits) + "-bit";
            add("Paste(4 x 3" + sb + " piece)" + at, Bool, false, [k, bits](CRawImage& img, CRawImage*) {
                CRawImage piece = Make(4, 3, bits);
                return img.Paste(&piece, PointFor(k, img.m_nWidth, img.m_nHeight));
            });
            add("Paste(into 6 x 5" + sb + ")" + at, Bool, false, [k, bits](CRawImage& img, CRawImage*) {
                CRawImage target = Make(6, 5, bits);
                return target.Paste(&img, PointFor(k, 6, 5));
            });
        }
        for (int colour : {0, 1, INT_MIN})
            for (int eight : {0, 1})
                add("FillBin2BlockColor colour " + Str(colour) + " eight " + Str(eight) + at, One, false,
                    [k, colour, eight](CRawImage& img, CRawImage*) {
                        return img.FillBin2BlockColor(PointFor(k, img.m_nWidth, img.m_nHeight), colour, eight);
                    });
    }
    for (int mode : {0, 1, 2, INT_MIN}) {
        const std::string ms = " mode " + Str(mode);
        // A null destination is replaced by the image, so the result is written over both of its
        // inputs.
        add("Combinate(itself)" + ms, Bool, true, [mode](CRawImage& img, CRawImage* d) {
            return img.Combinate(&img, d ? d : &img, mode);
        });
        // Swapping width and height pairs 1 x 37 with 37 x 1, so neither the widths nor the
        // heights match. In place, a local image takes the result, and only the final check of the
        // unchanged input remains.
        add("Combinate(transposed)" + ms, Bool, true, [mode](CRawImage& img, CRawImage* d) {
            CRawImage second = Make(img.m_nHeight, img.m_nWidth, img.m_nBitCount), result;
            return img.Combinate(&second, d ? d : &result, mode);
        });
        add("Combinate(no second)" + ms, Bool, true,
            [mode](CRawImage& img, CRawImage* d) { return img.Combinate(nullptr, d, mode); });
        for (int bits : {1, 8, 24}) {
            // The second image has rows of the right width but none of them, and its depth often
            // differs from the first one. The 0 wide entry below does the same for the other
            // direction.
            add("Combinate(0 high, " + Str(bits) + "-bit)" + ms, Bool, true, [mode, bits](CRawImage& img, CRawImage* d) {
                CRawImage second = Make(img.m_nWidth, 0, bits), result;
                return img.Combinate(&second, d ? d : &result, mode);
            });
            add("Combinate(0 wide, " + Str(bits) + "-bit)" + ms, Bool, true, [mode, bits](CRawImage& img, CRawImage* d) {
                CRawImage second = Make(0, img.m_nHeight, bits), result;
                return img.Combinate(&second, d ? d : &result, mode);
            });
        }
    }
    for (int direction : {0, 1}) {
        // The inputs are separate copies, so the receiving image can be overwritten freely. The
        // next entry passes the image itself as both inputs and, in place, as the output too.
        add("Assemble direction " + Str(direction), One, true, [direction](CRawImage& img, CRawImage* d) {
            CRawImage first(img), second(img);
            return (d ? *d : img).Assemble(&first, &second, direction);
        });
        add("Assemble(itself) direction " + Str(direction), One, true, [direction](CRawImage& img, CRawImage* d) {
            return img.Assemble(&img, d ? d : &img, direction);
        });
    }
    for (tagSIZE size : {tagSIZE{2, 2}, tagSIZE{1, 1}, tagSIZE{0, 0}, tagSIZE{-1, -1}, tagSIZE{50, 50},
                         tagSIZE{INT_MAX, 3}, tagSIZE{INT_MIN, INT_MIN}})
        add("CreatThumbImage " + Str(size.cx) + " x " + Str(size.cy), Bool, true,
            [size](CRawImage& img, CRawImage* d) { return img.CreatThumbImage(d, size); });
    add("FlipHori", Bool, true, [](CRawImage& img, CRawImage* d) { return img.FlipHori(d); });
    add("FlipVert", Bool, true, [](CRawImage& img, CRawImage* d) { return img.FlipVert(d); });
    const int holeLimits[][3] = {{40, 160, 10}, {1, 3, 1}, {INT_MIN, INT_MAX, 1}, {INT_MAX, INT_MAX, INT_MAX}};
    // Capturing l by value copies the three limits, so the stored function does not depend on this
    // loop or on the local array.
    for (const auto& l : holeLimits)
        add("EraseBlackHole " + Str(l[0]) + " " + Str(l[1]) + " " + Str(l[2]), Bool, true,
            [l](CRawImage& img, CRawImage* d) { return img.EraseBlackHole(d, l[0], l[1], l[2]); });

    // ---- components and black borders ----
    for (int minCount : {1, INT_MAX, INT_MIN})
        for (int room : {16, 0, -1})
            add("GetConnectedComponent min " + Str(minCount) + " room " + Str(room), Bool, false,
                [minCount, room](CRawImage& img, CRawImage*) {
                    // The array must hold at least the largest room passed in, 16. With room 0 or
                    // -1 there is space for no rectangle, so any write to the array would be
                    // wrong.
                    tagRECT rects[16];
                    int count = room;
                    return img.GetConnectedComponent(minCount, rects, count);
                });
    add("GetMaxCon", Count, false, [](CRawImage& img, CRawImage*) {
        int largest = 0;
        return img.GetMaxCon(largest);
    });
    add("EraseBlackBorder", Bool, true, [](CRawImage& img, CRawImage* d) { return img.EraseBlackBorder(d, 0); });

    // ---- filters ----
    add("MedianFilter", Bool, true, [](CRawImage& img, CRawImage* d) { return img.MedianFilter(d); });
    for (int option : {0, INT_MIN})
        add("DeSpeckle " + Str(option), Bool, true,
            [option](CRawImage& img, CRawImage* d) { return img.DeSpeckle(d, option); });
    add("Enhancement", One, true, [](CRawImage& img, CRawImage* d) { return img.Enhancement(d, 0, 0); });
    for (int strength : {50, INT_MIN})
        add("EnhancementEx " + Str(strength), One, true,
            [strength](CRawImage& img, CRawImage* d) { return img.EnhancementEx(d, 0, 0, strength); });
    // Four types, five sizes and four operations give 80 entries. A size of 100 is larger than any
    // image here, so the neighbourhood covers the whole image and reaches past every edge.
    for (int type : {1, 2, 3, INT_MIN})
        for (int size : {3, 0, 100, INT_MAX, INT_MIN}) {
            const std::string ts = " type " + Str(type) + " size " + Str(size);
            add("binDilate" + ts, Bool, true,
                [type, size](CRawImage& img, CRawImage* d) { return img.binDilate(d, type, size); });
            add("binErode" + ts, Bool, true,
                [type, size](CRawImage& img, CRawImage* d) { return img.binErode(d, type, size); });
            add("binClose" + ts, Bool, true,
                [type, size](CRawImage& img, CRawImage* d) { return img.binClose(d, type, size); });
            add("binOpen" + ts, Bool, true,
                [type, size](CRawImage& img, CRawImage* d) { return img.binOpen(d, type, size); });
        }

    // ---- perspective and shape ----
    for (int k = 0; k < kQuadKinds; ++k) {
        // The last width is INT_MIN + 1 and not INT_MIN because the entries below compute out.cx -
        // 1; that gives INT_MIN exactly, where one less would overflow in the test itself.
        for (tagSIZE out : {tagSIZE{4, 3}, tagSIZE{1, 1}, tagSIZE{0, 0}, tagSIZE{-2, 5}, tagSIZE{INT_MIN + 1, 2}}) {
            const std::string qs = " quad " + Str(k) + " out " + Str(out.cx) + " x " + Str(out.cy);
            add("PerspectiveTransform" + qs, One, true, [k, out](CRawImage& img, CRawImage* d) {
                tagPOINT c[4];
                QuadFor(k, img.m_nWidth, img.m_nHeight, c);
                return img.PerspectiveTransform(d, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y,
                                                out.cx, out.cy);
            });
            // The output's own corners onto the quadrilateral, and back.
            add("PerspectiveTransformEx" + qs, One, true, [k, out](CRawImage& img, CRawImage* d) {
                tagPOINT c[4];
                QuadFor(k, img.m_nWidth, img.m_nHeight, c);
                // These are the last column and row of the output. For a 1 x 1 output both are 0,
                // so its four corners fall on one point; for 0 x 0 both are -1.
                const int r = out.cx - 1, b = out.cy - 1;
                return img.PerspectiveTransformEx(d, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y,
                                                  0, 0, r, 0, 0, b, r, b, out.cx, out.cy);
            });
            add("PerspectiveTransformEx(reversed)" + qs, One, true, [k, out](CRawImage& img, CRawImage* d) {
                tagPOINT c[4];
                QuadFor(k, img.m_nWidth, img.m_nHeight, c);
                const int r = out.cx - 1, b = out.cy - 1;
                return img.PerspectiveTransformEx(d, 0, 0, r, 0, 0, b, r, b, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x,
                                                  c[2].y, c[3].x, c[3].y, out.cx, out.cy);
            });
        }
        // No output size is passed here, so this entry stands outside the inner loop and is added
        // once per quadrilateral.
        add("ShapeCorrect quad " + Str(k), Bool, true, [k](CRawImage& img, CRawImage* d) {
            tagPOINT c[4];
            QuadFor(k, img.m_nWidth, img.m_nHeight, c);
            return img.ShapeCorrect(d, 0, c[0], c[1], c[2], c[3]);
        });
    }
    // The corners are tilted by one to three pixels and partly outside. For a 1 x 1 image they are
    // (0, 0), (2, 1), (-1, 3) and (4, 2), so the shape is larger than the image it is taken from.
    add("ShapeCorrect slanted", Bool, true, [](CRawImage& img, CRawImage* d) {
        const int w = img.m_nWidth, h = img.m_nHeight;
        return img.ShapeCorrect(d, 0, tagPOINT{0, 0}, tagPOINT{w + 1, 1}, tagPOINT{-1, h + 2}, tagPOINT{w + 3, h + 1});
    });

    // ---- measurements ----
    add("GetBlackCount", One, false, [](CRawImage& img, CRawImage*) {
        int black = 0, white = 0;
        return img.GetBlackCount(black, white);
    });
    // Index 36 is the last column or row of the 37 pixel shapes and lies outside the others. The
    // call must answer 1 in either case, so the code does not tell whether the index was inside.
    for (int at : {-5, 0, 1, 36, INT_MAX, INT_MIN}) {
        add("GetColumnRGB " + Str(at), One, false, [at](CRawImage& img, CRawImage*) {
            int red = 0, green = 0, blue = 0;
            return img.GetColumnRGB(red, green, blue, at);
        });
        add("GetLineRGB " + Str(at), One, false, [at](CRawImage& img, CRawImage*) {
            int red = 0, green = 0, blue = 0;
            return img.GetLineRGB(red, green, blue, at);
        });
    }
    const int blankLimits[][3] = {{300, 300, 70}, {0, 0, 0}, {INT_MAX, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MIN}};
    for (const auto& l : blankLimits)
        add("IsBlankPage " + Str(l[0]) + " " + Str(l[1]) + " " + Str(l[2]), Bool, false,
            [l](CRawImage& img, CRawImage*) { return img.IsBlankPage(l[0], l[1], l[2]); });

    // ---- binarisation ----
    for (int method = -1; method <= 12; ++method)
        add("GrayToBinary " + Str(method), One, true,
            [method](CRawImage& img, CRawImage* d) { return img.GrayToBinary(d, method); });
    // 100 strips are more than the 37 rows of the tallest image, so a strip height found by
    // division would be 0. Zero itself would make that division fail.
    for (int strips : {1, 3, 0, 100, INT_MAX, INT_MIN})
        for (int method : {1, 6, 8})
            add("GrayToBinaryBlock " + Str(strips) + " " + Str(method), One, true,
                [strips, method](CRawImage& img, CRawImage* d) { return img.GrayToBinaryBlock(d, strips, method); });

    // ---- rotation ----
    for (unsigned long code : {1ul, 2ul, 3ul, 0ul, 0xFFFFFFFFul}) {
        for (double angle : {0.0, 0.2, 1e-7, nan, inf, -1e300}) {
            // Codes 1 to 3 are tried with angle 0 only. The other two codes take all six angles,
            // which makes 15 combinations, each with one Rotate and four RotateEx entries.
            if (code >= 1 && code <= 3 && angle != 0.0) continue;
            const std::string ca = " " + Str(static_cast<long long>(code)) + " angle " + std::to_string(angle);
            add("Rotate" + ca, Bool, true,
                [code, angle](CRawImage& img, CRawImage* d) { return img.Rotate(d, code, angle); });
            for (int interpolation : {0, 1})
                for (int keep : {0, 1})
                    add("RotateEx" + ca + " interpolation " + Str(interpolation) + " keep " + Str(keep), Bool, true,
                        [code, angle, interpolation, keep](CRawImage& img, CRawImage* d) {
                            // The same flag fills the last two parameters, so they are tried both
                            // off and both on, but not mixed.
                            return img.RotateEx(d, code, angle, interpolation, keep, keep);
                        });
        }
    }
    for (double angle : {0.3, -0.3, 0.02, 2.0, 1e-5, nan, inf, -inf})
        for (bool keep : {true, false})
            add("RotateSmallAngle " + std::to_string(angle) + (keep ? " keep" : ""), Bool, true,
                [angle, keep](CRawImage& img, CRawImage* d) { return img.RotateSmallAngle(d, angle, keep); });
    return ops;
}

// The limit for a count is the number of pixels before the operation: 0 to 37 for a 37 x 1 image,
// and only 0 for an image without pixels.
bool ResultAllowed(Allowed allowed, int result, int64_t pixels) {
    switch (allowed) {
    case Allowed::One: return result == 1;
    case Allowed::ZeroOrOne: return result == 0 || result == 1;
    default: return result >= 0 && result <= pixels;
    }
}

struct Destination {
    const char* name;
    int kind;  // 0 none (in place), 1 fresh, 2 holding another image, 3 the image itself
};
// The 3 x 3 colour image forces the operation to replace a buffer of another size and often
// another depth, while "itself" shows whether the source is still read after it has been
// overwritten.
const Destination kDestinations[] = {{"in place", 0}, {"fresh", 1}, {"3 x 3 colour", 2}, {"itself", 3}};

// Resolutions: the usual one, none at all, and the largest an int holds
// (Init and Crop carry any value).
const int kResolutions[][2] = {{300, 300}, {0, -7}, {INT_MAX, INT_MAX}};

}  // namespace

// An operation with a destination runs 3 depths x 7 shapes x 3 resolutions x 2 patterns x 4
// destinations = 504 times, one without 126 times. Adding a value to one of these lists multiplies
// the whole sweep.
TEST(DegenerateImages, EveryOperationStaysInBoundsAndAnswersItsCodes) {
    const std::vector<Op> ops = Operations();
    for (const Op& op : ops)
        for (int bits : {1, 8, 24})
            for (const Shape& s : kShapes)
                for (const auto& dpi : kResolutions)
                    for (bool allInk : {false, true})
                        for (const Destination& dest : kDestinations) {
                            if (!op.takesDestination && dest.kind != 0) continue;
                            const std::string what = op.name + " on " + Str(s.w) + " x " + Str(s.h) + " x " +
                                                     Str(bits) + " at " + Str(dpi[0]) + " x " + Str(dpi[1]) + " dpi" +
                                                     (allInk ? " all ink" : "") + ", destination " + dest.name;
                            // Built anew for each run, since many operations change their image
                            // and a leftover from one run would decide the result of the next.
                            CRawImage img = Make(s.w, s.h, bits, allInk);
                            img.m_nXDpi = dpi[0];
                            img.m_nYDpi = dpi[1];
                            CRawImage other;
                            // For the other kinds this image starts empty. It then receives the
                            // result when it is the fresh destination and otherwise stays unused.
                            if (dest.kind == 2) other = Make(3, 3, 24);
                            CRawImage* d = dest.kind == 0 ? nullptr : (dest.kind == 3 ? &img : &other);
                            const int result = op.run(img, d);
                            // The limit uses the shape and not the image, because the operation
                            // may have changed the image's size by now. EXPECT lets the remaining
                            // combinations run after a failure.
                            EXPECT_TRUE(ResultAllowed(op.allowed, result, static_cast<int64_t>(s.w) * s.h))
                                << what << ": " << result;
                            // Both images are read after the call: the result may be in either,
                            // and a source that should be unchanged must still own a buffer that
                            // fits its geometry.
                            Touch(img, what);
                            Touch(other, what);
                        }
}

// Packed YUY2 images of odd, even and zero sizes through the two conversions.
TEST(DegenerateImages, Yuy2ConversionsStayInBounds) {
    // Seven shapes, four destinations and two conversions give 56 runs. Widths 1, 5 and 37 end in
    // an incomplete pair of pixels, and the zero sizes have no pair at all.
    for (const Shape& s : kShapes)
        for (const Destination& dest : kDestinations)
            for (bool toColour : {false, true}) {
                const std::string what = Str(s.w) + " x " + Str(s.h) + (toColour ? " to colour" : " to gray") +
                                         ", destination " + dest.name;
                CRawImage img = Make(s.w, s.h, 16);
                CRawImage other;
                if (dest.kind == 2) other = Make(3, 3, 24);
                // For the kind "itself" the output needs a different number of bytes per pixel,
                // one for gray and three for colour instead of two, so the source must be read
                // before its buffer is replaced.
                CRawImage* d = dest.kind == 0 ? nullptr : (dest.kind == 3 ? &img : &other);
                const int result = toColour ? img.ConVertYUY2ToRGB888(d) : img.ConVertYUY2ToGray(d);
                EXPECT_TRUE(result == 0 || result == 1) << what;
                Touch(img, what);
                Touch(other, what);
            }
}
