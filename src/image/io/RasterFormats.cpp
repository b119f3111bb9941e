// Small raster codecs of our own: BMP, PNM, Sun raster, PGX and MIF.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "image/io/RasterCodec.h"

namespace pxraster {

namespace {

// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would run into the sign bit.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint32_t Be32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

// Copies the bit pattern instead of casting, so 0xFFFFFFFE read from a header comes out as -2
// without relying on an out-of-range conversion.
int32_t AsSigned(uint32_t v) {
    int32_t r;
    std::memcpy(&r, &v, 4);
    return r;
}

void PutLe16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first, then high half, so 1078 (0x436) is written as the bytes 36 04 00 00.
void PutLe32(std::string& s, uint32_t v) {
    PutLe16(s, v & 0xFFFF);
    PutLe16(s, v >> 16);
}

void PutBe32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// Passes the string's own length, so headers and pixel rows holding zero bytes go out whole.
bool WriteString(Sink& sink, const std::string& s) { return sink.Write(s.data(), s.size()); }

// Samples of the first one or three planes as 8-bit gray or RGB rows.
int ColourCount(const Picture& p) {
    // Three planes are tried before one, so a picture that passes both tests is written as colour.
    // Encoders take 0 as a refusal.
    if (SameSize(p, 3)) return 3;
    if (SameSize(p, 1)) return 1;
    return 0;
}

// Text header reading shared by PNM, PGX and MIF.
struct Cursor {
    // The bytes are borrowed and must outlive the cursor. They are unsigned because isspace and
    // isdigit must not be given negative values.
    const unsigned char* data;
    size_t size;
    size_t pos;
    bool AtEnd() const { return pos >= size; }
    // With comments on, a '#' runs to the end of its line; the newline itself is left and goes as
    // ordinary space on the next pass. Calling this at the end of the data does nothing.
    void SkipSpace(bool comments) {
        while (pos < size) {
            if (comments && data[pos] == '#') {
                while (pos < size && data[pos] != '\n') ++pos;
            } else if (std::isspace(data[pos])) {
                ++pos;
            } else {
                break;
            }
        }
    }
    // A decimal number, optionally signed; false when there is none or it
    // does not fit 32 bits.
    bool Number(int64_t& out, bool allowSign) {
        // On failure out is left alone, but pos may already have moved past a sign or some digits,
        // so callers give up instead of trying again from there.
        bool negative = false;
        if (allowSign && pos < size && (data[pos] == '-' || data[pos] == '+')) negative = data[pos++] == '-';
        if (pos >= size || !std::isdigit(data[pos])) return false;
        int64_t v = 0;
        while (pos < size && std::isdigit(data[pos])) {
            v = v * 10 + (data[pos++] - '0');
            // Checked after every digit, so v stays far below the int64_t limit however long the
            // digit run is. The bound is on the magnitude: 4294967295 passes, and so does its
            // negative when signs are allowed, which leaves narrower ranges to the caller.
            if (v > 0xFFFFFFFFll) return false;
        }
        out = negative ? -v : v;
        return true;
    }
    // Stops at white space without consuming it and gives an empty string at the end of the data.
    // MIF parsing relies on both.
    std::string Word() {
        std::string w;
        while (pos < size && !std::isspace(data[pos])) w += static_cast<char>(data[pos++]);
        return w;
    }
};

// ---- BMP ----

bool DetectBmp(const unsigned char* d, size_t n) { return n >= 2 && d[0] == 'B' && d[1] == 'M'; }

bool DecodeBmp(const unsigned char* d, size_t n, Picture& p) {
    // 54 bytes are the 14-byte file header plus the smallest info header accepted here, 40 bytes,
    // so the fixed-offset reads below stay inside the data.
    if (n < 54 || !DetectBmp(d, n)) return false;
    const uint32_t offset = Le32(d + 10);
    const uint32_t infoSize = Le32(d + 14);
    const int32_t width = AsSigned(Le32(d + 18));
    const int32_t rawHeight = AsSigned(Le32(d + 22));
    const int bits = d[28] | d[29] << 8;
    const uint32_t compression = Le32(d + 30);
    uint32_t colours = Le32(d + 46);
    // INT_MIN is refused because its negation, needed for top-down files, does not fit an int32_t.
    if (infoSize < 40 || width <= 0 || rawHeight == 0 || rawHeight == INT_MIN || compression != 0) return false;
    if (bits != 8 && bits != 24) return false;
    const bool topDown = rawHeight < 0;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 15 bytes, and (15 + 3)
    // / 4 * 4 gives 16.
    const int64_t rowLen = (static_cast<int64_t>(width) * bits / 8 + 3) / 4 * 4;
    // The order matters: rowLen is bounded by the file size before it is multiplied, and offset is
    // compared with n before the unsigned subtraction, which would otherwise wrap.
    if (rowLen > static_cast<int64_t>(n) || offset > n || rowLen * height > static_cast<int64_t>(n - offset))
        return false;
    const unsigned char* palette = d + 14 + infoSize;
    bool gray = bits == 8;
    if (bits == 8) {
        // A count of zero means the full palette in BMP; counts above 256 are cut, since an 8-bit
        // index cannot reach further.
        if (colours == 0 || colours > 256) colours = 256;
        // The palette must end before the pixel data starts. As offset is already known to be
        // within the file, this also keeps every palette read in bounds. With a 40-byte info
        // header and 256 entries the end is 14 + 40 + 1024 = 1078.
        if (14 + static_cast<uint64_t>(infoSize) + 4ull * colours > offset) return false;
        // The picture becomes a single gray plane only if every palette entry has equal blue,
        // green and red; the first unequal entry ends the scan and selects three planes.
        for (uint32_t i = 0; i < colours && gray; ++i)
            gray = palette[4 * i] == palette[4 * i + 1] && palette[4 * i + 1] == palette[4 * i + 2];
    }
    if (!MakeComponents(p, gray ? 1 : 3, width, height, 8, false)) return false;
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first, so with height 3 the picture's
        // row 0 comes from stored row 2. A negative height keeps the stored order.
        const unsigned char* row = d + offset + rowLen * (topDown ? y : height - 1 - y);
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            if (bits == 24) {
                // Pixels are stored blue, green, red, while plane 0 is red.
                p.comps[0].data[base + x] = row[3 * x + 2];
                p.comps[1].data[base + x] = row[3 * x + 1];
                p.comps[2].data[base + x] = row[3 * x];
            } else {
                // An index past the palette falls back to entry 0, so it never reads beyond the
                // entries that were checked.
                const uint32_t index = row[x] < colours ? row[x] : 0;
                const unsigned char* entry = palette + 4 * index;
                // Any of the three channels would do here, as gray was set only when they all
                // match. The value is the palette's, not the index, so a reversed gray ramp
                // decodes properly.
                if (gray) {
                    p.comps[0].data[base + x] = entry[0];
                } else {
                    p.comps[0].data[base + x] = entry[2];
                    p.comps[1].data[base + x] = entry[1];
                    p.comps[2].data[base + x] = entry[0];
                }
            }
        }
    }
    return true;
}

// 8-bit gray with a 256-entry gray palette (data at 1078) or 24-bit (at 54).
bool EncodeBmp(const Picture& p, Sink& sink) {
    const int colours = ColourCount(p);
    if (colours == 0) return false;
    const Component& first = p.comps[0];
    const int64_t rowLen = (static_cast<int64_t>(first.width) * (colours == 3 ? 3 : 1) + 3) / 4 * 4;
    // 1078 is the 54 header bytes plus 256 palette entries of four bytes each.
    const int64_t offset = colours == 3 ? 54 : 1078;
    const int64_t total = offset + rowLen * first.height;
    // The total goes into a 32-bit header field, and files past INT_MAX bytes are refused before
    // anything is written.
    if (total > INT_MAX) return false;
    std::string head;
    head += "BM";
    // The fields must be appended in exactly this order and width, since their positions come only
    // from what went before. DecodeBmp reads the offset at byte 10, the width at 18 and the colour
    // count at 46.
    PutLe32(head, static_cast<uint32_t>(total));
    PutLe32(head, 0);
    PutLe32(head, static_cast<uint32_t>(offset));
    PutLe32(head, 40);
    PutLe32(head, static_cast<uint32_t>(first.width));
    // A positive height announces bottom-up rows and ties this field to the direction of the row
    // loop below.
    PutLe32(head, static_cast<uint32_t>(first.height));
    PutLe16(head, 1);
    PutLe16(head, colours == 3 ? 24 : 8);
    PutLe32(head, 0);
    PutLe32(head, static_cast<uint32_t>(rowLen * first.height));
    PutLe32(head, 0);
    PutLe32(head, 0);
    PutLe32(head, colours == 3 ? 0 : 256);
    PutLe32(head, 0);
    if (colours == 1)
        for (int i = 0; i < 256; ++i) {
            // Blue, green and red all get i and the fourth byte stays zero, so each gray sample is
            // its own palette index and DecodeBmp finds a gray palette.
            head.append(3, static_cast<char>(i));
            head += '\0';
        }
    if (!WriteString(sink, head)) return false;
    // One buffer serves all rows. The loop overwrites only pixel bytes, so the padding at the end
    // keeps the zeros set here.
    std::string row(static_cast<size_t>(rowLen), '\0');
    // Runs from the last row to the first, to match the positive height in the header.
    for (int y = first.height - 1; y >= 0; --y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(first.width);
        for (int x = 0; x < first.width; ++x) {
            if (colours == 3) {
                row[3 * x] = static_cast<char>(To8(p.comps[2], p.comps[2].data[base + x]));
                row[3 * x + 1] = static_cast<char>(To8(p.comps[1], p.comps[1].data[base + x]));
                row[3 * x + 2] = static_cast<char>(To8(p.comps[0], p.comps[0].data[base + x]));
            } else {
                row[x] = static_cast<char>(To8(first, first.data[base + x]));
            }
        }
        if (!WriteString(sink, row)) return false;
    }
    return true;
}

// ---- PNM (P2, P3, P5, P6) ----

bool DetectPnm(const unsigned char* d, size_t n) {
    return n >= 2 && d[0] == 'P' && (d[1] == '2' || d[1] == '3' || d[1] == '5' || d[1] == '6');
}

// The number of bits needed to hold max, at least 1: 255 gives 8 and 256 gives 9. The limit of 32
// also prevents a shift by the full width of the type.
int BitsFor(uint32_t max) {
    int bits = 1;
    while (bits < 32 && (max >> bits) != 0) ++bits;
    return bits;
}

bool DecodePnm(const unsigned char* d, size_t n, Picture& p) {
    if (!DetectPnm(d, n)) return false;
    const char kind = static_cast<char>(d[1]);
    // Starts behind the two magic bytes; every header field may be preceded by white space and
    // comments.
    Cursor c = {d, n, 2};
    int64_t width, height, maxval;
    c.SkipSpace(true);
    if (!c.Number(width, false)) return false;
    c.SkipSpace(true);
    if (!c.Number(height, false)) return false;
    c.SkipSpace(true);
    if (!c.Number(maxval, false)) return false;
    // 65535 is the largest maxval that fits the two-byte binary samples. Since both sides are at
    // most INT_MAX, the product of width, height and 3 below is about 1.38e19 at most and fits a
    // uint64_t.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || maxval <= 0 || maxval > 65535) return false;
    const int comps = (kind == '3' || kind == '6') ? 3 : 1;
    const bool binary = kind == '5' || kind == '6';
    const size_t bytes = maxval > 255 ? 2 : 1;
    if (binary) {
        // Exactly one white space byte separates maxval from binary samples. Skipping more would
        // swallow samples whose value happens to be a space or a newline.
        if (c.AtEnd() || !std::isspace(d[c.pos])) return false;
        ++c.pos;
    }
    // Refuse data too short for the header's size before allocating the
    // planes: a text sample takes at least two bytes (separator and digit).
    const uint64_t total = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * comps;
    const uint64_t room = n - c.pos;
    // The binary test divides the room instead of multiplying the total, so it cannot overflow.
    // The text test allows one sample of slack.
    if (binary ? room / bytes < total : room / 2 + 1 < total) return false;
    // Precision comes from maxval but samples are not rescaled: with maxval 100 the planes get 7
    // bits and a sample of 100 stays 100.
    if (!MakeComponents(p, comps, static_cast<int>(width), static_cast<int>(height), BitsFor(static_cast<uint32_t>(maxval)),
                        false))
        return false;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (binary) {
        const unsigned char* s = d + c.pos;
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < comps; ++k, s += bytes) {
                // Two-byte samples have the high byte first. Values above maxval are cut to it.
                int32_t v = bytes == 2 ? (s[0] << 8 | s[1]) : s[0];
                p.comps[static_cast<size_t>(k)].data[i] = v > maxval ? static_cast<int32_t>(maxval) : v;
            }
    } else {
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < comps; ++k) {
                int64_t v;
                c.SkipSpace(true);
                // The planes already exist in p at this point, so a failure here leaves them
                // partly filled; the picture is usable only when the result is true.
                if (!c.Number(v, false)) return false;
                p.comps[static_cast<size_t>(k)].data[i] = static_cast<int32_t>(v > maxval ? maxval : v);
            }
    }
    return true;
}

bool EncodePnm(const Picture& p, Sink& sink) {
    const int colours = ColourCount(p);
    if (colours == 0) return false;
    int prec = 0;
    // The file has a single maxval for all planes, so the largest precision among them decides it.
    for (int k = 0; k < colours; ++k) prec = p.comps[static_cast<size_t>(k)].prec > prec ? p.comps[static_cast<size_t>(k)].prec : prec;
    // Keeps the shift below in range and maxval within the format's 65535.
    if (prec < 1 || prec > 16) return false;
    const Component& first = p.comps[0];
    const uint32_t maxval = (1u << prec) - 1;
    char head[64];
    std::snprintf(head, sizeof(head), "P%c\n%d %d\n%u\n", colours == 3 ? '6' : '5', first.width, first.height, maxval);
    if (!WriteString(sink, head)) return false;
    const size_t bytes = maxval > 255 ? 2 : 1;
    std::string row;
    for (int y = 0; y < first.height; ++y) {
        row.clear();
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(first.width);
        for (int x = 0; x < first.width; ++x)
            for (int k = 0; k < colours; ++k) {
                const Component& c = p.comps[static_cast<size_t>(k)];
                // A plane with fewer bits is shifted up to the common precision: a 5-bit 31 next
                // to an 8-bit plane is written as 31 << 3 = 248.
                const uint32_t v = ToUnsigned(c, c.data[base + x]) << (prec - c.prec);
                // High byte first, and only when maxval is above 255; this must agree with the
                // test DecodePnm uses to choose the sample size.
                if (bytes == 2) row += static_cast<char>(v >> 8);
                row += static_cast<char>(v & 0xFF);
            }
        if (!WriteString(sink, row)) return false;
    }
    return true;
}

// ---- Sun raster (uncompressed 8- and 24-bit) ----

const uint32_t kRasMagic = 0x59A66A95u;

bool DetectRas(const unsigned char* d, size_t n) { return n >= 4 && Be32(d) == kRasMagic; }

bool DecodeRas(const unsigned char* d, size_t n, Picture& p) {
    // The header is eight big-endian words, 32 bytes in all.
    if (n < 32 || !DetectRas(d, n)) return false;
    const uint32_t width = Be32(d + 4), height = Be32(d + 8), depth = Be32(d + 12);
    // The word at byte 16 is not read: the size of the pixel data is worked out from width, height
    // and depth instead.
    const uint32_t type = Be32(d + 20), mapType = Be32(d + 24), mapLength = Be32(d + 28);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) return false;
    if ((depth != 8 && depth != 24) || (type != 0 && type != 1 && type != 3)) return false;
    // n is at least 32 here, so n - 32 cannot wrap. A colour map is taken only with 8-bit pixels,
    // and its length must split evenly into three channels.
    if (mapType > 1 || mapLength > n - 32 || (mapType == 1 && (mapLength % 3 != 0 || depth != 8))) return false;
    if (mapType == 0 && mapLength != 0) return false;
    const unsigned char* map = d + 32;
    const uint32_t mapEntries = mapLength / 3;
    const unsigned char* pixels = map + mapLength;
    const size_t left = n - 32 - mapLength;
    // Rows are padded to an even number of bytes: 5 pixels at 24 bits take 15 bytes and are stored
    // in 16.
    const int64_t rowLen = (static_cast<int64_t>(width) * (depth / 8) + 1) / 2 * 2;
    // The single row is compared first, which bounds rowLen before it is multiplied by the height.
    if (rowLen > static_cast<int64_t>(left) || rowLen * height > static_cast<int64_t>(left)) return false;
    // An 8-bit picture with map entries expands to colour; with no map, or an empty one, its bytes
    // are gray values.
    const int comps = (depth == 24 || mapEntries > 0) ? 3 : 1;
    if (!MakeComponents(p, comps, static_cast<int>(width), static_cast<int>(height), 8, false)) return false;
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* row = pixels + rowLen * y;
        const size_t base = static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            if (depth == 24) {
                const unsigned char* px = row + 3 * x;
                // Type 3 stores red first; the other accepted types store blue first.
                const bool rgb = type == 3;
                p.comps[0].data[base + x] = rgb ? px[0] : px[2];
                p.comps[1].data[base + x] = px[1];
                p.comps[2].data[base + x] = rgb ? px[2] : px[0];
            } else if (comps == 3) {
                // An index past the map uses entry 0 and so stays within the map bytes.
                const uint32_t i = row[x] < mapEntries ? row[x] : 0;
                // The map holds all reds, then all greens, then all blues. With 256 entries, index
                // 5 reads bytes 5, 261 and 517.
                p.comps[0].data[base + x] = map[i];
                p.comps[1].data[base + x] = map[mapEntries + i];
                p.comps[2].data[base + x] = map[2 * mapEntries + i];
            } else {
                p.comps[0].data[base + x] = row[x];
            }
        }
    }
    return true;
}

bool EncodeRas(const Picture& p, Sink& sink) {
    const int colours = ColourCount(p);
    if (colours == 0) return false;
    const Component& first = p.comps[0];
    const int64_t rowLen = (static_cast<int64_t>(first.width) * colours + 1) / 2 * 2;
    if (rowLen * first.height > INT_MAX) return false;
    std::string head;
    PutBe32(head, kRasMagic);
    PutBe32(head, static_cast<uint32_t>(first.width));
    PutBe32(head, static_cast<uint32_t>(first.height));
    PutBe32(head, colours == 3 ? 24 : 8);
    // The length counts the padding byte of odd rows as well.
    PutBe32(head, static_cast<uint32_t>(rowLen * first.height));
    // The last three words are type 1, map type 0 and map length 0, so DecodeRas takes the
    // blue-first branch for colour and plain gray for 8 bits.
    PutBe32(head, 1);
    PutBe32(head, 0);
    PutBe32(head, 0);
    if (!WriteString(sink, head)) return false;
    // Sized for the padded row and reused, so the padding byte of an odd row stays zero.
    std::string row(static_cast<size_t>(rowLen), '\0');
    for (int y = 0; y < first.height; ++y) {
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(first.width);
        for (int x = 0; x < first.width; ++x) {
            if (colours == 3) {  // standard type: blue, green, red
                row[3 * x] = static_cast<char>(To8(p.comps[2], p.comps[2].data[base + x]));
                row[3 * x + 1] = static_cast<char>(To8(p.comps[1], p.comps[1].data[base + x]));
                row[3 * x + 2] = static_cast<char>(To8(p.comps[0], p.comps[0].data[base + x]));
            } else {
                row[x] = static_cast<char>(To8(first, first.data[base + x]));
            }
        }
        if (!WriteString(sink, row)) return false;
    }
    return true;
}

// ---- PGX (one plane; "PG ML +8 w h" big endian or "PG LM" little endian) ----

bool DetectPgx(const unsigned char* d, size_t n) { return n >= 3 && d[0] == 'P' && d[1] == 'G' && std::isspace(d[2]); }

bool DecodePgx(const unsigned char* d, size_t n, Picture& p) {
    if (!DetectPgx(d, n)) return false;
    Cursor c = {d, n, 2};
    c.SkipSpace(false);
    const std::string order = c.Word();
    if (order != "ML" && order != "LM") return false;
    c.SkipSpace(false);
    bool sgnd = false;
    // The sign tells signed from unsigned samples and is not part of the number. It may be
    // missing, which means unsigned, and space may follow it, so "+8", "+ 8" and "8" all read
    // alike.
    if (!c.AtEnd() && (d[c.pos] == '+' || d[c.pos] == '-')) {
        sgnd = d[c.pos] == '-';
        ++c.pos;
        c.SkipSpace(false);
    }
    int64_t prec, width, height;
    if (!c.Number(prec, false)) return false;
    c.SkipSpace(false);
    if (!c.Number(width, false)) return false;
    c.SkipSpace(false);
    if (!c.Number(height, false)) return false;
    // As in binary PNM, one white space byte ends the header and the samples start right behind
    // it.
    if (c.AtEnd() || !std::isspace(d[c.pos])) return false;
    ++c.pos;
    // With at most 31 bits, every signed or unsigned sample fits the int32_t planes.
    if (prec < 1 || prec > 31 || width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return false;
    // Samples take 1, 2 or 4 bytes, never 3: 12 bits use two bytes and 17 bits use four.
    const size_t bytes = prec <= 8 ? 1 : (prec <= 16 ? 2 : 4);
    const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // Dividing the remaining bytes avoids a product that could overflow, and it runs before the
    // plane is allocated.
    if ((n - c.pos) / bytes < count) return false;
    if (!MakeComponents(p, 1, static_cast<int>(width), static_cast<int>(height), static_cast<int>(prec), sgnd))
        return false;
    const unsigned char* s = d + c.pos;
    const bool big = order == "ML";
    for (size_t i = 0; i < count; ++i, s += bytes) {
        uint32_t v = 0;
        // Builds the value from its most significant byte down; only the index into s depends on
        // byte order. For two bytes, b = 0 takes s[0] in "ML" and s[1] in "LM", both shifted by 8.
        for (size_t b = 0; b < bytes; ++b) v |= static_cast<uint32_t>(s[big ? b : bytes - 1 - b]) << (8 * (bytes - 1 - b));
        // Bits above the precision are dropped, so sign-extended samples are reduced to their own
        // width first.
        int64_t value = v & ((uint64_t(1) << prec) - 1);
        // Restores the sign when the top bit is set: at 8 bits, 0xFE is 254, its top bit is 1, and
        // 254 - 256 gives -2.
        if (sgnd && (value >> (prec - 1)) != 0) value -= int64_t(1) << prec;
        p.comps[0].data[i] = static_cast<int32_t>(value);
    }
    return true;
}

bool EncodePgx(const Picture& p, Sink& sink) {
    // The format has room for one plane only, so colour pictures are refused rather than cut down.
    if (p.comps.size() != 1 || !SameSize(p, 1)) return false;
    const Component& c = p.comps[0];
    char head[96];
    std::snprintf(head, sizeof(head), "PG ML %c%d %d %d\n", c.sgnd ? '-' : '+', c.prec, c.width, c.height);
    if (!WriteString(sink, head)) return false;
    const size_t bytes = c.prec <= 8 ? 1 : (c.prec <= 16 ? 2 : 4);
    std::string row;
    for (int y = 0; y < c.height; ++y) {
        row.clear();
        for (int x = 0; x < c.width; ++x) {
            // Negative samples become their two's complement pattern, of which the low bytes are
            // written: -2 at 8 bits goes out as FE, which DecodePgx turns back into -2.
            const uint32_t v = static_cast<uint32_t>(c.data[static_cast<size_t>(y) * c.width + x]);
            // The test comes before the decrement, so the unsigned counter runs from bytes - 1
            // down to 0 without wrapping. High byte first, as "ML" in the header says.
            for (size_t b = bytes; b-- > 0;) row += static_cast<char>((v >> (8 * b)) & 0xFF);
        }
        if (!WriteString(sink, row)) return false;
    }
    return true;
}

// ---- MIF: a text header of component lines, then the samples as text ----
// A header naming a data file is refused: it is never opened.

bool DetectMif(const unsigned char* d, size_t n) {
    return n >= 4 && d[0] == 'M' && d[1] == 'I' && d[2] == 'F' && std::isspace(d[3]);
}

bool DecodeMif(const unsigned char* d, size_t n, Picture& p) {
    if (!DetectMif(d, n)) return false;
    Cursor c = {d, n, 3};
    // Everything is gathered in this local list, so p is untouched by any failure.
    std::vector<Component> comps;
    int64_t samples = 0;
    for (;;) {
        c.SkipSpace(true);
        // At the end of the data the word is empty and fails the test below, so a header without
        // "end" is refused and the loop cannot run forever.
        const std::string word = c.Word();
        if (word == "end") break;
        if (word != "component" || comps.size() >= 16384) return false;
        Component comp;
        // Attributes left out keep these defaults. Width and height start at 0, which the range
        // check refuses, so both must be given.
        int64_t width = 0, height = 0, prec = 8, sgnd = 0, hstep = 1, vstep = 1, tl = 0;
        // Attributes up to the end of the line.
        for (;;) {
            while (!c.AtEnd() && (d[c.pos] == ' ' || d[c.pos] == '\t' || d[c.pos] == '\r')) ++c.pos;
            // The newline stays in place for SkipSpace in the next round of the outer loop.
            if (c.AtEnd() || d[c.pos] == '\n') break;
            const std::string attr = c.Word();
            const size_t eq = attr.find('=');
            if (eq == std::string::npos) return false;
            const std::string key = attr.substr(0, eq);
            const std::string value = attr.substr(eq + 1);
            if (key == "data") return false;
            // A second cursor over the value alone. It must end up at the end of it, so "8x" is
            // refused and not read as 8.
            Cursor vc = {reinterpret_cast<const unsigned char*>(value.data()), value.size(), 0};
            int64_t v;
            // sgnd may be written as a word or as a number; any nonzero number means signed.
            if (key == "sgnd" && (value == "true" || value == "false")) {
                v = value == "true";
            } else if (!vc.Number(v, true) || !vc.AtEnd()) {
                return false;
            }
            if (key == "width") width = v;
            else if (key == "height") height = v;
            else if (key == "prec") prec = v;
            else if (key == "sgnd") sgnd = v;
            else if (key == "hstep") hstep = v;
            else if (key == "vstep") vstep = v;
            else if (key == "tlx" || key == "tly") tl = v;
            else return false;
        }
        if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || prec < 1 || prec > 31 || hstep < 1 ||
            vstep < 1 || hstep > 255 || vstep > 255 || tl != 0)
            return false;
        // Both factors are at most INT_MAX and samples was held to INT_MAX / 4 in the last round,
        // so the sum fits an int64_t. The limit covers all components together, 536870911 samples.
        samples += width * height;
        if (samples > INT_MAX / 4) return false;
        comp.width = static_cast<int>(width);
        comp.height = static_cast<int>(height);
        comp.prec = static_cast<int>(prec);
        comp.sgnd = sgnd != 0;
        comp.dx = static_cast<int>(hstep);
        comp.dy = static_cast<int>(vstep);
        comps.push_back(comp);
    }
    if (comps.empty()) return false;
    // Samples follow plane by plane, in the order of the component lines, and the cursor simply
    // carries on from one plane to the next.
    for (Component& comp : comps) {
        const size_t count = static_cast<size_t>(comp.width) * static_cast<size_t>(comp.height);
        // Each sample takes at least two bytes of text: refuse short data
        // before allocating.
        if ((n - c.pos) / 2 + 1 < count) return false;
        comp.data.resize(count);
        for (size_t i = 0; i < count; ++i) {
            int64_t v;
            c.SkipSpace(true);
            // Number accepts magnitudes up to 4294967295, so the int range is checked before the
            // narrowing.
            if (!c.Number(v, true) || v < INT_MIN || v > INT_MAX) return false;
            comp.data[i] = static_cast<int32_t>(v);
        }
    }
    // The picture changes only here, once all samples have been read.
    p.comps.swap(comps);
    return true;
}

bool EncodeMif(const Picture& p, Sink& sink) {
    if (p.comps.empty()) return false;
    std::string head = "MIF\n";
    char line[200];
    for (const Component& c : p.comps) {
        // The sample loop indexes data by width and height, so a plane whose size disagrees with
        // them is refused before any output.
        if (c.data.size() != static_cast<size_t>(c.width) * static_cast<size_t>(c.height) || c.width <= 0) return false;
        std::snprintf(line, sizeof(line), "component tlx=0 tly=0 hstep=%d vstep=%d width=%d height=%d prec=%d sgnd=%d\n",
                      c.dx, c.dy, c.width, c.height, c.prec, c.sgnd ? 1 : 0);
        head += line;
    }
    head += "end\n";
    if (!WriteString(sink, head)) return false;
    std::string row;
    for (const Component& c : p.comps)
        for (int y = 0; y < c.height; ++y) {
            row.clear();
            for (int x = 0; x < c.width; ++x) {
                // A space goes before every sample but the first of a row, so each row is one line
                // of text. The line buffer is free again, its header text having been copied into
                // head.
                std::snprintf(line, sizeof(line), x ? " %d" : "%d", c.data[static_cast<size_t>(y) * c.width + x]);
                row += line;
            }
            row += '\n';
            if (!WriteString(sink, row)) return false;
        }
    return true;
}

}  // namespace

// The initialisers are a name followed by the detect, decode and encode functions. A const at
// namespace scope is local to its file unless declared extern beforehand, so these depend on such
// a declaration in an included header to be linked from elsewhere.
const Codec kBmpCodec = {"bmp", DetectBmp, DecodeBmp, EncodeBmp};
const Codec kPnmCodec = {"pnm", DetectPnm, DecodePnm, EncodePnm};
const Codec kRasCodec = {"ras", DetectRas, DecodeRas, EncodeRas};
const Codec kPgxCodec = {"pgx", DetectPgx, DecodePgx, EncodePgx};
const Codec kMifCodec = {"mif", DetectMif, DecodeMif, EncodeMif};

}  // namespace pxraster
