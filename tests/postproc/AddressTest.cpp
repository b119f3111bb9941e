// Chinese and Japanese addresses: dictionaries, main parts, correction,
// pruning, single-character repairs and the administrative split.
#include <gtest/gtest.h>

#include "engine/CardRecog.h"
#include "postproc/PostprocFields.h"
#include "postproc/address/AddressMatch.h"
#include "postproc/address/AddressTesting.h"
#include "support/DictWriter.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;
using posttest::FieldOf;
using posttest::UnitText;

namespace {

// Also used on the plain wchar_t vectors that the main-part functions fill, so either can be
// compared with a literal.
std::wstring Name(const AddressName& n) { return std::wstring(n.begin(), n.end()); }

// The address tables are static and stay loaded once read. Resetting them on both sides of a test
// keeps one test's dictionary from answering for the next.
class Addresses : public pxtest::TempDirTest {
protected:
    void SetUp() override { ResetAddressTablesForTesting(); }
    void TearDown() override { ResetAddressTablesForTesting(); }

    // Writes the lines as a dictionary in the test's own directory and returns its path. The path
    // is widened byte by byte, which is right only for ASCII names.
    CStdStr<wchar_t> Dict(const std::string& name, const std::vector<std::wstring>& lines) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(pxtest::WriteUtf16Dict(path, lines));
        return CStdStr<wchar_t>(std::wstring(path.begin(), path.end()));
    }
    // Gives a path without creating the file. Dict may write the same name later, as the Japanese
    // test does to go from a failed load to a good one.
    CStdStr<wchar_t> Missing(const std::string& name) {
        const std::string path = dir.file(name);
        return CStdStr<wchar_t>(std::wstring(path.begin(), path.end()));
    }
    // The dictionaries of the correction examples.
    void StandardDicts() {
        // The mark at a line's end sets its level: ':' a province, none a city, a backslash a
        // district. Each entry goes under the last one of the level above, so the order of lines
        // matters.
        m_prov = Dict("ProvName.txt", {L"广东省:", L"深圳市", L"南山区\\", L"广州市"});
        m_special = Dict("Special.txt", {});
    }
    CStdStr<wchar_t> m_prov, m_special;
};

}  // namespace

TEST_F(Addresses, ProvinceFileFormat) {
    // Spaces inside a name are dropped and '+' adds a fourth level. '$' opens a drive group, and
    // the lines after it, with or without '#', are its entries.
    const CStdStr<wchar_t> file = Dict("ProvName.txt", {
        L"广 东省:", L"深圳市", L"南山区\\", L"粤海+", L"福田区\\", L"广州市",
        L":湖南省", L"长沙市",
        L"$粤", L"#广东", L"广州",
        L"$湘", L"#湖南",
        L"$桂", L"#广西"});  // the last group is still open at the end
    ASSERT_EQ(CAddress::LoadProvinceFile(file), 0);
    const std::vector<CGroupAddress>& tree = CAddress::m_vecAddressRead;
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(Name(tree[0].name), L"广东省");
    EXPECT_EQ(Name(tree[1].name), L"湖南省");  // ':' at its start
    ASSERT_EQ(tree[0].vecSecond.size(), 2u);
    ASSERT_EQ(tree[0].vecSecond[0].vecThird.size(), 2u);
    EXPECT_EQ(Name(tree[0].vecSecond[0].vecThird[0].vecFourth.at(0)), L"粤海");
    EXPECT_EQ(Name(tree[0].vecSecond[1].name), L"广州市");
    ASSERT_EQ(tree[1].vecSecond.size(), 1u);  // the file's last city
    const std::vector<CDriveAddress>& drive = CAddress::m_vecDriveAddressRead;
    // A group is stored when the next '$' arrives, so three are opened but only 粤 and 湘 are kept.
    ASSERT_EQ(drive.size(), 2u);
    EXPECT_EQ(Name(drive[0].name), L"粤");
    EXPECT_EQ(drive[0].vecEntry.size(), 2u);
    EXPECT_EQ(Name(drive[1].name), L"湘");
}

TEST_F(Addresses, DictionariesLoadOnceAndRetryWhenMissing) {
    EXPECT_EQ(CAddress::LoadProvinceFile(Missing("ProvName.txt")), 1);
    // The flag stays false after a failed load, so a later call can try again with a good path.
    EXPECT_FALSE(CAddress::bLoadProvinceFile);
    EXPECT_EQ(CAddress::LoadSpecialAddressFile(Missing("Special.txt")), 1);
    COutPutResult field = FieldOf(L"广东省深圳市");
    EXPECT_EQ(CAddress().CheckAddress(field, Missing("ProvName.txt"), Missing("Special.txt")), 1);
    EXPECT_EQ(UnitText(field), L"广东省深圳市");

    const CStdStr<wchar_t> empty = Dict("Empty.txt", {});
    EXPECT_EQ(CAddress::LoadProvinceFile(empty), 0);
    // An empty file still counts as loaded. Whether a load happened must be read from the flag,
    // not from the size of the tree.
    EXPECT_TRUE(CAddress::bLoadProvinceFile);
    EXPECT_TRUE(CAddress::m_vecAddressRead.empty());

    const CStdStr<wchar_t> special = Dict("Special.txt", {L"深 川-深圳", L"no pair", L"A-B"});
    ASSERT_EQ(CAddress::LoadSpecialAddressFile(special), 0);
    // The line without '-' is skipped, so three lines give two pairs. Source and replacement share
    // an index in the two vectors.
    ASSERT_EQ(CAddress::m_vecSpecialSrc.size(), 2u);
    ASSERT_EQ(CAddress::m_vecSpecialDes.size(), 2u);
    EXPECT_EQ(Name(CAddress::m_vecSpecialSrc[0]), L"深川");
    EXPECT_EQ(Name(CAddress::m_vecSpecialDes[1]), L"B");
}

TEST_F(Addresses, MainPart) {
    struct Case {
        const wchar_t* text;
        const wchar_t* main;
        bool cityMark;
    };
    // The main part runs to the city mark, or to 区 when the text opens with a city such as 北京市.
    // With only a province mark it ends there, and with no mark the whole text is returned.
    const Case cases[] = {
        {L"北京市海淀区中关村", L"北京市海淀区", true},
        {L"广东省深圳市南山区", L"广东省深圳市", true},
        {L"广西壮族自治区南宁市青秀区", L"广西壮族自治区南宁市", true},
        {L"湖南省长沙", L"湖南省", false},
        {L"长沙岳麓", L"长沙岳麓", false},
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = pxtest::BuildChars(c.text);
        std::vector<wchar_t> main;
        bool cityMark = false;
        CAddress::FindMainAddress(chars, main, cityMark);
        EXPECT_EQ(Name(main), c.main) << c.text;
        EXPECT_EQ(cityMark, c.cityMark) << c.text;
    }
    // A 市 among the lower candidates, two past the province mark.
    std::vector<OCR_RESULT> chars = pxtest::BuildChars(L"湖南省长沙币岳麓", pxtest::CharLayout(), {},
                                                       L"   市");  // right after the mark: not taken
    std::vector<wchar_t> main;
    // Starts as true, so the call has to clear it when it finds no city mark.
    bool cityMark = true;
    CAddress::FindMainAddress(chars, main, cityMark);
    EXPECT_EQ(Name(main), L"湖南省");
    EXPECT_FALSE(cityMark);
    // Five spaces put 市 under 币 at index 5, with 省 at index 2. The main part then takes the
    // candidate in place of the best reading.
    chars = pxtest::BuildChars(L"湖南省长沙币岳麓", pxtest::CharLayout(), {}, L"     市");
    CAddress::FindMainAddress(chars, main, cityMark);
    EXPECT_EQ(Name(main), L"湖南省长沙市");
    EXPECT_TRUE(cityMark);
}

TEST_F(Addresses, CorrectionAgainstTheTree) {
    StandardDicts();
    struct Case {
        const wchar_t* text;
        const wchar_t* expect;
    };
    // The second text gains its lost 广 and grows from 11 to 12 characters, so a correction need
    // not keep the number of results.
    const Case cases[] = {
        {L"广东省深川市南山区科技园", L"广东省深圳市南山区科技园"},
        {L"东省深圳市南山区科技园", L"广东省深圳市南山区科技园"},  // span moved to the front
        {L"广西路12号", L"广西路12号"},                             // 100 <= 50 x 3
    };
    for (const Case& c : cases) {
        COutPutResult field = FieldOf(c.text);
        EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0) << c.text;
        EXPECT_EQ(UnitText(field), c.expect) << c.text;
    }
    // Read by a deep-learning kernel: no dictionary correction, the rest runs.
    COutPutResult field = FieldOf(L"广东省深川市南山区-");
    field.vecRecogUnit[0].recogInfo.vecKernal.resize(1);
    field.vecRecogUnit[0].recogInfo.vecKernal[0].kernalMainType = 5;
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    // 川 stays as read, yet the trailing '-' is gone: the character repairs do not depend on the
    // dictionary step.
    EXPECT_EQ(UnitText(field), L"广东省深川市南山区");
}

TEST_F(Addresses, ReplacementPairsSetTheFirstFiveCandidates) {
    // This tree holds no 深圳, so the corrected name can only come from the replacement pair.
    m_prov = Dict("ProvName.txt", {L"湖南省:", L"长沙市"});
    m_special = Dict("Special.txt", {L"深川-深圳"});
    COutPutResult field = FieldOf(L"广东省深川市");
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    EXPECT_EQ(UnitText(field), L"广东省深圳市");
    // Index 4 is the replaced 川. Its fifth candidate is checked too, since a later step may look
    // below the best one.
    EXPECT_EQ(field.vecRecogUnit[0].recogInfo.vecResult[4].wCode[4], L'圳');
}

TEST_F(Addresses, LinePruning) {
    StandardDicts();
    pxtest::CharLayout wide;  // first line 5 .. 200: centre 103
    // The check edits the field in place, so each run needs a fresh copy.
    auto lines = [&](bool middleIsDeepLearning) {
        COutPutResult field = FieldOf(std::vector<std::vector<OCR_RESULT>>{
            pxtest::BuildChars(L"姓名张三"), pxtest::BuildChars(L"广东省深圳市南山区"),
            pxtest::BuildChars(L"科技"), pxtest::BuildChars(L"园")});
        field.vecRecogUnit[0].rcUnit = {5, 10, 200, 30};
        if (middleIsDeepLearning) {
            field.vecRecogUnit[2].recogInfo.vecKernal.resize(1);
            field.vecRecogUnit[2].recogInfo.vecKernal[0].kernalMainType = 5;
        }
        return field;
    };
    // 广东省 line is long enough; 科技 ends at 33, left of the centre; the
    // last line is kept; the name line comes after 姓名张三, which goes.
    COutPutResult field = lines(false);
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    EXPECT_EQ(UnitText(field), L"广东省深圳市南山区园");
    // The lines that survive are joined into the first unit, so callers must not count on the old
    // line indexes.
    EXPECT_EQ(field.vecRecogUnit.size(), 1u);
    field = lines(true);
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    // 科技 is as short as before, but a line read by the deep-learning kernel is not pruned for its
    // length.
    EXPECT_EQ(UnitText(field), L"广东省深圳市南山区科技园");

    // Poorly read leading lines go; when none is left the check answers 1.
    pxtest::CharLayout weak;
    weak.secondDistance = 110;  // margin 9
    field = FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(L"噪声", weak),
                                                         pxtest::BuildChars(L"广东省深圳市")});
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    EXPECT_EQ(UnitText(field), L"广东省深圳市");
    field = FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(L"噪声", weak),
                                                         pxtest::BuildChars(L"广东", weak)});
    // Here 1 does not mean a missing dictionary: both lines were dropped. The field has no unit
    // left, so indexing the first one after this answer would be out of range.
    EXPECT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 1);
    EXPECT_TRUE(field.vecRecogUnit.empty());
}

TEST(AddressRepairs, SingleCharacters) {
    struct Case {
        std::wstring text;
        int width, height;  // of every box
        std::wstring expect;
    };
    // '-' becomes 一 between Chinese characters, is dropped at either end and stays between
    // letters. A comma between digits becomes 1 when its box is taller than 1.5 times its width;
    // at zero width a height of 5 passes and 0 does not.
    const Case cases[] = {
        {L"大-道", 10, 20, L"大一道"},
        {L"-大道-", 10, 20, L"大道"},
        {L"A-B", 10, 20, L"A-B"},
        {L"12、3", 10, 16, L"1213"},   // 16 > 15
        {L"12、3", 10, 15, L"12、3"},  // 15 is not above 1.5 x 10
        {L"12,3", 0, 5, L"1213"},     // zero width, still tall
        {L"12,3", 0, 0, L"12,3"},
    };
    for (const Case& c : cases) {
        pxtest::CharLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        std::vector<OCR_RESULT> chars = pxtest::BuildChars(c.text, layout);
        SpecialCharProcess(chars);
        EXPECT_EQ(pxtest::BestCodes(chars), c.expect) << c.text;
    }
}

TEST(AddressRepairs, MissingClosingBracket) {
    // Builds a line whose second character must be the bracket, and makes the character at index
    // weak doubtful; -1 leaves the rest as built.
    auto line = [](const std::wstring& text, int weak) {
        std::vector<OCR_RESULT> chars = pxtest::BuildChars(text);
        // The margin is the gap between the two scores in percent of the second: (100 - 40) x 100
        // / 100 = 60. Likewise 2000 x 100 / 22000 gives 9 below.
        chars[1].wScore[0] = 40;  // '(' margin 60
        chars[1].wScore[1] = 100;
        if (weak >= 0) {
            chars[static_cast<size_t>(weak)].wScore[0] = 20000;
            chars[static_cast<size_t>(weak)].wScore[1] = 22000;  // margin 9
        }
        return chars;
    };
    struct Case {
        std::wstring text;
        int weak;
        std::wstring expect;
    };
    const Case cases[] = {
        {L"A(B1C7", 5, L"A(B1C)"},   // the weak 7, not the strong 1
        {L"A(B)C7", 5, L"A(B)C7"},   // closed already
        {L"A(B1C7", -1, L"A(B1C7"},  // none weak; the last box is not narrow
    };
    CAddress address;
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = line(c.text, c.weak);
        address.RepairBracket(chars);
        EXPECT_EQ(pxtest::BestCodes(chars), c.expect) << c.text;
    }
    // Margin 59 is not enough.
    std::vector<OCR_RESULT> chars = line(L"A(B1C7", 5);
    // The 7 is still weak, but the opening bracket must itself be read with a margin of at least
    // 60 before a partner is made for it.
    chars[1].wScore[0] = 41;
    address.RepairBracket(chars);
    EXPECT_EQ(pxtest::BestCodes(chars), L"A(B1C7");
    // The last character, narrow and weak, when no digit qualifies.
    pxtest::CharLayout narrow;
    narrow.width = 4;
    chars = pxtest::BuildChars(L"A(BC", narrow);
    chars[1].wScore[0] = 40;
    chars[1].wScore[1] = 100;
    // Only C gets the small margin of 9, and the width of 4 makes its box narrow. Both are needed
    // for a last character that is no digit.
    chars[3].wScore[1] = 110;
    address.RepairBracket(chars);
    EXPECT_EQ(pxtest::BestCodes(chars), L"A(B)");
}

TEST_F(Addresses, SplitBeforeAndAfterTheTree) {
    wchar_t out[64];
    const wchar_t* address = L"广东省深圳市南山区";
    std::fill(out, out + 64, L'#');
    // Nine characters, three bars and the terminator need 13 places. With 12 the call answers 1
    // and leaves the buffer untouched, as the '#' shows.
    EXPECT_EQ(CAddress().SplitAddrChn(address, out, 12), 1);
    EXPECT_EQ(out[0], L'#');
    EXPECT_EQ(CAddress().SplitAddrChn(address, out, 13), 0);
    EXPECT_EQ(std::wstring(out), L"广东省|深圳市|南山区|");
    // Without a tree the text is cut only after its marks, so 湖南 and 长沙, which have none, stay in
    // one part.
    EXPECT_EQ(CAddress().SplitAddrChn(L"湖南长沙县", out, 64), 0);
    EXPECT_EQ(std::wstring(out), L"湖南长沙县|");
    wchar_t drive = L'?';
    EXPECT_EQ(CAddress().CheckDriveAddress(drive), -1);
    // A loaded but empty tree names no part.
    ASSERT_EQ(CAddress::LoadProvinceFile(Dict("Empty.txt", {})), 0);
    EXPECT_EQ(CAddress().SplitAddrChn(address, out, 64), 0);
    EXPECT_EQ(std::wstring(out), address);
    // The empty tree counts as loaded, so without this reset the check below would not read the
    // standard dictionary.
    ResetAddressTablesForTesting();

    StandardDicts();
    COutPutResult field = FieldOf(L"广东省深圳市南山区科技园");
    // Called for its side effect: it loads the tree that the split then uses, since SplitAddrChn
    // takes no path.
    ASSERT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    EXPECT_EQ(CAddress().SplitAddrChn(L"广东深圳南山区科技园", out, 64), 0);
    // The tree knows 广东 and 深圳 without their marks. What is left after the last known name follows
    // as a part with no closing bar.
    EXPECT_EQ(std::wstring(out), L"广东|深圳|南山区|科技园");
    EXPECT_EQ(CAddress().CheckDriveAddress(drive), 0);
    // The answer is 0 although nothing was written, so a caller has to set the character before
    // the call.
    EXPECT_EQ(drive, L'?');  // no drive groups
}

TEST_F(Addresses, DriveGroupOfTheLastAddress) {
    // The final '$' closes the 粤 group, which would otherwise still be open at the end and be
    // lost.
    m_prov = Dict("ProvName.txt", {L"广东省:", L"深圳市", L"$湘", L"#湖南", L"$粤", L"#广东", L"$"});
    m_special = Dict("Special.txt", {});
    COutPutResult field = FieldOf(L"广东省深圳市南山区");
    ASSERT_EQ(CAddress().CheckAddress(field, m_prov, m_special), 0);
    wchar_t drive = 0;
    // No address is passed: the result rests on the one kept by the last CheckAddress, even though
    // that ran on another object.
    EXPECT_EQ(CAddress().CheckDriveAddress(drive), 0);
    EXPECT_EQ(drive, L'粤');
    // The province mark after the city mark: no city part.
    std::vector<wchar_t> province, city;
    const std::wstring late = L"深圳市广东省";
    CAddress().FindDriveMainAddress(std::vector<wchar_t>(late.begin(), late.end()), province, city);
    // The province part runs to its mark wherever that stands, so it takes in the earlier 深圳市 and
    // leaves nothing for the city.
    EXPECT_EQ(Name(province), L"深圳市广东省");
    EXPECT_TRUE(city.empty());
}

TEST_F(Addresses, JapaneseMainPart) {
    struct Case {
        const wchar_t* text;
        const wchar_t* main;
        bool cityMark;
    };
    // A 区 after the 市 extends the main part. Unlike the Chinese version, a text with no mark gives
    // an empty main part, not the whole text.
    const Case cases[] = {
        {L"東京都新宿区西新宿", L"東京都新宿区", true},
        {L"札幌市郡中区北", L"札幌市", true},       // 郡 stops the 区 search
        {L"札幌市中央区北", L"札幌市中央区", true},
        {L"あいうえお", L"", false},
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = pxtest::BuildChars(c.text);
        std::vector<wchar_t> main;
        bool cityMark = true;
        CAddressOfJapan::FindMainAddressOfJap(chars, main, cityMark);
        EXPECT_EQ(Name(main), c.main) << c.text;
        EXPECT_EQ(cityMark, c.cityMark) << c.text;
    }
}

TEST_F(Addresses, JapaneseCheck) {
    const CStdStr<wchar_t> missing = Missing("AddressOfJapan.txt");
    COutPutResult field = FieldOf(L"東京都新宿区");
    EXPECT_EQ(CAddressOfJapan().CheckAddressOfJap(field, missing), 1);
    EXPECT_FALSE(CAddressOfJapan::bLoadAddOfJap);
    const CStdStr<wchar_t> file = Dict("AddressOfJapan.txt", {L"東京都:", L"新宿区", L"西新宿\\"});
    // 匡 has 区 as a lower candidate, and the name is broken across two lines. The check must join
    // the lines before 新宿区 can be found, and it also drops the trailing '-'.
    field = FieldOf(std::vector<std::vector<OCR_RESULT>>{pxtest::BuildChars(L"東京都新宿"),
                                                         pxtest::BuildChars(L"匡西新宿-", pxtest::CharLayout(), {}, L"区")});
    EXPECT_EQ(CAddressOfJapan().CheckAddressOfJap(field, file), 0);
    EXPECT_TRUE(CAddressOfJapan::bLoadAddOfJap);
    EXPECT_EQ(field.vecRecogUnit.size(), 1u);
    EXPECT_EQ(UnitText(field), L"東京都新宿区西新宿");
    // 区 came from the lower candidates. No mark from the third character
    // on: nothing to correct.
    field = FieldOf(L"東京新宿匡西");
    EXPECT_EQ(CAddressOfJapan().CheckAddressOfJap(field, file), 0);
    EXPECT_EQ(UnitText(field), L"東京新宿匡西");
}

TEST_F(Addresses, ExportedSplit) {
    wchar_t address[] = L"广东省深圳市南山区";
    wchar_t out[13];
    // The exported function works with no dictionary loaded, and the buffer fits exactly: 9 + 3 +
    // 1 = 13.
    EXPECT_EQ(SplitChineseAddress(address, out, 13), 0);
    EXPECT_EQ(std::wstring(out), L"广东省|深圳市|南山区|");
    EXPECT_EQ(SplitChineseAddress(address, out, 12), 1);
}
