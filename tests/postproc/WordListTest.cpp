// Word lists: the UTF-16LE reader, the shared alignment rewrites and the
// checkers that match fields against a list.
#include <gtest/gtest.h>

#include "postproc/PostprocFields.h"
#include "postproc/Utf16Lines.h"
#include "postproc/WordListMatchers.h"
#include "postproc/WordMatch.h"
#include "support/DictWriter.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

std::vector<std::wstring> Lines(const WordList& list) {
    std::vector<std::wstring> out;
    for (const std::vector<wchar_t>& l : list) out.emplace_back(l.begin(), l.end());
    return out;
}

// The length is passed along with the pointer because UTF-16LE text contains zero bytes, at which
// a C string would end.
WordList Split(const std::string& bytes, const Utf16LineOptions& options) {
    WordList lines;
    SplitUtf16Lines(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), options, lines);
    return lines;
}

TEST(Utf16Lines, EntriesEndAtCrLfOnly) {
    pxtest::DictOptions unended;
    unended.lastLineEnded = false;
    Utf16LineOptions keep;
    // The tail has no CR LF after it and is dropped, while the empty line is ended and counts as
    // an entry.
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"a b", L"", L"tail"}, unended), keep)),
              (std::vector<std::wstring>{L"a b", L""}));
    pxtest::DictOptions loneCr;
    // A CR without LF after the first line does not end the entry; it stays inside the text and
    // joins both lines.
    loneCr.loneCrAfterLine = 0;
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"x", L"y"}, loneCr), keep)), (std::vector<std::wstring>{L"x\ry"}));
    pxtest::DictOptions zero;
    // A zero unit after the first ended line stops the reading, so y never becomes an entry.
    zero.zeroUnitAfterLine = 0;
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"x", L"y"}, zero), keep)), (std::vector<std::wstring>{L"x"}));
    // The first unit is skipped whatever it is.
    pxtest::DictOptions noBom;
    noBom.bom = false;
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"abc"}, noBom), keep)), (std::vector<std::wstring>{L"bc"}));
    // Blanks go and a slash cuts off the rest of the line. A line that is all comment still leaves
    // an empty entry, so entry numbers keep step with the lines of the file.
    Utf16LineOptions drop;
    drop.bKeepBlanks = false;
    drop.bSlashComments = true;
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"a b/c d", L"/all", L"e"}), drop)),
              (std::vector<std::wstring>{L"ab", L"", L"e"}));
    // A lone trailing byte is no unit.
    EXPECT_EQ(Lines(Split(pxtest::Utf16Dict({L"q"}) + "x", keep)), (std::vector<std::wstring>{L"q"}));
    // A failed read must not clear the caller's list, hence the one entry put in beforehand.
    WordList untouched = {{L'z'}};
    EXPECT_FALSE(ReadUtf16Lines(L"/nonexistent/list.txt", keep, untouched));
    EXPECT_EQ(untouched.size(), 1u);
}

TEST(WordMatch, MatchIndexAndSpanRewrite) {
    std::vector<CMatch> m;
    const std::vector<wchar_t> model = {L'解', L'放', L'牌'};
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(L"X解放牌");
    // The odd score marks the last character, so its copies can be recognised after the rewrite.
    chars.back().wScore[0] = 77;
    // Each aligned character is worth 100, and X aligns with nothing, so three matches give 300.
    ASSERT_EQ(MatchChars(BestCodeText(chars), 0, model, m), 300);
    int f, l, fe, le;
    EXPECT_EQ(FindMatchIndex(f, l, fe, le, m), 0);
    // The first pair is the span in the text, 1 to 3 because X stands at 0; the second is the span
    // in the entry, 0 to 2.
    EXPECT_EQ((std::vector<int>{f, l, fe, le}), (std::vector<int>{1, 3, 0, 2}));
    // The span reaches the end: three copies of the last character remain.
    EXPECT_EQ(RewriteMatchedSpan(chars, model, m), 3);
    ASSERT_EQ(pxtest::BestCodes(chars), L"解放牌");
    for (const OCR_RESULT& c : chars) EXPECT_EQ(c.wScore[0], 77);

    // In place from 0, the span stretched to the entry's end.
    chars = pxtest::BuildChars(L"解Y牌CA");
    const std::vector<wchar_t> longer = {L'解', L'放', L'牌', L'X'};
    MatchChars(BestCodeText(chars), 0, longer, m);
    EXPECT_EQ(RewriteMatchedSpan(chars, longer, m), 3);
    EXPECT_EQ(pxtest::BestCodes(chars), L"解放牌XA");

    // The skipped character is counted from 1.
    EXPECT_EQ(MatchChars({L'a', L'b', L'c'}, 2, {L'a', L'c'}, m), 200);
    EXPECT_EQ(m.size(), 2u);
    // Default matches align nothing, so the call answers 1 and sets all four indices to -1.
    std::vector<CMatch> none(3);
    EXPECT_EQ(FindMatchIndex(f, l, fe, le, none), 1);
    EXPECT_EQ((std::vector<int>{f, l, fe, le}), (std::vector<int>{-1, -1, -1, -1}));
    // A length of 0 has to give 0 instead of a division by zero.
    EXPECT_EQ(MatchAverage(300, 0), 0);
}

TEST(WordMatch, RepairTakesTheFirstCodeThatLiftsTheScore) {
    // Both entries already share 乙 and 丙 with the text, which is the 200 passed in as the score to
    // beat. Only a right first character lifts one of them to 300.
    const std::vector<std::vector<wchar_t>> list = {{L'甲', L'乙', L'丙'}, {L'丁', L'乙', L'丙'}};
    struct Case {
        uint16_t code;
        int slot;
        int lastCode;
        bool repaired;
        wchar_t first;
    };
    const Case cases[] = {
        {L'甲', 1, 4, true, L'甲'},  // first candidate entry
        {L'丁', 4, 4, true, L'丁'},  // second entry, last slot allowed
        {L'丁', 5, 4, false, L'X'},  // beyond the last slot
        {L'丁', 5, 5, true, L'丁'},
        {L'戊', 1, 5, false, L'X'},  // no entry gains
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = pxtest::BuildChars(L"X乙丙");
        // The slot is the candidate's rank within the character. lastCode is inclusive, so the
        // same code in slot 5 is missed with 4 and found with 5.
        chars[0].wCode[c.slot] = c.code;
        EXPECT_EQ(RepairByCandidateCodes(chars, list, {0, 1}, 200, c.lastCode), c.repaired) << c.slot;
        EXPECT_EQ(chars[0].wCode[0], c.first) << c.slot;
    }
}

class WordLists : public pxtest::TempDirTest {
protected:
    // The lists are static and outlive a test. Freeing them before and after keeps entries read
    // from one test's folder from answering for the next.
    void SetUp() override { FreeAll(); }
    void TearDown() override { FreeAll(); }
    static void FreeAll() {
        CIssueAuthority::Free();
        CIssueAuthority::Free4ITS();
        CBirthIssuePlace::Free();
        CBrandModel::Free();
    }
    // Writes a word list into the test's folder and returns its path. The path is widened byte by
    // byte, which is right only for ASCII names.
    CStdStr<wchar_t> List(const std::string& name, const std::vector<std::wstring>& lines) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(pxtest::WriteUtf16Dict(path, lines));
        return CStdStr<wchar_t>(std::wstring(path.begin(), path.end()));
    }
};

// Confident characters (margin 75) or unsure ones (margin 16).
pxtest::CharLayout Sure() { return pxtest::CharLayout(); }
pxtest::CharLayout Unsure() {
    pxtest::CharLayout s;
    s.secondDistance = 120;
    return s;
}

TEST_F(WordLists, IssueAuthorityCases) {
    const CStdStr<wchar_t> file =
        List("SidIssueAuthority.txt", {L"广州市公安局天河分局", L"广州市公安局", L"公安局", L"徐州市公安局",
                                       L"海淀区公安局", L"朝阳区公安局"});
    struct Case {
        const wchar_t* text;
        pxtest::CharLayout layout;
        const wchar_t* seconds;
        const wchar_t* expect;
    };
    // The fourth and fifth rows have the same text and differ only in confidence: sure characters
    // keep it, unsure ones let the list replace it. The answer is 1 even where the text is
    // cleared, so callers must look at the text as well.
    const Case cases[] = {
        {L"广州市公安局", Unsure(), L"", L"广州市公安局"},  // equal to an entry
        {L"ABCD", Unsure(), L"", L""},                        // nothing above 49
        {L"公安局", Unsure(), L"", L""},                      // three characters
        {L"徐县公安局", Sure(), L"", L"徐县公安局"},          // plausible: not matched
        {L"徐县公安局", Unsure(), L"", L"徐州市公安局"},      // unsure: matched
        {L"沛县公安局X", Sure(), L"", L"沛县公安局"},         // last after 局 dropped
        {L"朝X区公安局", Unsure(), L" 阳", L"朝阳区公安局"},  // second candidate fits
    };
    for (const Case& c : cases) {
        COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{
            pxtest::BuildChars(c.text, c.layout, {}, c.seconds)});
        CIssueAuthority authority;
        EXPECT_EQ(authority.CheckIssueAuthority(field, file), 1) << c.text;
        EXPECT_EQ(UnitText(field), c.expect) << c.text;
    }
    // An empty first unit ends the check with 0, even though the second unit has text.
    COutPutResult empty = FieldOf(std::vector<std::vector<OCR_RESULT>>{{}, pxtest::BuildChars(L"公安局")});
    CIssueAuthority authority;
    EXPECT_EQ(authority.CheckIssueAuthority(empty, file), 0);
    EXPECT_EQ(UnitText(empty, 1), L"公安局");  // later units not processed
    // Without this the list already in memory would serve, and the missing path below would not be
    // tried.
    CIssueAuthority::Free();
    COutPutResult field = FieldOf(L"ABCD");
    // ABCD was cleared when a list was loaded and matched nothing; when the list cannot be read,
    // the field keeps its text.
    EXPECT_EQ(authority.CheckIssueAuthority(field, L"/nonexistent/SidIssueAuthority.txt"), 0);
    EXPECT_EQ(UnitText(field), L"ABCD");
    EXPECT_FALSE(CIssueAuthority::bLoadIssueAuthorityFile);
}

TEST_F(WordLists, RankingKeepsThePreviousGroupBehind) {
    CIssueAuthority authority;
    const WordList list = {{L'海', L'淀', L'区'}, {L'朝', L'阳', L'区'}, {L'朝', L'阳', L'门'}};
    std::vector<int> candidates;
    // 朝阳 against 海淀区: q = (100 + 100 + 0 + 0) / 4 = 50; 朝阳区 scores
    // (100 + 100 + 66 + 40) / 4 = 76, as does 朝阳门.
    const int s = authority.FindMaxMatchIssueAuthority(pxtest::BuildChars(L"朝阳X"), list, candidates);
    EXPECT_EQ(s, 200);
    EXPECT_EQ(candidates, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(authority.FindMaxMatchIssueAuthority({}, list, candidates), 0);
}

TEST_F(WordLists, ItsListStaysWithTheFirstFileRead) {
    const CStdStr<wchar_t> small = List("ITSIssueAuthoritySmall.txt", {L"甲市公安局"});
    const CStdStr<wchar_t> large = List("ITSIssueAuthority.txt", {L"乙市公安局"});
    CIssueAuthority authority;
    // The check rewrites the field, so each call gets a newly built one; a repaired text would
    // equal an entry and hide which list was used.
    COutPutResult field = FieldOf(L"X市公安局", Unsure());
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(field, small), 1);
    EXPECT_EQ(UnitText(field), L"甲市公安局");
    field = FieldOf(L"X市公安局", Unsure());
    // The path of the second list is passed but has no effect while the first list is loaded.
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(field, large), 1);
    EXPECT_EQ(UnitText(field), L"甲市公安局");
    // Only freeing the list lets the next call read the file it is given.
    CIssueAuthority::Free4ITS();
    field = FieldOf(L"X市公安局", Unsure());
    EXPECT_EQ(authority.GetMaxMatchAuthority4ITS(field, large), 1);
    EXPECT_EQ(UnitText(field), L"乙市公安局");
}

TEST_F(WordLists, FreedListsAreReadAgainFromTheNewFolder) {
    const CStdStr<wchar_t> first = List("IssueAndBirth.txt", {L"甲省"});
    CBirthIssuePlace place;
    // One of two characters aligns, which is 50 and just above the limit of 49, so the entry
    // replaces the text.
    COutPutResult field = FieldOf(L"X省");
    EXPECT_EQ(place.CheckPlace(field, first), 1);
    EXPECT_EQ(UnitText(field), L"甲省");
    // A second folder holds a file of the same name, so the two paths differ only in the folder.
    pxtest::TempDir other;
    const std::string path = other.file("IssueAndBirth.txt");
    ASSERT_TRUE(pxtest::WriteUtf16Dict(path, {L"乙省"}));
    const CStdStr<wchar_t> second(std::wstring(path.begin(), path.end()));
    field = FieldOf(L"X省");
    place.CheckPlace(field, second);
    EXPECT_EQ(UnitText(field), L"甲省");  // still the list read first
    CBirthIssuePlace::Free();
    field = FieldOf(L"X省");
    place.CheckPlace(field, second);
    EXPECT_EQ(UnitText(field), L"乙省");
}

TEST_F(WordLists, PlacesCommentsAndBlanks) {
    // The comment line stays as an empty entry and the text after the slash is cut, but unlike the
    // reader options that drop blanks, this list keeps the one inside 广东 广州.
    const CStdStr<wchar_t> file = List("IssueAndBirth.txt", {L"/ heading", L"广东 广州/省会", L"湖南长沙"});
    ASSERT_EQ(CBirthIssuePlace::LoadPlaceFile(file), 1);
    EXPECT_EQ(Lines(CBirthIssuePlace::m_vecPlace), (std::vector<std::wstring>{L"", L"广东 广州", L"湖南长沙"}));
    CBirthIssuePlace place;
    // The blank is a character of the entry: 4 of 5 aligned is 80.
    COutPutResult field = FieldOf(L"广东广州");
    EXPECT_EQ(place.CheckPlace(field, file), 1);
    EXPECT_EQ(UnitText(field), L"广东 广州");
    // Nothing above 49 on the first pass: unchanged.
    field = FieldOf(L"XYZ");
    place.CheckPlace(field, file);
    EXPECT_EQ(UnitText(field), L"XYZ");
}

TEST(Nation, NamesAndDefaults) {
    struct Case {
        std::vector<std::wstring> units;
        std::wstring expect;
        int result;
    };
    // A result of 1 means that a default was put in. The three-character text becomes 汉族, while
    // the single character and the empty text become 汉.
    const Case cases[] = {
        {{L"苗族"}, L"苗族", 0},
        {{L"维吾尔族"}, L"维吾尔族", 0},
        {{L"舍族"}, L"畲族", 0},
        {{L"民族苗"}, L"苗", 0},       // 族 inside: it and what precedes go
        {{L"AB", L"苗族"}, L"苗族", 0},  // the first unit is dropped
        {{L"ABC"}, L"汉族", 1},
        {{L"A"}, L"汉", 1},
        {{L""}, L"汉", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::vector<OCR_RESULT>> lines;
        for (const std::wstring& u : c.units) lines.push_back(pxtest::BuildChars(u));
        COutPutResult field = FieldOf(lines);
        CNation nation;
        // The test never writes this file; the path is only expected back in m_strFile, and the
        // names come without it.
        EXPECT_EQ(nation.CheckNation(L"/data/Nation.txt", field), c.result) << c.units.back();
        // One unit has to remain even when two went in, and the text is read from that one.
        ASSERT_EQ(field.vecRecogUnit.size(), 1u);
        EXPECT_EQ(UnitText(field), c.expect) << c.units.back();
        EXPECT_EQ(nation.m_strFile, L"/data/Nation.txt");
    }
    CNation nation;
    // With no unit there is nowhere to put the default, yet the result is still 1.
    COutPutResult none;
    EXPECT_EQ(nation.CheckNation(L"", none), 1);
}

TEST(Nation, BuiltInTable) {
    CNation nation;
    nation.InitData();
    ASSERT_EQ(nation.m_vecNation.size(), 58u);
    size_t chars = 0, two = 0, one = 0;
    for (const std::vector<wchar_t>& name : nation.m_vecNation) {
        chars += name.size();
        two += name.size() == 2;
        one += name.size() == 1;
    }
    // The counts fit three blocks: entries 0 to 11 with 40 characters together, 12 to 38 with two
    // each, and 39 to 57 with one each, so 40 + 54 + 19 = 113. The names checked below stand at
    // the edges of these blocks.
    EXPECT_EQ(chars, 113u);
    EXPECT_EQ(two, 27u);
    EXPECT_EQ(one, 19u);
    auto at = [&](size_t i) { return std::wstring(nation.m_vecNation[i].begin(), nation.m_vecNation[i].end()); };
    EXPECT_EQ(at(0), L"新疆维吾尔");
    EXPECT_EQ(at(11), L"穿青人");
    EXPECT_EQ(at(12), L"蒙古");
    EXPECT_EQ(at(38), L"珞巴");
    EXPECT_EQ(at(39) + at(40) + at(41), L"汉苗瑶");
    EXPECT_EQ(at(56) + at(57), L"侗京");
    // Entry 40 is 苗 itself; no other name may contain that character.
    for (size_t i = 0; i < 58; ++i) {
        if (i == 40) continue;
        EXPECT_EQ(at(i).find(L'苗'), std::wstring::npos) << i;
    }
}

TEST_F(WordLists, CountryCodes) {
    CCountryCodeProcessor codes;
    CStdStr<wchar_t> name = L"kept";
    // Before a list is read the answer is 1 and the name is not written.
    EXPECT_EQ(codes.GetCountryName(L"CHN", true, name), 1);
    EXPECT_EQ(name, L"kept");
    // ReadDicFile takes the folder with its closing slash and finds the file by name itself. The
    // file does not exist yet, so the answer is 0.
    EXPECT_EQ(codes.ReadDicFile(CStdStr<wchar_t>(std::wstring(dir.path().begin(), dir.path().end())) + L"/"), 0);
    List("country_names.txt", {L"CHN|CHINA|中国", L"CHN|OTHER|别国", L"ABCDE|LONG|太长", L"no code", L"FRA|FRANCE|法国",
                               L"DEU|德国", L"USA|UNITED STATES|美国"});
    ASSERT_EQ(codes.ReadDicFile(CStdStr<wchar_t>(std::wstring(dir.path().begin(), dir.path().end())) + L"/"), 1);
    struct Case {
        const wchar_t* code;
        bool second;
        int result;
        const wchar_t* name;
    };
    // The flag picks the middle part of a line, otherwise the last part is given. Of two CHN lines
    // the first wins. DEU has no middle part and gives an empty name with answer 0. The
    // five-letter code answers 2, just like the unknown XXX.
    const Case cases[] = {
        {L"CHN", true, 0, L"CHINA"},          {L"CHN", false, 0, L"中国"},
        {L"FRA", true, 0, L"FRANCE"},         {L"FRA", false, 0, L"法国"},
        {L"DEU", true, 0, L""},               {L"DEU", false, 0, L"德国"},
        {L"USA", true, 0, L"UNITED STATES"},  {L"ABCDE", true, 2, L"kept"},
        {L"XXX", false, 2, L"kept"},
    };
    for (const Case& c : cases) {
        // Resetting the name tells an untouched one, as after answer 2, from one set to empty, as
        // for DEU.
        name = L"kept";
        EXPECT_EQ(codes.GetCountryName(c.code, c.second, name), c.result) << c.code;
        EXPECT_EQ(name, c.name) << c.code;
    }
    codes.Free();
    EXPECT_EQ(codes.GetCountryName(L"CHN", true, name), 1);
}

}  // namespace
