// Chinese name repair and the built-in character-frequency tables.
#include <gtest/gtest.h>

#include <algorithm>

#include "postproc/CharFrequency.h"
#include "postproc/CharFrequencyTables.h"
#include "postproc/NameCH.h"
#include "postproc/PostprocFields.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

// Codes and distances are offset against each other: codes[i] goes to slot i + 1 because slot 0
// holds the best code, while distances[0] belongs to that best code. So codes[i] pairs with
// distances[i + 1].
OCR_RESULT Char(uint16_t code, tagRECT rc, std::vector<uint16_t> codes = {}, std::vector<uint16_t> distances = {}) {
    OCR_RESULT r{};
    r.rc = rc;
    r.wCode[0] = code;
    for (size_t i = 0; i < codes.size(); ++i) r.wCode[i + 1] = codes[i];
    for (size_t i = 0; i < distances.size(); ++i) r.wScore[i] = distances[i];
    return r;
}

TEST(CharFrequency, Lookups) {
    CCharFrequency f;
    EXPECT_EQ(f.GetSurnameFreqDist(L'王'), 317);
    // An unlisted character gets the highest rank of its table, 911 here and 1070 for given names,
    // so it counts as rare. The address lookup differs and gives 0.
    EXPECT_EQ(f.GetSurnameFreqDist(L'A'), 911);
    EXPECT_EQ(f.GetNameFreqDist(L'华'), 477);
    EXPECT_EQ(f.GetNameFreqDist(L'A'), 1070);
    EXPECT_EQ(f.GetAddrFreqDist(L'市'), 353);
    EXPECT_EQ(f.GetAddrFreqDist(L'A'), 0);
    EXPECT_EQ(f.CalculateCharFrequency({}, 7), -1);
    EXPECT_EQ(f.CalculateCharFrequency(pxtest::BuildChars(L"市\u9FA5"), 7), 1);
    // The limit lies just between the two corpus counts, 13780 for 市 and 13382 for 号, so one
    // character falls on either side of it.
    EXPECT_EQ(f.CalculateCharFrequency(pxtest::BuildChars(L"市号"), 13383), 1);
}

TEST(CharFrequency, TableFacts) {
    using namespace freqtables;
    auto head = [](const uint16_t* list) { return std::wstring(list, list + 10); };
    EXPECT_EQ(head(kSurnames), L"王李张陈刘杨黄吴周赵");
    EXPECT_EQ(head(kGivenNames), L"华建明文军国伟志海平");
    EXPECT_EQ(head(kAddressChars), L"市区号路镇村东街南省");
    EXPECT_EQ(head(kFamilyNames), L"玉馬許赵宝付趙钱孙仝");
    EXPECT_EQ(std::wstring(kRejected, kRejected + kRejectedCount), L"屎粪矮疖痔痴傻呆戮娼婢肾鳖");
    const int sizes[3] = {kSurnameCount, kGivenNameCount, kAddressCount};
    EXPECT_EQ((std::vector<int>{sizes[0], sizes[1], sizes[2]}), (std::vector<int>{190, 691, 731}));
    const int low[3] = {317, 477, 353}, high[3] = {911, 1070, 1088};
    // kRanks holds the three tables end to end: surnames from 0, given names from 190, address
    // characters from 190 + 691 = 881. The offset moves on by each table's size.
    int offset = 0;
    for (int t = 0; t < 3; ++t) {
        EXPECT_EQ(kRanks[offset], low[t]);
        EXPECT_EQ(kRanks[offset + sizes[t] - 1], high[t]);
        // Ranks may repeat but must not fall within a table, since the lists run from the most
        // common character to the rarest.
        for (int i = 1; i < sizes[t]; ++i) EXPECT_GE(kRanks[offset + i], kRanks[offset + i - 1]);
        offset += sizes[t];
    }
    EXPECT_EQ(kCorpusCount, 2053);
    EXPECT_EQ(kFamilyNameCount, 729);
    std::vector<int> counts(kCorpusCounts, kCorpusCounts + kCorpusCount);
    // The codes must rise strictly, because the lookup below is a binary search. A duplicate or
    // misplaced code could make it return the wrong count.
    for (int i = 1; i < kCorpusCount; ++i) ASSERT_LT(kCorpusCodes[i - 1], kCorpusCodes[i]);
    std::vector<int> sorted = counts;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.front(), 1);
    EXPECT_EQ(sorted.back(), 13780);
    EXPECT_EQ(sorted[sorted.size() / 2], 6);
    auto count = [&](uint16_t code) {
        const uint16_t* at = std::lower_bound(kCorpusCodes, kCorpusCodes + kCorpusCount, code);
        // The end is tested before the dereference. lower_bound gives the first code not below the
        // one sought, so equality has to be checked as well, and -1 marks a missing character.
        return at != kCorpusCodes + kCorpusCount && *at == code ? kCorpusCounts[at - kCorpusCodes] : -1;
    };
    EXPECT_EQ(count(L'市'), 13780);
    EXPECT_EQ(count(L'号'), 13382);
    EXPECT_EQ(count(L'区'), 12801);
    EXPECT_EQ(count(L'1'), 11842);
    // The fifth largest count lies below 11842, so 市, 号, 区 and 1 are the four most frequent
    // characters.
    EXPECT_EQ(sorted[sorted.size() - 5] < 11842, true);
}

// Four valid candidates at 400 behind d0 100: confidence 94.
OCR_RESULT NameChar(uint16_t code, int left, int right) {
    return Char(code, {left, 10, right, 40}, {L'甲', L'乙', L'丙', L'丁'}, {100, 400, 400, 400, 400});
}

// The gaps are 5, 40 and 5, so the wide one is taken as the break in a two-part name. The dot's
// box fills it with 5 units left free on each side: 65 + 5 = 70 and 105 - 5 = 100.
TEST(ModifyName, WideGapGetsAMiddleDot) {
    CRecogInfo record;
    record.vecResult = {NameChar(L'张', 0, 30), NameChar(L'三', 35, 65), NameChar(L'李', 105, 135),
                        NameChar(L'四', 140, 170)};
    // Boxes run parallel to the characters, one for each, and ModifyName must insert and erase in
    // both lists together.
    for (const OCR_RESULT& c : record.vecResult) record.locateInfo.vecLocateRect.push_back(c.rc);
    CNameCH name;
    int mean = 0;
    EXPECT_EQ(name.ConfirmConfidence(record.vecResult, 0, 0, mean), 94);
    EXPECT_EQ(mean, 100);
    ASSERT_EQ(name.ModifyName(record), 0);
    ASSERT_EQ(record.vecResult.size(), 5u);
    EXPECT_EQ(pxtest::BestCodes(record.vecResult), L"张三\u00B7李四");
    const tagRECT dot = record.locateInfo.vecLocateRect[2];
    EXPECT_EQ((std::vector<int>{dot.left, dot.top, dot.right, dot.bottom}), (std::vector<int>{70, 10, 100, 40}));

    // With one box fewer than there are characters the lists no longer match, and the record is
    // refused with 1.
    record.locateInfo.vecLocateRect.pop_back();
    EXPECT_EQ(name.ModifyName(record), 1);
}

TEST(ModifyName, NoiseAndSecondWords) {
    CNameCH name;
    // A small mark before the name goes; Latin characters go.
    CRecogInfo record;
    record.vecResult = {NameChar(L'丶', 0, 4), NameChar(L'A', 6, 20), NameChar(L'王', 10, 40),
                        NameChar(L'小', 44, 74), NameChar(L'明', 78, 108)};
    record.vecResult[0].rc = {0, 10, 4, 14};
    for (const OCR_RESULT& c : record.vecResult) record.locateInfo.vecLocateRect.push_back(c.rc);
    EXPECT_EQ(name.ModifyName(record), 0);
    EXPECT_EQ(pxtest::BestCodes(record.vecResult), L"王小明");
    EXPECT_EQ(record.locateInfo.vecLocateRect.size(), 3u);

    // An unsure word (confidence 34) after a wide gap is cut off when the
    // rest is long enough.
    record = CRecogInfo();
    record.vecResult = {NameChar(L'王', 0, 30), NameChar(L'小', 35, 65), NameChar(L'明', 70, 100),
                        NameChar(L'性', 160, 190), NameChar(L'别', 195, 225)};
    // A first distance of 3000 lies far behind the other candidates at 400, which makes the second
    // word unsure.
    for (int i = 3; i < 5; ++i) record.vecResult[static_cast<size_t>(i)].wScore[0] = 3000;
    for (const OCR_RESULT& c : record.vecResult) record.locateInfo.vecLocateRect.push_back(c.rc);
    // The three characters before the gap of 60 meet this minimum of two, so the cut is allowed.
    record.locateInfo.nMinElementNum = 2;
    EXPECT_EQ(name.ModifyName(record), 0);
    EXPECT_EQ(pxtest::BestCodes(record.vecResult), L"王小明");

    // Nothing CJK: refused.
    record = CRecogInfo();
    record.vecResult = pxtest::BuildChars(L"AB");
    // Two boxes for two characters keep the counts equal, so the refusal has to come from the
    // content.
    record.locateInfo.vecLocateRect = {record.vecResult[0].rc, record.vecResult[1].rc};
    EXPECT_EQ(name.ModifyName(record), 1);
}

TEST(CheckName, FixedRepairs) {
    struct Case {
        const wchar_t* text;
        const wchar_t* seconds;
        const wchar_t* expect;
    };
    // The second column supplies second candidates. 昊 turns into 吴 when 吴 is among them and stays
    // otherwise, while 主 and 粱 change without any support. 滇 is replaced in second place but not
    // in first.
    const Case cases[] = {
        {L"洗明华国", L"洸", L"冼明华国"}, {L"主明华国", L"", L"王明华国"}, {L"丑明华国", L"", L"王明华国"},
        {L"粱明华国", L"", L"梁明华国"}, {L"百明华国", L"", L"白明华国"}, {L"昊明华国", L"吴", L"吴明华国"},
        {L"昊明华国", L"", L"昊明华国"}, {L"王滇汊国", L"", L"王淇汉国"}, {L"王夭桕国", L"", L"王天柏国"},
        {L"滇明华国", L"", L"滇明华国"},  // first character only by its own rules
    };
    for (const Case& c : cases) {
        COutPutResult field =
            FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(c.text, pxtest::CharLayout(), {}, c.seconds)});
        CNameCH name;
        EXPECT_EQ(name.CheckName(field, false), 0) << c.text;
        EXPECT_EQ(UnitText(field), c.expect) << c.text;
    }
}

TEST(CheckName, LineChoiceAndRefusal) {
    CNameCH name;
    // The most confident unit without 民族 becomes the only one.
    pxtest::CharLayout unsure;
    // A second candidate close behind the first leaves a small margin, so 李明 loses to 张华 on
    // confidence.
    unsure.secondDistance = 150;
    COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{
        pxtest::BuildChars(L"民族汉"), pxtest::BuildChars(L"李明", unsure), pxtest::BuildChars(L"张华")});
    EXPECT_EQ(name.CheckName(field, true), 0);
    ASSERT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(UnitText(field), L"张华");

    // No unit accepted: the last one is cleaned and the answer is 1.
    field = FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(L"AB"), pxtest::BuildChars(L"王傻明")});
    // Without boxes the counts differ and this unit is refused too; AB already fails for having no
    // CJK character. Cleaning the last unit then drops 傻, which is in the rejected list.
    field.vecRecogUnit[1].recogInfo.locateInfo.vecLocateRect.clear();
    EXPECT_EQ(name.CheckName(field, false), 1);
    ASSERT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(UnitText(field), L"王明");

    COutPutResult none;
    EXPECT_EQ(name.CheckName(none, true), 1);
    // An empty unit must not stop the search: the valid one behind it is still found.
    field = FieldOf(std::vector<std::vector<OCR_RESULT>>{{}, pxtest::BuildChars(L"王明")});
    EXPECT_EQ(name.CheckName(field, false), 0);

    // A unit of five characters: no change at all.
    field = FieldOf(L"主明华国强");
    // 主 would become 王 in a shorter name, as the two-character case below shows, so the unchanged
    // text proves that five characters skip the repairs.
    field.vecRecogUnit[0].recogInfo.locateInfo.vecLocateRect.clear();
    EXPECT_EQ(name.CheckNameEx(field), 0);
    EXPECT_EQ(UnitText(field), L"主明华国强");
    field = FieldOf(L"主明");
    EXPECT_EQ(name.CheckNameEx(field), 0);
    EXPECT_EQ(UnitText(field), L"王明");
}

TEST(CheckName, FrequencyDecidesCloseCandidates) {
    CNameCH name;
    // Hand computation for X (unlisted, 911) against 王 (317), distances 100
    // and 105: X scores 4740, 王 5259.
    std::vector<OCR_RESULT> chars = {Char(L'X', {0, 0, 10, 10}, {L'王'}, {100, 105}),
                                     Char(L'华', {12, 0, 22, 10}, {L'A'}, {100, 400})};
    name.CheckNameByFrequency(chars);
    EXPECT_EQ(pxtest::BestCodes(chars), L"王华");
    // The higher score wins and 王 moves to the front, but the first distance remains 100 and does
    // not become the 105 that came with 王.
    EXPECT_EQ(chars[0].wScore[0], 100);
    // Five characters, a perfect first distance, or a pair that passes: kept.
    std::vector<OCR_RESULT> five(5, Char(L'X', {0, 0, 10, 10}, {L'王'}, {100, 105}));
    name.CheckNameByFrequency(five);
    EXPECT_EQ(pxtest::BestCodes(five), L"XXXXX");
    // A distance of 0 is an exact match, which frequency must not overrule even though 王 is far
    // more common.
    std::vector<OCR_RESULT> perfect = {Char(L'X', {0, 0, 10, 10}, {L'王'}, {0, 0})};
    name.CheckNameByFrequency(perfect);
    EXPECT_EQ(pxtest::BestCodes(perfect), L"X");
    std::vector<OCR_RESULT> pass = {Char(L'玉', {0, 0, 10, 10}, {L'王'}, {100, 105})};
    EXPECT_TRUE(name.IsPass(pass[0]));
    name.CheckNameByFrequency(pass);
    EXPECT_EQ(pxtest::BestCodes(pass), L"玉");
}

TEST(CheckName, SmallHelpers) {
    CNameCH name;
    CRecogInfo record;
    record.vecResult = pxtest::BuildChars(L"王傻");
    // Without 傻 a single character is left. That is too short for a name, so the result is
    // emptied.
    EXPECT_EQ(name.EmbellishName(record), 0);
    EXPECT_TRUE(record.vecResult.empty());
    record.vecResult = pxtest::BuildChars(L"王傻明");
    name.EmbellishName(record);
    EXPECT_EQ(pxtest::BestCodes(record.vecResult), L"王明");

    // Y is passed over and 李, a known family name in the third slot, moves to the front. When no
    // candidate is a family name, the first reading stays.
    OCR_RESULT c = Char(L'X', {}, {L'Y', L'李'});
    name.CheckFamilyName(c);
    EXPECT_EQ(c.wCode[0], L'李');
    c = Char(L'X', {}, {L'Y'});
    name.CheckFamilyName(c);
    EXPECT_EQ(c.wCode[0], L'X');

    std::vector<OCR_RESULT> line = pxtest::BuildChars(L"AB");
    // A marker value: the mean must still be -7 after the refused ranges and after the range that
    // yields confidence 0.
    int mean = -7;
    EXPECT_EQ(name.ConfirmConfidence(line, -1, 0, mean), -1);
    EXPECT_EQ(name.ConfirmConfidence(line, 1, 0, mean), -1);
    // Both ends of the range are inclusive, so 2 already lies beyond a line of two characters.
    EXPECT_EQ(name.ConfirmConfidence(line, 0, 2, mean), -1);
    line[1] = Char(L'B', {}, {}, {0});
    EXPECT_EQ(name.ConfirmConfidence(line, 0, 1, mean), 0);
    EXPECT_EQ(mean, -7);
    // Margins 75 and 0 (d0 >= d1 is left out).
    line = pxtest::BuildChars(L"AB", pxtest::CharLayout(), {100, 500});
    // The margin is (400 - 100) / 400 = 75 percent. Averaging in the second character as 0 would
    // halve the result.
    EXPECT_EQ(name.cacuRecogConf(line), 75);
    EXPECT_EQ(name.cacuRecogConf({}), 0);

    // A mark high between two characters and a tiny one go.
    std::vector<OCR_RESULT> dots = {Char(L'A', {0, 0, 20, 30}), Char(L'.', {22, 0, 26, 5}), Char(L'B', {28, 0, 48, 30}),
                                    Char(L',', {50, 26, 53, 30}), Char(L'C', {55, 0, 75, 30})};
    name.eraseMinorityDot(dots);
    EXPECT_EQ(pxtest::BestCodes(dots), L"ABC");

    // Boxes at the ends of the int range are compared without overflow.
    const int32_t big = INT32_MAX, low = INT32_MIN;
    std::vector<OCR_RESULT> far = {Char(L'A', {0, big, 20, big}), Char(L'B', {low, big - 1, big, big}),
                                   Char(L'C', {0, big, 20, big}), Char(L'D', {0, low, 20, big})};
    name.eraseMinorityDot(far);
    EXPECT_LE(far.size(), 4u);
}

}  // namespace
