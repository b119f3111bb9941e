// Result queries on sorted output fields and the document name.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "postproc/PostProcess.h"
#include "postproc/PostProcessCards.h"
#include "support/DictWriter.h"
#include "support/MrzLines.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;
using pxtest::CharLine;
using pxtest::Field;

namespace {

// Fields at positions 0..count-1 numbered from `first`, each with its own
// text, names, type, confidence, rectangle and one character.
std::vector<COutPutResult> Numbered(int count, int first) {
    std::vector<COutPutResult> fields;
    for (int p = 0; p < count; ++p) {
        // The number starts at first while p starts at 0, so first = 1 puts number 3 at position 2
        // and exposes any query that mixes up the two.
        COutPutResult f = Field(first + p);
        const std::wstring tag = std::to_wstring(first + p);
        f.strResult = L"text" + tag;
        f.cellName = L"name" + tag;
        f.cellNameEng = L"eng" + tag;
        // A type other than 0, because GetFieldAttribute answers 0 when it finds no field.
        f.nContentType = 3;
        // Confidence is 40 plus the number, which names the field and cannot be mistaken for the 0
        // of a failed query.
        f.nConfidence = 40 + first + p;
        f.rcPosition = {first + p, 1, first + p + 10, 20};
        // The letter follows the position, not the number: with first = 1, field number 1 still
        // holds 'A'.
        f.vecRecogUnit.push_back(pxtest::Unit(first + p, CharLine(std::string(1, static_cast<char>('A' + p)))));
        fields.push_back(f);
    }
    return fields;
}

// Number and position agree here, so each query has to find its field for every number from 0 to
// 4.
TEST(PostProcessGetters, FieldsNumberedFromZero) {
    auto fields = Numbered(5, 0);
    CPostProcess post;
    for (int i = 0; i < 5; ++i) {
        const std::wstring tag = std::to_wstring(i);
        wchar_t buffer[32];
        // The length goes in as the room for characters without the terminator, 31 for a buffer of
        // 32, and comes back as the length of the text. It is therefore set again before each
        // call.
        int length = 31;
        EXPECT_EQ(post.GetRecogResult(fields, i, buffer, length), 0);
        EXPECT_EQ(std::wstring(buffer), L"text" + tag);
        EXPECT_EQ(length, 5);
        length = 31;
        EXPECT_EQ(post.GetFieldName(fields, i, 0, buffer, length), 0);
        EXPECT_EQ(std::wstring(buffer), L"name" + tag);
        EXPECT_EQ(post.GetFieldAttribute(fields, i), 3);
        EXPECT_EQ(post.GetFieldConf(fields, i), 40 + i);
        int l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(post.GetRecogFieldPos(fields, i, l, t, r, b), 0);
        EXPECT_EQ(l, i);
        EXPECT_EQ(r, i + 10);
        EXPECT_EQ(b, 20);
        // Starts with three entries to show that the query replaces the contents instead of
        // appending: one character is left.
        std::vector<OCR_RESULT> chars(3);
        EXPECT_EQ(post.GetOcrResult(fields, i, chars), 0);
        EXPECT_EQ(pxtest::BestText(chars), std::string(1, static_cast<char>('A' + i)));
    }
}

// Each field sits one position before its number. The text, name, attribute and character queries
// find all four numbers, while the confidence and rectangle queries treat the number equal to the
// count differently.
TEST(PostProcessGetters, FieldsNumberedFromOne) {
    auto fields = Numbered(4, 1);
    CPostProcess post;
    for (int i = 1; i <= 4; ++i) {
        wchar_t buffer[32];
        int length = 31;
        EXPECT_EQ(post.GetRecogResult(fields, i, buffer, length), 0) << i;
        EXPECT_EQ(std::wstring(buffer), L"text" + std::to_wstring(i));
        length = 31;
        EXPECT_EQ(post.GetFieldName(fields, i, 1, buffer, length), 0) << i;
        EXPECT_EQ(std::wstring(buffer), L"eng" + std::to_wstring(i));
        EXPECT_EQ(post.GetFieldAttribute(fields, i), 3) << i;
        std::vector<OCR_RESULT> chars;
        EXPECT_EQ(post.GetOcrResult(fields, i, chars), 0) << i;
        EXPECT_EQ(chars.size(), 1u);
        // The last number is not below the count.
        EXPECT_EQ(post.GetFieldConf(fields, i), i < 4 ? 40 + i : 0) << i;
        // Numbers 1 to 3 answer 4, since position i holds number i + 1: position 1 holds number 2.
        // Number 4 equals the count and is found at position 3, the last one.
        int l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(post.GetRecogFieldPos(fields, i, l, t, r, b), i < 4 ? 4 : 0) << i;
    }
    // Two off: never found.
    auto far = Numbered(4, 2);
    wchar_t buffer[32];
    int length = 31;
    for (int i : {0, 1}) {
        EXPECT_EQ(post.GetRecogResult(far, i, buffer, length), 3) << i;
        EXPECT_EQ(post.GetFieldName(far, i, 0, buffer, length), 3) << i;
        EXPECT_EQ(post.GetFieldAttribute(far, i), 0) << i;
        EXPECT_EQ(post.GetFieldConf(far, i), 0) << i;
        // Filled beforehand, so the check below proves that a failed query also empties the
        // vector.
        std::vector<OCR_RESULT> chars(2);
        EXPECT_EQ(post.GetOcrResult(far, i, chars), 3) << i;
        EXPECT_TRUE(chars.empty());
    }
}

TEST(PostProcessGetters, OutOfRangeAndRectangleCodes) {
    auto fields = Numbered(3, 0);
    CPostProcess post;
    // The 7s are markers: a code that leaves them in place has written no rectangle.
    int l = 7, t = 7, r = 7, b = 7;
    std::vector<COutPutResult> none;
    EXPECT_EQ(post.GetRecogFieldPos(none, 0, l, t, r, b), 3);
    EXPECT_EQ(post.GetRecogFieldPos(fields, -1, l, t, r, b), 3);
    // With three fields, 5 lies beyond the count and answers 3. The number 3 equals the count,
    // gets past the range test and answers 4, because the last field is number 2.
    EXPECT_EQ(post.GetRecogFieldPos(fields, 5, l, t, r, b), 3);
    EXPECT_EQ(post.GetRecogFieldPos(fields, 3, l, t, r, b), 4);
    EXPECT_EQ(l, 7);
    // Content type 2 answers 1 and the outputs stay as they were; types 1 and 3 do return a
    // rectangle.
    fields[1].nContentType = 2;
    EXPECT_EQ(post.GetRecogFieldPos(fields, 1, l, t, r, b), 1);
    EXPECT_EQ(l, 7);
    fields[1].nContentType = 1;
    // No width (left and right both 4) answers 2, yet the coordinates are still written, unlike
    // with codes 1, 3 and 4. The next rectangle has no height instead.
    fields[1].rcPosition = {4, 5, 4, 9};
    EXPECT_EQ(post.GetRecogFieldPos(fields, 1, l, t, r, b), 2);
    EXPECT_EQ(l, 4);
    fields[1].rcPosition = {4, 5, 8, 5};
    EXPECT_EQ(post.GetRecogFieldPos(fields, 1, l, t, r, b), 2);
    EXPECT_EQ(post.GetFieldConf(fields, -1), 0);
    EXPECT_EQ(post.GetFieldConf(fields, 3), 0);
    wchar_t buffer[8];
    int length = 7;
    EXPECT_EQ(post.GetRecogResult(fields, -1, buffer, length), 3);
    EXPECT_EQ(post.GetRecogResult(none, 0, buffer, length), 3);
    // Code 3 leaves the caller's length alone; only a text that was found changes it.
    EXPECT_EQ(length, 7);
}

TEST(PostProcessGetters, LengthRule) {
    auto fields = Numbered(1, 0);
    fields[0].strResult = L"ABCDE";
    CPostProcess post;
    wchar_t buffer[8];
    std::wmemset(buffer, L'#', 8);
    // Five characters fit a length of 5, but the terminator is written too, so the buffer needs a
    // sixth element.
    int length = 5;
    EXPECT_EQ(post.GetRecogResult(fields, 0, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"ABCDE");
    std::wmemset(buffer, L'#', 8);
    // One character short: nothing is copied, not even a part, and length returns the 5 needed so
    // that the caller can retry with a larger buffer.
    length = 4;
    EXPECT_EQ(post.GetRecogResult(fields, 0, buffer, length), 1);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(buffer[0], L'#');
    // Field names follow the same rule; sets 4 and 6 always answer in English.
    length = 3;
    EXPECT_EQ(post.GetFieldName(fields, 0, 0, buffer, length), 1);
    EXPECT_EQ(length, 5);
    for (int set : {4, 6}) {
        // The call still passes language 0, which gave the local name before; the template set
        // overrides it.
        post.m_nTemplateSet = set;
        length = 7;
        EXPECT_EQ(post.GetFieldName(fields, 0, 0, buffer, length), 0);
        EXPECT_EQ(std::wstring(buffer), L"eng0");
    }
    // An empty text copies its terminator.
    fields[0].strResult.clear();
    // A length of 0 is enough for an empty text, but the buffer must still have one element for
    // the terminator.
    length = 0;
    EXPECT_EQ(post.GetRecogResult(fields, 0, buffer, length), 0);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(PostProcessGetters, DocumentName) {
    CIDCardTemplate card = pxtest::Card({}, {});
    std::wcscpy(card.chDocumentName, L"\u62A4\u7167");
    std::wcscpy(card.engDocumentName, L"Passport");
    CPostProcess post;
    wchar_t buffer[16];
    int length = 15;
    // Language 1 picks the English name and 0 the other one, with the same length rule as for the
    // fields.
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"Passport");
    EXPECT_EQ(length, 8);
    length = 15;
    EXPECT_EQ(post.GetIDCardName(card, 0, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"\u62A4\u7167");
    EXPECT_EQ(length, 2);
    // The buffer bounds the copy.
    std::wmemset(buffer, L'#', 16);
    length = 7;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 1);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(buffer[0], L'#');
    // Exactly the eight letters of the name, so the copy succeeds where 7 failed.
    length = 8;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    // A country field without a country list: the document name alone.
    card.bVariableName = true;
    card.vecOutPutResult = {Field(0)};
    card.vecOutPutResult[0].bCountryCode = true;
    card.vecOutPutResult[0].strResult = L"UTO";
    length = 15;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"Passport");
    // A negative document number means there is no document to name: the answer is -1 and length
    // is not touched, although both names are still filled in.
    card.nMainDocumentID = -1;
    length = 15;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), -1);
    EXPECT_EQ(length, 15);
}

CStdStr<wchar_t> WideDir(const pxtest::TempDir& dir) {
    // Widens byte by byte, which is right for plain ASCII paths only. The closing slash is needed
    // because callers hand over data directories in that form.
    return CStdStr<wchar_t>(std::wstring(dir.path().begin(), dir.path().end()) + L"/");
}

// The country list of the data directory names the document; freeing the
// word lists lets the next directory's list be read.
TEST(PostProcessGetters, DocumentNameWithCountry) {
    pxtest::TempDir first, second;
    ASSERT_TRUE(pxtest::WriteUtf16Dict(first.file("country_names.txt"), {L"UTO|Utopia|\u4E4C\u6258\u90A6"}));
    // The same code with other names, so the answer tells which directory's list was read.
    ASSERT_TRUE(pxtest::WriteUtf16Dict(second.file("country_names.txt"), {L"UTO|Nowhere|\u65E0"}));
    // The unit and the field share number 0, so the driver gathers "UTO" into the field, and that
    // text is the key looked up in the list.
    CIDCardTemplate card = pxtest::Card({pxtest::Unit(0, CharLine("UTO"))}, {Field(0)});
    card.vecOutPutResult[0].bCountryCode = true;
    card.bVariableName = true;
    std::wcscpy(card.engDocumentName, L"Passport");
    std::wcscpy(card.chDocumentName, L"\u62A4\u7167");
    CPostProcess post;
    ASSERT_EQ(post.RecogResultProcess(card, WideDir(first), 0), 1);
    ASSERT_EQ(card.vecOutPutResult[0].strResult, CStdStr<wchar_t>(L"UTO"));
    wchar_t buffer[32];
    int length = 31;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    // The country goes before the document name, with a space in English and none in the Chinese
    // form below.
    EXPECT_EQ(std::wstring(buffer), L"Utopia Passport");
    length = 31;
    EXPECT_EQ(post.GetIDCardName(card, 0, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"\u4E4C\u6258\u90A6\u62A4\u7167");
    // Loaded once: another directory changes nothing until the lists are freed.
    ASSERT_EQ(post.RecogResultProcess(card, WideDir(second), 0), 1);
    length = 31;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"Utopia Passport");
    // No further driver run is needed: the name query reads the list again from the directory of
    // the last run, which is the second one.
    post.FreeDicData();
    length = 31;
    EXPECT_EQ(post.GetIDCardName(card, 1, buffer, length), 0);
    EXPECT_EQ(std::wstring(buffer), L"Nowhere Passport");
}

}  // namespace
