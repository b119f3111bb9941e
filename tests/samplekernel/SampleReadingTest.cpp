// Reading passports and identity cards end to end through the exported
// card interface on the sample kernel the build assembles: pages drawn in
// code, saved as JPEG files and read the way a user's program reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ReadDocument.h"
#include "engine/CardRecog.h"
#include "support/ImageFiles.h"
#include "support/MrzLines.h"
#include "support/PassportPaint.h"
#include "support/TestSupport.h"

namespace {

enum class Kind { Passport, IdCard };
enum class Condition { Scan, Angle, Blur, Dim };

const char* KindName(Kind k) { return k == Kind::Passport ? "passport" : "identity card"; }
const char* ConditionName(Condition c) {
    switch (c) {
    case Condition::Scan: return "scan";
    case Condition::Angle: return "angle";
    case Condition::Blur: return "blur";
    default: return "dim";
    }
}

struct Holder {
    std::string code, state, surname, given, number, nationality, birth, expiry;
    char sex;
};

// Per kind: names with inner fillers, a state code with fillers and a
// holder without given names, so that every field boundary is exercised.
const std::vector<Holder> kPassportHolders = {
    {"P<", "UTO", "ERIKSSON", "ANNA MARIA", "L898902C3", "UTO", "740812", "120415", 'F'},
    {"P<", "NLD", "DE BRUIJN", "WILLEKE LISELOTTE", "SPECI2014", "NLD", "650310", "240309", 'F'},
    {"PD", "D<<", "MUSTERMANN", "", "C01X00T47", "D<<", "830812", "310131", '<'},
};
const std::vector<Holder> kCardHolders = {
    {"I<", "UTO", "STEVENSON", "PETER JOHN", "D23145890", "UTO", "580723", "300101", 'M'},
    {"ID", "FRA", "MARTIN", "JULIEN", "X4RTBPFW4", "FRA", "900227", "310815", 'M'},
    {"AC", "CHE", "VAN DER BERG", "", "S1234567X", "CHE", "011231", "291130", 'F'},
};

std::string Filled(const std::string& text) {
    std::string out = text;
    std::replace(out.begin(), out.end(), ' ', '<');
    return out;
}

std::string NamesField(const Holder& h, size_t width) {
    std::string names = Filled(h.surname) + "<<" + Filled(h.given);
    names.resize(width, '<');
    return names;
}

std::vector<std::string> ZoneLines(Kind kind, const Holder& h) {
    if (kind == Kind::Passport) {
        pxtest::Td3Fields f;
        f.number = h.number, f.nationality = h.nationality, f.birth = h.birth, f.expiry = h.expiry, f.sex = h.sex;
        return {pxtest::Td3Line1(h.code, h.state, NamesField(h, 39)), pxtest::Td3Line2(f)};
    }
    pxtest::Td1Fields f;
    f.code = h.code, f.state = h.state, f.number = h.number, f.birth = h.birth, f.sex = h.sex, f.expiry = h.expiry;
    f.nationality = h.nationality;
    const std::string both = pxtest::Td1Lines(f);
    return {both.substr(0, 30), both.substr(30, 30), NamesField(h, 30)};
}

// A gray page as a scanner or a camera held square over it gives it.
CRawImage DrawPage(Kind kind, const std::vector<std::string>& lines, Condition condition) {
    pxtest::MrzPage page;
    page.lines = lines;
    if (kind == Kind::IdCard) {
        page.width = 1280, page.height = 808, page.fontSize = 46, page.x0 = 60, page.firstTop = 520,
        page.lineStep = 80;
        page.textLines = {"IDENTITY CARD", "UTOPIA"};
    }
    if (condition == Condition::Angle) page.skew = 2.0 * M_PI / 180;
    CRawImage image = pxtest::DrawMrzPage(page);
    if (condition == Condition::Blur) {
        // Two passes of a 3 x 3 box: about a pixel and a half of blur.
        for (int pass = 0; pass < 2; ++pass) {
            CRawImage copy = image;
            for (int y = 1; y + 1 < image.m_nHeight; ++y)
                for (int x = 1; x + 1 < image.m_nWidth; ++x) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) sum += copy.m_lpRows[y + dy][x + dx];
                    image.m_lpRows[y][x] = static_cast<unsigned char>(sum / 9);
                }
        }
    }
    if (condition == Condition::Dim)
        for (int y = 0; y < image.m_nHeight; ++y)
            for (int x = 0; x < image.m_nWidth; ++x)
                image.m_lpRows[y][x] = static_cast<unsigned char>(20 + image.m_lpRows[y][x] * 90 / 255);
    return image;
}

std::string JpegOf(const CRawImage& gray) {
    pxtest::Picture picture;
    picture.width = gray.m_nWidth, picture.height = gray.m_nHeight, picture.components = 1;
    picture.samples.resize(static_cast<size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        std::copy(gray.m_lpRows[y], gray.m_lpRows[y] + picture.width,
                  picture.samples.begin() + static_cast<std::ptrdiff_t>(y) * picture.width);
    pxtest::JpegOptions options;
    options.quality = 92;
    return pxtest::JpegBytes(picture, options);
}

bool CheckDigitsHold(Kind kind, const std::vector<std::string>& lines) {
    auto digit = [](const std::string& s, size_t from, size_t n, size_t at) {
        return at < s.size() && from + n <= s.size() && pxtest::MrzCheckDigit(s.substr(from, n)) == s[at];
    };
    if (kind == Kind::Passport) {
        if (lines.size() != 2) return false;
        const std::string& l = lines[1];
        const std::string composite = l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22);
        return digit(l, 0, 9, 9) && digit(l, 13, 6, 19) && digit(l, 21, 6, 27) && digit(l, 28, 14, 42) &&
               l.size() == 44 && pxtest::MrzCheckDigit(composite) == l[43];
    }
    if (lines.size() != 3) return false;
    const std::string &a = lines[0], &b = lines[1];
    const std::string composite = a.substr(5, 25) + b.substr(0, 7) + b.substr(8, 7) + b.substr(18, 11);
    return digit(a, 5, 9, 14) && digit(b, 0, 6, 6) && digit(b, 8, 6, 14) && b.size() == 30 &&
           pxtest::MrzCheckDigit(composite) == b[29];
}

class SampleKernel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        FreeIDCard();
        std::string dir = PX_SAMPLE_KERNEL_DIR;
        ASSERT_EQ(InitIDCardANSI(nullptr, 1, &dir[0]), 0) << dir;
    }
    static void TearDownTestSuite() { FreeIDCard(); }

    static std::string Field(const pxsample::ReadResult& r, const std::string& name) {
        for (const pxsample::ReadField& f : r.fields)
            if (f.name == name) return f.text;
        return "<missing " + name + ">";
    }

    pxtest::TempDir dir;
};

TEST_F(SampleKernel, ListsBothKinds) {
    wchar_t card[256] = {}, region[256] = {};
    int mainID = 0, regionCode = -1, sizeType = 0;
    bool autoClassify = false;
    GetCardInfo(0, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 13);
    EXPECT_EQ(std::wstring(card), L"Passport");
    GetCardInfo(1, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 3100);
    EXPECT_EQ(std::wstring(card), L"Identity card");
    mainID = 0;
    GetCardInfo(2, card, region, &mainID, &regionCode, &autoClassify, &sizeType);
    EXPECT_EQ(mainID, 0);
}

TEST_F(SampleKernel, ReadsTheZoneAndItsFields) {
    int index = 0;
    for (Kind kind : {Kind::Passport, Kind::IdCard})
        for (Condition condition : {Condition::Scan, Condition::Angle, Condition::Blur, Condition::Dim}) {
            const std::vector<Holder>& holders = kind == Kind::Passport ? kPassportHolders : kCardHolders;
            const Holder& h = holders[static_cast<size_t>(index++) % holders.size()];
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + ConditionName(condition) + ", " + h.surname);
            const std::vector<std::string> lines = ZoneLines(kind, h);
            ASSERT_TRUE(CheckDigitsHold(kind, lines));
            const std::string path = dir.file(std::string("page") + std::to_string(index) + ".jpg");
            ASSERT_TRUE(pxtest::WriteFileBytes(path, JpegOf(DrawPage(kind, lines, condition))));

            const pxsample::ReadResult r = pxsample::ReadDocument(path);
            ASSERT_EQ(r.code, kind == Kind::Passport ? 13 : 3100);
            EXPECT_EQ(r.kindName, kind == Kind::Passport ? "Passport" : "Identity card");
            std::vector<std::string> read;
            for (size_t i = 0; i < lines.size(); ++i) read.push_back(Field(r, "MRZ line " + std::to_string(i + 1)));
            EXPECT_EQ(read, lines);
            EXPECT_TRUE(CheckDigitsHold(kind, read));
            EXPECT_EQ(Field(r, "Document code"), h.code);
            EXPECT_EQ(Field(r, "Issuing state"), h.state);
            EXPECT_EQ(Field(r, "Document number"), h.number);
            EXPECT_EQ(Field(r, "Surname"), h.surname);
            EXPECT_EQ(Field(r, "Given names"), h.given);
            EXPECT_EQ(Field(r, "Nationality"), h.nationality);
            EXPECT_EQ(Field(r, "Date of birth"), h.birth);
            EXPECT_EQ(Field(r, "Sex"), std::string(1, h.sex));
            EXPECT_EQ(Field(r, "Date of expiry"), h.expiry);
            for (const pxsample::ReadField& f : r.fields) {
                EXPECT_GE(f.confidence, 0) << f.name;
                EXPECT_LE(f.left, f.right) << f.name;
            }
        }
}

TEST_F(SampleKernel, PageWithoutDocumentFindsNothing) {
    pxtest::MrzPage page;
    page.lines = {" "};
    page.textLines = {"NOTHING TO READ HERE"};
    const std::string path = dir.file("empty.jpg");
    ASSERT_TRUE(pxtest::WriteFileBytes(path, JpegOf(pxtest::DrawMrzPage(page))));
    const pxsample::ReadResult r = pxsample::ReadDocument(path);
    EXPECT_TRUE(r.loaded);
    EXPECT_EQ(r.code, -6);
    EXPECT_FALSE(r.found());
    EXPECT_TRUE(r.fields.empty());
    EXPECT_EQ(r.mainID, 0);
}

TEST_F(SampleKernel, JpegCutInItsHeaderFailsAndTheNextFileIsRead) {
    const Holder& h = kPassportHolders[0];
    const std::string whole = JpegOf(DrawPage(Kind::Passport, ZoneLines(Kind::Passport, h), Condition::Scan));
    const std::string cut = dir.file("cut.jpg"), good = dir.file("good.jpg");
    ASSERT_TRUE(pxtest::WriteFileBytes(cut, whole.substr(0, 40)));
    ASSERT_TRUE(pxtest::WriteFileBytes(good, whole));
    const pxsample::ReadResult broken = pxsample::ReadDocument(cut);
    EXPECT_FALSE(broken.loaded);
    EXPECT_GT(broken.code, 0);
    EXPECT_TRUE(broken.fields.empty());
    const pxsample::ReadResult next = pxsample::ReadDocument(good);
    EXPECT_EQ(next.code, 13);
    EXPECT_EQ(Field(next, "Document number"), h.number);
}

}  // namespace
