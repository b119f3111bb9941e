/*
 * Loads a prototype data file into an engine, recognises cropped gray characters with it and
 * appends sample records to files. Init hands the whole file to the engine and keeps the buffer
 * until Free; RecogChar refuses to work before that has succeeded. For each character the derived
 * class turns the filter type into a class mask through GetRecogRange, where 0 means refusal. The
 * derived classes differ only in this rule.
 */
#include "kernel/GrayChar.h"

#include <algorithm>
#include <cstdio>
#include <new>

// The state has to be value-initialised, because Init calls Free, and with it GrayEngineFree,
// before anything was loaded.
CGrayChar::CGrayChar(const char* path) : m_bLoaded(0), m_state(), m_path(path ? path : "") {}

// In a destructor the virtual call resolves to CGrayChar::Free, even if a derived class overrides
// it.
CGrayChar::~CGrayChar() { Free(); }

int CGrayChar::Init() {
    // Drops an earlier load first, so a failed reload leaves the object unloaded rather than on
    // its old data.
    Free();
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f) return 1;
    // Stays -1 when the seek fails, so the test below covers both a failed seek and a failed
    // ftell.
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 1;
    }
    try {
        m_image.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        std::fclose(f);
        return 1;
    }
    // For an empty file nothing is read and 0 equals 0 below, which leaves the verdict to the
    // engine.
    const size_t got = size > 0 ? std::fread(m_image.data(), 1, m_image.size(), f) : 0;
    std::fclose(f);
    if (got != m_image.size() ||
        GrayEngineInit(kGrayEngineStateSize, m_image.data(), static_cast<uint32_t>(m_image.size()), &m_state) != 0) {
        // A refused file is not kept: the next load reads it again.
        std::vector<uint8_t>().swap(m_image);
        return 1;
    }
    // Only a starting value: RecogChar sets the range again before each recognition.
    GrayEngineSetRange(255, &m_state);
    m_bLoaded = 1;
    return 0;
}

int CGrayChar::Free() {
    // The engine is released while the buffer it was initialised from still exists.
    GrayEngineFree(&m_state);
    m_bLoaded = 0;
    std::vector<uint8_t>().swap(m_image);
    return 0;
}

int CGrayChar::RecogChar(unsigned char** rows, tagRECT rect, unsigned short* codes, unsigned short* scores,
                         int filterType) {
    if (!m_bLoaded) return 1;
    const int mask = GetRecogRange(filterType);
    if (mask == 0) return 1;
    // The cast turns 0xFFFF into -1, which still has all 16 bits set.
    GrayEngineSetRange(static_cast<int16_t>(mask), &m_state);
    if (!rows || !codes || !scores || rect.left < 0 || rect.top < 0) return 1;
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    if (width <= 0 || height <= 0) return 1;
    // A larger rectangle is cut, not scaled: 300 x 40 keeps its left 255 columns and all 40 rows.
    const int w = static_cast<int>(std::min<int64_t>(width, 255));
    const int h = static_cast<int>(std::min<int64_t>(height, 255));
    // Rows are packed without gaps, since the engine is given a height and a width but no stride.
    std::vector<uint8_t> crop(static_cast<size_t>(h) * w);
    for (int r = 0; r < h; ++r) {
        const unsigned char* row = rows[rect.top + r];
        if (!row) return 1;
        std::copy(row + rect.left, row + rect.left + w, crop.begin() + static_cast<std::ptrdiff_t>(r) * w);
    }
    return GrayEngineRecognize(crop.data(), h, w, codes, scores, &m_state) != 0 ? 1 : 0;
}

int CGrayChar::SavePnt(const char* path, short code, int height, int width, const unsigned char* pixels, bool gray) {
    // The record keeps only the low bytes of the sizes; a negative size would
    // make them claim more pixels than the caller has.
    if (!path || height < 0 || width < 0) return 1;
    FILE* f = std::fopen(path, "ab+");
    if (!f) return 1;
    const uint16_t c = static_cast<uint16_t>(code);
    // A line break is no sample, yet counts as success. The file is already open here, so a
    // missing one has been created empty.
    if (c == 0x0A0D) {
        std::fclose(f);
        return 0;
    }
    const int h = height & 0xFF;
    const int w = width & 0xFF;
    // Packed rows are rounded up to whole bytes: 20 rows of 10 pixels take 200 bytes as gray and
    // 40 as bits.
    const size_t count = static_cast<size_t>(h) * (gray ? w : (w + 7) / 8);
    if (count > 0 && !pixels) {
        std::fclose(f);
        return 1;
    }
    // The length includes the 6 header bytes. The largest, 6 + 255 * 255 = 65031, still fits 16
    // bits.
    const uint16_t length = static_cast<uint16_t>(6 + count);
    const unsigned char head[6] = {static_cast<unsigned char>(length & 0xFF), static_cast<unsigned char>(length >> 8),
                                   static_cast<unsigned char>(c & 0xFF),      static_cast<unsigned char>(c >> 8),
                                   static_cast<unsigned char>(h),             static_cast<unsigned char>(w)};
    bool ok = std::fwrite(head, 1, 6, f) == 6;
    if (ok && count > 0) ok = std::fwrite(pixels, 1, count, f) == count;
    // fclose comes first so that it runs even after a failed write; its result also reveals an
    // error in the last flush.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : 1;
}

namespace {
// Passes the filter type on whole, not just the tested bits: with bits 0x3, 5 stays 5, while 4
// gives 0 and is refused.
int RangeWhenAny(int filterType, int bits) { return (filterType & bits) != 0 ? filterType : 0; }
int RangeWhenNonNegative(int filterType) { return filterType < 0 ? 0 : filterType; }
const int kAllClasses = 0xFFFF;
}  // namespace

int CGrayPassport::GetRecogRange(int) { return kAllClasses; }
int CGrayGeneral::GetRecogRange(int f) { return RangeWhenNonNegative(f); }
int CGrayDP::GetRecogRange(int f) { return RangeWhenAny(f, 0x3); }
int CGrayLP::GetRecogRange(int f) { return RangeWhenAny(f, 0x7); }
int CGrayNumChar::GetRecogRange(int f) { return RangeWhenAny(f, 0x3); }
int CGrayGeneralBC::GetRecogRange(int f) { return RangeWhenNonNegative(f); }
int CGrayXingkai::GetRecogRange(int f) { return RangeWhenAny(f, 0x3); }
int CGrayVLProvince::GetRecogRange(int) { return kAllClasses; }
int CGrayVLDigitCapitals::GetRecogRange(int) { return kAllClasses; }
int CGrayBCCompany::GetRecogRange(int f) { return RangeWhenAny(f, 0x3); }
// Falls back to all classes instead of refusing: 0x100 stays as it is, 0x4 becomes 0xFFFF.
int CGrayVL::GetRecogRange(int f) { return (f & 0x103) != 0 ? f : kAllClasses; }
int CGraySID::GetRecogRange(int) { return kAllClasses; }
int CGrayBankNumChar::GetRecogRange(int) { return kAllClasses; }
int CGrayJpnBig::GetRecogRange(int) { return kAllClasses; }
int CGrayABT::GetRecogRange(int) { return kAllClasses; }
int CGrayOCRB::GetRecogRange(int) { return kAllClasses; }
int CGrayTW::GetRecogRange(int) { return kAllClasses; }
int CGrayKRN::GetRecogRange(int) { return kAllClasses; }

// GeneralRecogInit stores this 1 as the status of sub type 8, so GeneralRecogChar turns that sub
// type away.
int CGrayID::GrayIDInit(const char*) { return 1; }
int CGrayID::GrayIDRecogChar(const OCR_REGION&, OCR_RESULT&, int) { return 0; }
int CGrayID::GrayIDFree() { return 0; }
