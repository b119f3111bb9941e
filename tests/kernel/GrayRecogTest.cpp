/*
 * Tests the recogniser classes derived from CGrayChar and their owner CGeneralRecog, which picks
 * one by sub type. FeatureModel and WriteModel put small data files into a temporary directory,
 * Init loads them, and Image supplies pixels with the row table that RecogChar and the region
 * calls read. The path of a request is followed throughout: the caller's filter becomes a range
 * mask, the rectangle is checked and cut, and the engine fills ten codes and scores. Loading,
 * keeping, releasing and reloading a file are covered too, as is the writing of sample records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "kernel/GeneralRecog.h"
#include "kernel/GrayChar.h"
#include "support/GrayTestSupport.h"
#include "support/TestSupport.h"

namespace {

using graylib::LibModel;
using pxtest::GrayAddCentre;
using pxtest::GrayAddPrototype;
using pxtest::GrayIdentityModel;

const uint16_t F = kGrayFillerCode;

// Prototypes in the space of raw features divided by 4: a flat crop has
// all-zero features, so 'Z' (all 0) is its nearest prototype.
LibModel FeatureModel(bool mask32 = false) {
    LibModel model = GrayIdentityModel();
    // The diagonal holds 64, a quarter of the 256 that stands for 1, which gives the division by
    // 4.
    for (int i = 0; i < model.m; ++i) model.projection[static_cast<size_t>(i) * 392 + i] = 64;
    if (mask32) model.options = graylib::MakeOptions(1, -8, graylib::kFlagMask32, 513);
    // The masks decide which filters admit a code: 'Z' needs bit 0, 'M' bit 1 and 'H' bit 16,
    // which takes 32-bit masks. For a flat crop the distances grow in that order, from 0 over 40
    // to 90 per feature.
    GrayAddPrototype(&model, {}, 'Z', 0, 0x0001);
    GrayAddPrototype(&model, std::vector<int>(48, 40), 'M', 0, 0x0002);
    GrayAddPrototype(&model, std::vector<int>(48, 90), 'H', 0, 0x00010000u);
    GrayAddCentre(&model, {});
    graylib::SetClusters(&model, {{0, 1, 2}});
    return model;
}

// Has to return void: ASSERT_TRUE leaves this function on failure, and the calling test goes on.
void WriteModel(const std::string& path, const LibModel& model) {
    const std::vector<uint8_t> bytes = graylib::WriteLib(model);
    ASSERT_TRUE(pxtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
}

// An 8-bit image with its row table, drawn by fn.
struct Image {
    int width, height;
    std::vector<uint8_t> pix;
    std::vector<unsigned char*> rows;
    Image(int w, int h, const std::function<int(int, int)>& fn) : width(w), height(h), pix(static_cast<size_t>(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pix[y * w + x] = static_cast<uint8_t>(fn(x, y));
        for (int y = 0; y < h; ++y) rows.push_back(&pix[y * w]);
    }
    // bits changes only the declared depth. The pixels stay one byte each, so a region declared
    // with 1 or 24 bits tests the refusal alone.
    OCR_REGION Region(int left, int top, int right, int bottom, int bits = 8) {
        OCR_REGION r;
        r.rc = {left, top, right, bottom};
        r.ppLines = rows.data();
        r.nBitCount = bits;
        r.nWidth = width;
        r.nHeight = height;
        r.nBytesPerLine = width;
        r.pBits = pix.data();
        return r;
    }
};

// A dark ring with a radius between about 8.9 and 14.1 around (20, 22): at (30, 22) the squared
// distance is 100, so the pixel is 25. A 40 by 44 image holds it whole, a 20 by 20 one shows a
// part.
int Ring(int x, int y) {
    const int d2 = (x - 20) * (x - 20) + (y - 22) * (y - 22);
    return d2 > 80 && d2 < 200 ? 25 : 225;
}

TEST(GrayRecog, RangeRulesPerRecogniser) {
    struct Case {
        const char* name;
        std::function<CGrayChar*()> make;
        // The first number is the caller's filter, the second the mask GetRecogRange must return,
        // where 0 leads to a refusal. A filter with a permitted bit passes whole instead of being
        // reduced: for LP 0xF stays 0xF, though 8 alone gives 0. For General -1 gives 0 while
        // 0x12345 is kept, so the cut to 16 bits comes later, in RecogChar.
        std::vector<std::pair<int, int>> filterToMask;
    } cases[] = {
        {"Passport", [] { return new CGrayPassport("x"); }, {{0, 0xFFFF}, {-1, 0xFFFF}}},
        {"General", [] { return new CGrayGeneral("x"); }, {{511, 511}, {0, 0}, {-1, 0}, {0x12345, 0x12345}}},
        {"DP", [] { return new CGrayDP("x"); }, {{1, 1}, {6, 6}, {4, 0}}},
        {"LP", [] { return new CGrayLP("x"); }, {{4, 4}, {0xF, 0xF}, {8, 0}}},
        {"NumChar", [] { return new CGrayNumChar("x"); }, {{3, 3}, {8, 0}}},
        {"GeneralBC", [] { return new CGrayGeneralBC("x"); }, {{7, 7}, {-5, 0}}},
        {"Xingkai", [] { return new CGrayXingkai("x"); }, {{2, 2}, {4, 0}}},
        {"VLProvince", [] { return new CGrayVLProvince("x"); }, {{3, 0xFFFF}}},
        {"VLDigitCapitals", [] { return new CGrayVLDigitCapitals("x"); }, {{3, 0xFFFF}}},
        {"BCCompany", [] { return new CGrayBCCompany("x"); }, {{1, 1}, {0x10, 0}}},
        {"VL", [] { return new CGrayVL("x"); }, {{4, 0xFFFF}, {0x100, 0x100}, {1, 1}, {0, 0xFFFF}}},
        {"SID", [] { return new CGraySID("x"); }, {{0, 0xFFFF}}},
        {"BankNumChar", [] { return new CGrayBankNumChar("x"); }, {{0, 0xFFFF}}},
        {"JpnBig", [] { return new CGrayJpnBig("x"); }, {{0, 0xFFFF}}},
        {"ABT", [] { return new CGrayABT("x"); }, {{0, 0xFFFF}}},
        {"OCRB", [] { return new CGrayOCRB("x"); }, {{0, 0xFFFF}}},
        {"TW", [] { return new CGrayTW("x"); }, {{0, 0xFFFF}}},
        {"KRN", [] { return new CGrayKRN("x"); }, {{0, 0xFFFF}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGrayChar> recog(c.make());
        for (const auto& fm : c.filterToMask)
            EXPECT_EQ(recog->GetRecogRange(fm.first), fm.second) << c.name << " f=" << fm.first;
    }
}

TEST(GrayRecog, EverySubTypeLoadsItsOwnFile) {
    const struct {
        int subType;
        const char* file;
    } files[] = {
        {6, "ZEMLO_pspt.lib"},         {7, "pntPXGEN.lib"},          {9, "zemlo_Driver_License.lib"},
        {10, "ZEMLO_LP.lib"},          {11, "ZEMLO_Num_Char.lib"},   {12, "pntPXGENBC.lib"},
        {13, "velmoraxingkai.lib"},    {14, "zemlo_vl_province.lib"}, {15, "zemlo_vl_digit_capitals.lib"},
        {16, "BizCardFirm.lib"},       {17, "zemlo_vl_all.lib"},     {18, "zemlo_sid.lib"},
        {19, "zemlo_bank_all.lib"},    {21, "zemlo_JPN_BIG.lib"},    {22, "zemlo_abt.lib"},
        {23, "ZEMLO_ocrb.lib"},        {24, "Gray24.lib"},           {25, "zemlo_KRN.lib"},
    };
    pxtest::TempDir dir;
    const std::string kernel = dir.path() + "/";
    CGeneralRecog recog;
    Image img(40, 44, Ring);
    const OCR_REGION region = img.Region(0, 0, 40, 44);
    for (const auto& f : files) {
        OCR_RESULT result;
        // The first two calls run before this row's file exists. The files of earlier rows are
        // already there, so a recogniser that asked for one of those names instead of its own
        // would load here and fail the check.
        EXPECT_EQ(recog.GeneralRecogInit(f.subType, kernel.c_str()), 1) << f.file;
        EXPECT_EQ(recog.GeneralRecogChar(f.subType, 0x103, 1, region, result), 1) << f.file;
        WriteModel(kernel + f.file, FeatureModel());
        EXPECT_EQ(recog.GeneralRecogInit(f.subType, kernel.c_str()), 0) << f.file;
        EXPECT_EQ(recog.GeneralRecogChar(f.subType, 0x103, 1, region, result), 0) << f.file;
        EXPECT_NE(result.wCode[0], 0) << f.file;
    }
    // Sub type 8 is never available; 20 and those outside 6..25 are not served.
    for (int subType : {8, 20, 5, 26, -1}) {
        OCR_RESULT result;
        // Filled with 0xAB first, so the zeros checked below show that a refused call clears the
        // result.
        std::memset(&result, 0xAB, sizeof(result));
        EXPECT_EQ(recog.GeneralRecogInit(subType, kernel.c_str()), 1) << subType;
        EXPECT_EQ(recog.GeneralRecogChar(subType, 511, 1, region, result), 1) << subType;
        EXPECT_EQ(result.wCode[0], 0);
        EXPECT_EQ(result.rc.left, 0);
        EXPECT_EQ(recog.GeneralRecogFree(subType), 0);
    }
}

TEST(GrayRecog, LoadIsKeptAndAFailedLoadIsRetried) {
    pxtest::TempDir dir;
    const std::string kernel = dir.path() + "/";
    const std::string file = kernel + "ZEMLO_ocrb.lib";
    CGeneralRecog recog;
    ASSERT_TRUE(pxtest::WriteFileBytes(file, "not a data file"));
    EXPECT_EQ(recog.GeneralRecogInit(23, kernel.c_str()), 1);
    WriteModel(file, FeatureModel());
    EXPECT_EQ(recog.GeneralRecogInit(23, kernel.c_str()), 0);  // same object, file read again
    std::remove(file.c_str());
    EXPECT_EQ(recog.GeneralRecogInit(23, kernel.c_str()), 0);  // loaded: the file is not read

    Image img(40, 44, Ring);
    OCR_RESULT result;
    EXPECT_EQ(recog.GeneralRecogChar(23, 0, 0, img.Region(0, 0, 40, 44), result), 0);
    EXPECT_EQ(recog.GeneralRecogFree(23), 0);
    EXPECT_EQ(recog.GeneralRecogChar(23, 0, 0, img.Region(0, 0, 40, 44), result), 1);
    EXPECT_EQ(recog.GeneralRecogInit(23, kernel.c_str()), 1);  // freed, and the file is gone
}

TEST(GrayRecog, RefusedFilesFailTheLoadAndAreNotKept) {
    pxtest::TempDir dir;
    const std::string path = dir.file("x.lib");
    graylib::LibLayout layout;
    const std::vector<uint8_t> good = graylib::WriteLib(FeatureModel(), &layout);
    auto patched = [&](size_t at, int value, int bytes) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return b;
    };
    const size_t opt = static_cast<size_t>(layout.w[8]);
    const std::vector<std::vector<uint8_t>> bad = {
        patched(0, 41, 4),                 // engine error 7
        patched(12, layout.w[4], 4),       // 20
        patched(16, layout.w[5], 4),       // 21
        patched(20, layout.w[6], 4),       // 22
        patched(32, layout.w[9], 4),       // 25
        patched(opt + 14, 0, 2),           // with l 392 this one loads: type 513 by l
        patched(44, 256, 2),               // 48 once word 7 is cleared below
        patched(36, layout.w[9] - 2, 4),   // 48 once l is 256: no word 7 at all
        std::vector<uint8_t>(good.begin(), good.end() - 1),  // truncated
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        // Entries 6 and 7 need a second change. Entry 6 clears word 7, since a type given there
        // would be used instead of one derived from l. Entry 7 sets l to 256, bytes 00 01, since
        // 392 would supply the type that the shortened options lack.
        std::vector<uint8_t> bytes = bad[i];
        if (i == 6) bytes[opt + 14] = bytes[opt + 15] = 0;
        if (i == 7) bytes[44] = 0, bytes[45] = 1;
        ASSERT_TRUE(pxtest::WriteFileBytes(path, std::string(bytes.begin(), bytes.end())));
        CGrayOCRB recog(path.c_str());
        EXPECT_EQ(recog.Init(), i == 5 ? 0 : 1) << i;
        EXPECT_EQ(recog.IsLoaded(), i == 5) << i;
        EXPECT_EQ(recog.HoldsFileImage(), i == 5) << i;  // a refused file is released
        uint16_t codes[10], scores[10];
        Image img(20, 20, Ring);
        // Filter 0 becomes mask 0xFFFF for this class, so an answer of 1 comes from the failed
        // load and not from the range rule.
        EXPECT_EQ(recog.RecogChar(img.rows.data(), {0, 0, 20, 20}, codes, scores, 0), i == 5 ? 0 : 1) << i;
    }
    CGrayOCRB missing(dir.file("missing.lib").c_str());
    EXPECT_EQ(missing.Init(), 1);
    // A kernel directory longer than any fixed path buffer.
    std::string deep = dir.path();
    // Six levels of 61 characters add 366 to the path. mkdir creates one level and needs its
    // parent to exist, hence the call in every round.
    for (int i = 0; i < 6; ++i) {
        deep += "/" + std::string(60, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    WriteModel(deep + "/pntPXGEN.lib", FeatureModel());
    CGeneralRecog general;
    EXPECT_EQ(general.GeneralRecogInit(7, (deep + "/").c_str()), 0);
}

TEST(GrayRecog, RegionMustBeEightBitAndInsideTheImage) {
    pxtest::TempDir dir;
    WriteModel(dir.file("pntPXGEN.lib"), FeatureModel());
    CGeneralRecog recog;
    ASSERT_EQ(recog.GeneralRecogInit(7, (dir.path() + "/").c_str()), 0);
    Image img(60, 50, Ring);
    // right and bottom are exclusive: on the 60 by 50 image the rectangle 0, 0, 60, 50 is
    // accepted, while a right of 61 or a bottom of 51 is refused, as is the empty one with left
    // equal to right.
    struct Case {
        OCR_REGION region;
        int filter;
        int answer;
    } cases[] = {
        {img.Region(0, 0, 60, 50), 511, 0},
        {img.Region(10, 5, 40, 45), 511, 0},
        {img.Region(-1, 0, 40, 45), 511, 1},
        {img.Region(0, -1, 40, 45), 511, 1},
        {img.Region(0, 0, 61, 45), 511, 1},
        {img.Region(0, 0, 40, 51), 511, 1},
        {img.Region(20, 0, 20, 45), 511, 1},
        {img.Region(0, 0, 40, 45, 1), 511, 1},
        {img.Region(0, 0, 40, 45, 24), 511, 1},
        {img.Region(0, 0, 40, 45), -1, 1},  // mask 0
        {img.Region(0, 0, 40, 45), 0, 1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        OCR_RESULT result;
        std::memset(&result, 0xAB, sizeof(result));
        EXPECT_EQ(recog.GeneralRecogChar(7, cases[i].filter, 1, cases[i].region, result), cases[i].answer) << i;
        // The rectangle is zero after a success too, so a caller cannot read the character's place
        // from it.
        EXPECT_EQ(result.rc.left, 0) << i;
        EXPECT_EQ(result.rc.bottom, 0) << i;
        if (cases[i].answer) {
            EXPECT_EQ(result.wCode[0], 0) << i;
        }
    }
    // Extreme coordinates are refused without arithmetic overflow.
    CGrayGeneral direct(dir.file("pntPXGEN.lib").c_str());
    ASSERT_EQ(direct.Init(), 0);
    uint16_t codes[10], scores[10];
    // Here right - left would be INT32_MIN - 5, and in the next call INT32_MAX + 1. Both overflow
    // a 32-bit int, so the limits have to be compared before a width is computed.
    EXPECT_EQ(direct.RecogChar(img.rows.data(), {5, 5, INT32_MIN, INT32_MIN}, codes, scores, 511), 1);
    EXPECT_EQ(direct.RecogChar(img.rows.data(), {-1, 0, INT32_MAX, 10}, codes, scores, 511), 1);
    OCR_REGION huge = img.Region(INT32_MIN, 0, INT32_MAX, 10);
    OCR_RESULT hugeResult;
    EXPECT_EQ(recog.GeneralRecogChar(7, 511, 1, huge, hugeResult), 1);

    OCR_REGION noRows = img.Region(0, 0, 10, 10);
    noRows.ppLines = nullptr;
    OCR_RESULT result;
    EXPECT_EQ(recog.GeneralRecogChar(7, 511, 1, noRows, result), 1);
    EXPECT_EQ(recog.GeneralRecogRegion(7, 511, 1, img.Region(0, 0, 10, 10)), 1);
    std::vector<OCR_RESULT> lines(3);
    EXPECT_EQ(recog.GeneralRecogGetResult(lines), 1);
    EXPECT_TRUE(lines.empty());
}

TEST(GrayRecog, LargeRectangleUsesItsTopLeft255) {
    pxtest::TempDir dir;
    const std::string path = dir.file("lib");
    WriteModel(path, FeatureModel());
    CGrayGeneral recog(path.c_str());
    ASSERT_EQ(recog.Init(), 0);
    auto pattern = [](int x, int y) { return ((x / 9 + y / 13) % 3) * 100 + 20; };
    Image big(320, 320, pattern);
    // Differs from big at every pixel from column or row 255 on and nowhere else: pattern gives
    // 20, 120 or 220, which the subtraction turns into 235, 135 or 35. Equal scores therefore show
    // that those pixels had no effect.
    Image changed(320, 320, [&](int x, int y) { return x >= 255 || y >= 255 ? 255 - pattern(x, y) : pattern(x, y); });
    uint16_t c1[10], s1[10], c2[10], s2[10], c3[10], s3[10];
    ASSERT_EQ(recog.RecogChar(big.rows.data(), {0, 0, 300, 300}, c1, s1, 511), 0);
    ASSERT_EQ(recog.RecogChar(changed.rows.data(), {0, 0, 300, 300}, c2, s2, 511), 0);
    ASSERT_EQ(recog.RecogChar(big.rows.data(), {0, 0, 255, 255}, c3, s3, 511), 0);
    EXPECT_EQ(std::vector<uint16_t>(s1, s1 + 10), std::vector<uint16_t>(s2, s2 + 10));
    EXPECT_EQ(std::vector<uint16_t>(s1, s1 + 10), std::vector<uint16_t>(s3, s3 + 10));
    EXPECT_EQ(std::vector<uint16_t>(c1, c1 + 10), std::vector<uint16_t>(c3, c3 + 10));
    // A narrower crop gives other distances.
    ASSERT_EQ(recog.RecogChar(big.rows.data(), {0, 0, 200, 255}, c3, s3, 511), 0);
    EXPECT_NE(std::vector<uint16_t>(s1, s1 + 10), std::vector<uint16_t>(s3, s3 + 10));
}

TEST(GrayRecog, FilterIsCutToSixteenBitsBeforeTheEngine) {
    pxtest::TempDir dir;
    const std::string path = dir.file("lib");
    WriteModel(path, FeatureModel(true));
    CGrayGeneral recog(path.c_str());
    ASSERT_EQ(recog.Init(), 0);
    EXPECT_EQ(recog.EngineState().rangeMask, 255);
    Image img(30, 30, [](int, int) { return 128; });  // all-zero features: Z, M, H in that order
    struct Case {
        // Each of these passes the range rule of CGrayGeneral as it is. The 16 bits that are left
        // are then widened with their sign: 0x18000 becomes 0x8000 and then 0xFFFF8000, which
        // meets the 0x10000 of 'H' but not bits 0 and 1. Slots without an admitted prototype hold
        // the filler F.
        int filter;
        std::vector<uint16_t> codes;
    } cases[] = {
        {0x0003, {'Z', 'M', F}},
        {0x10000, {F, F, F}},          // nonzero, but 0 once cut to 16 bits
        {0xFFFF, {'Z', 'M', 'H'}},     // -1 after the cut: every bit of 32-bit masks
        {0x18000, {'H', F, F}},        // 0x8000 after the cut: bits 15 to 31
    };
    for (const Case& c : cases) {
        uint16_t codes[10], scores[10];
        ASSERT_EQ(recog.RecogChar(img.rows.data(), {0, 0, 30, 30}, codes, scores, c.filter), 0);
        EXPECT_EQ(std::vector<uint16_t>(codes, codes + 3), c.codes) << std::hex << c.filter;
    }
}

TEST(GrayRecog, SavePntWritesRecordsAndSkipsLineBreaks) {
    pxtest::TempDir dir;
    const std::string path = dir.file("samples.pnt");
    const unsigned char gray[6] = {1, 2, 3, 4, 5, 6};
    const unsigned char bits[4] = {0xF0, 0x80, 0x0F, 0x01};
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 0x0041, 3, 2, gray, true), 0);
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 0x0A0D, 3, 2, gray, true), 0);
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), static_cast<short>(0x4E2D), 2, 9, bits, false), 0);
    // The height is cut to its byte before the pixels are counted: 2 * 3 = 6, just what gray
    // holds, where 258 rows would need 774.
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 0x0031, 258, 3, gray, true), 0);  // height 258: low byte 2
    // A record holds its length, the code, one byte each for height and width, and the pixels;
    // length and code are two bytes, low byte first. Gray 3 by 2 takes 6 + 6 = 12 bytes. Bit rows
    // fill whole bytes: 9 columns need 2, so 2 rows give 6 + 4 = 10. The total of 34 is passed
    // because the zero bytes would otherwise end the string early.
    const std::string expected("\x0C\x00\x41\x00\x03\x02\x01\x02\x03\x04\x05\x06"
                               "\x0A\x00\x2D\x4E\x02\x09\xF0\x80\x0F\x01"
                               "\x0C\x00\x31\x00\x02\x03\x01\x02\x03\x04\x05\x06",
                               34);
    EXPECT_EQ(pxtest::ReadFileBytes(path), expected);
    EXPECT_EQ(CGrayChar::SavePnt(dir.file("no/such/dir").c_str(), 0x41, 1, 1, gray, true), 1);
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 0x41, 2, 2, nullptr, true), 1);
    EXPECT_EQ(pxtest::ReadFileBytes(path), expected);

    // Through the owner: only some sub types, and only while loaded.
    const std::string kernel = dir.path() + "/";
    WriteModel(kernel + "pntPXGEN.lib", FeatureModel());
    WriteModel(kernel + "ZEMLO_ocrb.lib", FeatureModel());
    CGeneralRecog recog;
    const std::string other = dir.file("other.pnt");
    EXPECT_EQ(recog.SavePntFiles(7, other.c_str(), gray, 0x41, 1, 1), 1);
    ASSERT_EQ(recog.GeneralRecogInit(7, kernel.c_str()), 0);
    ASSERT_EQ(recog.GeneralRecogInit(23, kernel.c_str()), 0);
    EXPECT_EQ(recog.SavePntFiles(7, other.c_str(), gray, 0x41, 1, 1), 0);
    EXPECT_EQ(recog.SavePntFiles(23, other.c_str(), gray, 0x41, 1, 1), 1);
    EXPECT_EQ(recog.SavePntFiles(8, other.c_str(), gray, 0x41, 1, 1), 1);
    // One record of 6 + 1 bytes: only the call for sub type 7 after its load has written, and 23
    // is refused although it is loaded.
    EXPECT_EQ(pxtest::ReadFileBytes(other), std::string("\x07\x00\x41\x00\x01\x01\x01", 7));
}

}  // namespace
