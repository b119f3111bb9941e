// Reading passports and identity cards end to end through the exported
// card interface on the sample kernel the build assembles: photographs made
// by the sample-document generator, saved as JPEG files and read the way a
// user's program reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CardRecog.h"
#include "sampledocs/ReadDocument.h"
#include "sampledocs/SampleDocs.h"
#include "support/ImageFiles.h"
#include "support/MrzLines.h"
#include "support/PassportPaint.h"
#include "support/TestSupport.h"

namespace {

using pxsample::Condition;
using pxsample::DocKind;

// ICAO 9303 check digits of the zone, computed here from the lines alone.
bool CheckDigitsHold(DocKind kind, const std::vector<std::string>& lines) {
    // Tells whether the character at `at` is the check digit of the n characters from `from`. The
    // bounds are tested first, so a short line gives false instead of an exception from substr.
    auto digit = [](const std::string& s, size_t from, size_t n, size_t at) {
        return at < s.size() && from + n <= s.size() && pxtest::MrzCheckDigit(s.substr(from, n)) == s[at];
    };
    if (kind == DocKind::Passport) {
        // A line that was not read arrives as the placeholder text from Field, whose length is not
        // 44, so it fails here before any column is used.
        if (lines.size() != 2 || lines[1].size() != 44) return false;
        const std::string& l = lines[1];
        // The composite covers the number, birth and expiry stretches with their own digits, and
        // the optional data with its digit: 10 + 7 + 22 = 39 characters. Nationality (10 to 12)
        // and sex (20) stay out, so a misread there passes this check.
        const std::string composite = l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22);
        return digit(l, 0, 9, 9) && digit(l, 13, 6, 19) && digit(l, 21, 6, 27) && digit(l, 28, 14, 42) &&
               pxtest::MrzCheckDigit(composite) == l[43];
    }
    if (lines.size() != 3 || lines[0].size() != 30 || lines[1].size() != 30) return false;
    const std::string &a = lines[0], &b = lines[1];
    // On a card the composite spans two lines: 25 + 7 + 7 + 11 = 50 characters, leaving out sex
    // (column 7) and nationality (15 to 17). The third line, the names, is under no check digit,
    // so only its presence is required.
    const std::string composite = a.substr(5, 25) + b.substr(0, 7) + b.substr(8, 7) + b.substr(18, 11);
    return digit(a, 5, 9, 14) && digit(b, 0, 6, 6) && digit(b, 8, 6, 14) && pxtest::MrzCheckDigit(composite) == b[29];
}

// Returns the text of the first field with this name. A missing field yields a marker naming it,
// so the failed comparison shows which field was absent.
std::string Field(const pxsample::ReadResult& r, const std::string& name) {
    for (const pxsample::ReadField& f : r.fields)
        if (f.name == name) return f.text;
    return "<missing " + name + ">";
}

// Loads the kernel once for the whole suite, since the card interface keeps its state per process
// and not in an object. The tests therefore share one loaded kernel, while each gets its own
// fixture object and folder.
class SampleKernel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Releases whatever an earlier suite in the same program may have loaded, so that the
        // initialisation starts afresh.
        FreeIDCard();
        std::string dir = PX_SAMPLE_KERNEL_DIR;
        // The call takes a writable character pointer, hence the local string and &dir[0]. A
        // failed assertion leaves this function, so the parameter below is set only on a loaded
        // kernel.
        ASSERT_EQ(InitIDCardANSI(nullptr, 1, &dir[0]), 0) << dir;
        // As the command does: the passport template's page warp runs
        // before every recognition.
        SetParameter(0, 13);
    }
    static void TearDownTestSuite() { FreeIDCard(); }

    // The photograph written as a JPEG file; its path.
    std::string Write(const pxsample::Photo& photo, const std::string& name) {
        // WriteSample takes the path without its extension. A failed write is only recorded,
        // because ASSERT macros need a function returning void; the path is returned all the same
        // and the read then fails too.
        const std::string stem = dir.file(name);
        EXPECT_TRUE(pxsample::WriteSample(photo, stem, pxsample::SampleJpegQuality(photo.truth.condition)));
        return stem + ".jpg";
    }

    // Fresh for each test, so file names need to be unique only within one test.
    pxtest::TempDir dir;
};

TEST_F(SampleKernel, ListsBothKinds) {
    // Zeroed buffers and out-of-range starting values make sure that what is compared was written
    // by the call.
    wchar_t card[256] = {}, region[256] = {};
    int mainID = 0, regionCode = -1, sizeType = 0;
    bool autoClassify = false;
    GetCardInfo(0, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 13);
    EXPECT_EQ(std::wstring(card), L"Passport");
    GetCardInfo(1, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 3100);
    EXPECT_EQ(std::wstring(card), L"Identity card");
    // Reset because the previous call left 3100 here; an index past the last kind must leave the 0
    // untouched.
    mainID = 0;
    GetCardInfo(2, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 0);
}

// Fixed seeds of each condition that the sample kernel reads; how often it
// reads a condition over many seeds is the reading benchmark's figure.
TEST_F(SampleKernel, ReadsTheZoneAndItsFields) {
    const struct {
        DocKind kind;
        Condition condition;
        uint32_t seed;
    } cases[] = {
        {DocKind::Passport, Condition::Scan, 2},  {DocKind::Passport, Condition::Scan, 3},
        {DocKind::Passport, Condition::Angle, 6}, {DocKind::Passport, Condition::Angle, 7},
        {DocKind::Passport, Condition::Blur, 1},  {DocKind::Passport, Condition::Blur, 2},
        {DocKind::Passport, Condition::Dim, 1},   {DocKind::Passport, Condition::Dim, 2},
        {DocKind::Passport, Condition::Glare, 1}, {DocKind::Passport, Condition::Glare, 2},
        {DocKind::Passport, Condition::Noise, 1}, {DocKind::Passport, Condition::Noise, 2},
        {DocKind::IdCard, Condition::Scan, 1},    {DocKind::IdCard, Condition::Scan, 2},
        {DocKind::IdCard, Condition::Angle, 2},   {DocKind::IdCard, Condition::Angle, 3},
        {DocKind::IdCard, Condition::Blur, 1},    {DocKind::IdCard, Condition::Blur, 2},
        {DocKind::IdCard, Condition::Dim, 1},     {DocKind::IdCard, Condition::Dim, 2},
        {DocKind::IdCard, Condition::Glare, 1},   {DocKind::IdCard, Condition::Glare, 3},
        {DocKind::IdCard, Condition::Noise, 1},   {DocKind::IdCard, Condition::Noise, 2},
        // Keystoned enough that a crop by the page's outline cut the ends
        // of the zone's lines off; the warp reads them whole.
        {DocKind::Passport, Condition::Angle, 101006}, {DocKind::Passport, Condition::Angle, 101009},
        {DocKind::IdCard, Condition::Angle, 101002},   {DocKind::IdCard, Condition::Angle, 101004},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(pxsample::KindName(c.kind)) + "-" + pxsample::ConditionName(c.condition) +
                                 "-" + std::to_string(c.seed);
        SCOPED_TRACE(name);
        // The same seed drives both the identity and the photograph, so a case can be repeated
        // from its name alone.
        const pxsample::Photo photo =
            pxsample::MakePhoto(c.kind, pxsample::RandomIdentity(c.kind, c.seed), c.condition, c.seed);
        const pxsample::Truth& truth = photo.truth;
        // The expected lines are checked before the kernel sees the photo, so an inconsistent
        // sample stops the test instead of counting as a misreading.
        ASSERT_TRUE(CheckDigitsHold(c.kind, truth.mrzLines));

        const pxsample::ReadResult r = pxsample::ReadDocument(Write(photo, name));
        const bool passport = c.kind == DocKind::Passport;
        EXPECT_EQ(r.code, passport ? 13 : 3100);
        if (r.code != (passport ? 13 : 3100)) continue;  // every case reports
        EXPECT_EQ(r.mainID, r.code);
        EXPECT_EQ(r.kindName, passport ? "Passport" : "Identity card");
        std::vector<std::string> read;
        // Field names count the lines from 1. A line that is absent becomes Field's marker, which
        // keeps the two lists equally long and the difference readable.
        for (size_t i = 0; i < truth.mrzLines.size(); ++i) read.push_back(Field(r, "MRZ line " + std::to_string(i + 1)));
        EXPECT_EQ(read, truth.mrzLines);
        EXPECT_TRUE(CheckDigitsHold(c.kind, read));

        const pxsample::Identity& id = truth.id;
        // The kernel reports both columns of the code, filler included ("P<"), so this compares
        // with the zone and not with the one-letter code of the identity.
        EXPECT_EQ(Field(r, "Document code"), truth.mrzLines[0].substr(0, 2));
        EXPECT_EQ(Field(r, "Issuing state"), id.issuingState);
        EXPECT_EQ(Field(r, "Document number"), id.documentNumber);
        EXPECT_EQ(Field(r, "Surname"), id.surname);
        EXPECT_EQ(Field(r, "Given names"), id.givenNames);
        EXPECT_EQ(Field(r, "Nationality"), id.nationality);
        EXPECT_EQ(Field(r, "Date of birth"), id.birthDate);
        EXPECT_EQ(Field(r, "Sex"), id.sex);
        EXPECT_EQ(Field(r, "Date of expiry"), id.expiryDate);
        for (const pxsample::ReadField& f : r.fields) {
            EXPECT_GE(f.confidence, 0) << f.name;
            EXPECT_LE(f.confidence, 100) << f.name;
        }
        // The zone lines lie inside the photo.
        for (size_t i = 0; i < truth.mrzLines.size(); ++i)
            for (const pxsample::ReadField& f : r.fields)
                if (f.name == "MRZ line " + std::to_string(i + 1)) {
                    EXPECT_LT(f.left, f.right);
                    EXPECT_LT(f.top, f.bottom);
                }
    }
}

TEST_F(SampleKernel, PageWithoutDocumentFindsNothing) {
    pxtest::MrzPage page;
    // The zone line is a single blank, so the page carries ordinary text but nothing to read as a
    // zone.
    page.lines = {" "};
    page.textLines = {"NOTHING TO READ HERE"};
    const std::string path = dir.file("empty.bmp");
    const CRawImage gray = pxtest::DrawMrzPage(page);
    std::vector<std::string> rows;
    for (int y = 0; y < gray.m_nHeight; ++y) {
        std::string row;
        // Each gray value is written three times, giving equal colour channels and so three bytes
        // per pixel in the row.
        for (int x = 0; x < gray.m_nWidth; ++x) row.append(3, static_cast<char>(gray.m_lpRows[y][x]));
        rows.push_back(row);
    }
    ASSERT_TRUE(pxtest::WriteFileBytes(path, pxtest::BmpBytes(gray.m_nWidth, gray.m_nHeight, rows, pxtest::BmpOptions())));
    const pxsample::ReadResult r = pxsample::ReadDocument(path);
    // The file itself loads; the negative code comes from finding no document. This separates the
    // case from an unreadable file, which gives loaded == false and a positive code.
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.code, -6);
    EXPECT_EQ(r.mainID, 0);
    EXPECT_FALSE(r.found());
    EXPECT_TRUE(r.fields.empty());
}

TEST_F(SampleKernel, JpegCutInItsHeaderFailsAndTheNextFileIsRead) {
    const pxsample::Photo photo =
        pxsample::MakePhoto(DocKind::Passport, pxsample::RandomIdentity(DocKind::Passport, 2), Condition::Scan, 2);
    const std::vector<uint8_t> whole = pxsample::EncodeJpeg(photo, 90);
    const std::string cut = dir.file("cut.jpg");
    // Forty bytes end before any compressed picture data, as a single quantisation table is
    // already longer than that. A cut further on could still decode to a partial picture.
    ASSERT_TRUE(pxtest::WriteFileBytes(cut, std::string(whole.begin(), whole.begin() + 40)));
    const std::string good = Write(photo, "good");
    const pxsample::ReadResult broken = pxsample::ReadDocument(cut);
    EXPECT_FALSE(broken.loaded);
    // Recognised kinds are positive codes as well (13, 3100), so a caller has to look at loaded
    // before taking the code for a kind.
    EXPECT_GT(broken.code, 0);
    EXPECT_EQ(broken.mainID, 0);
    EXPECT_TRUE(broken.fields.empty());
    // Read after the failure on the same loaded kernel, with no new initialisation between, to
    // show that a broken file leaves nothing behind that spoils the next one.
    const pxsample::ReadResult next = pxsample::ReadDocument(good);
    EXPECT_EQ(next.code, 13);
    EXPECT_EQ(Field(next, "Document number"), photo.truth.id.documentNumber);
}

}  // namespace
