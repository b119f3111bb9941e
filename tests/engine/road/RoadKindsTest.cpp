/*
 * Checks the calls that choose what to read: document kinds by ID or by bit mask, region types and
 * single settings. Both ways of choosing kinds fill one list in the shared MainProcess, which
 * ListedKinds reads back. That state lasts from call to call, so order matters inside a test: a
 * Set call starts the list again, while an Add call extends it.
 */
#include <climits>
#include <vector>

#include "engine/road/RoadFixture.h"

namespace {

using libPelvarodinex::CProcess;
using roadtest::RoadEngine;
using libPelvarodinex::MainProcess;

TEST_F(RoadEngine, NamingKindsLoadsTheirTemplatesAndKeepsTheListClean) {
    EXPECT_EQ(SetIDCardID(0, nullptr, 0), 0);
    EXPECT_TRUE(ListedKinds().empty());
    EXPECT_EQ(RecogIDCard(), -5);

    int zero = 0;
    // Kind 31 brings kind 2 in behind it. Adding 31 again or adding 0 answers 0 but leaves the
    // list as it was.
    EXPECT_EQ(SetIDCardID(31, &zero, 1), 0);
    EXPECT_EQ(ListedKinds(), (std::vector<int>{31, 2}));
    EXPECT_TRUE(MainProcess.m_bIDsNamedByKind);
    EXPECT_EQ(AddIDCardID(31, &zero, 1), 0);
    EXPECT_EQ(AddIDCardID(0, &zero, 1), 0);
    EXPECT_EQ(ListedKinds(), (std::vector<int>{31, 2}));
    EXPECT_EQ(AddIDCardID(1015, &zero, 1), 0);
    EXPECT_EQ(ListedKinds(), (std::vector<int>{31, 2, 1015}));

    // A refused Set still empties the list: the three kinds listed above are gone after the -1.
    EXPECT_EQ(SetIDCardID(999, &zero, 1), -1);
    EXPECT_TRUE(ListedKinds().empty());
    EXPECT_EQ(SetIDCardID(77, &zero, 1), 4);
    EXPECT_TRUE(ListedKinds().empty());

    // The refusal of 999 keeps what came before it, so 1 stays listed, but 2 behind it is not.
    int ids[] = {1, 999, 2};
    EXPECT_EQ(SetIDCardRecogID(ids, 3), -1);
    EXPECT_EQ(ListedKinds(), std::vector<int>{1});
    ResetIDCardID();
    EXPECT_TRUE(ListedKinds().empty());
}

TEST_F(RoadEngine, MasksListTheLowestBitOnlyAndWorkBit31Unsigned) {
    // Bit 15 and below stand for kind bit + 1, bit 16 and above for 1000 + (bit - 16): 0x8000
    // gives 16, 0x10000 gives 1000 and INT_MIN, bit 31, gives 1015. With 0x5, bits 0 and 2 are set
    // and kind 1 alone is listed.
    const struct {
        int mask;
        std::vector<int> kinds;
    } cases[] = {
        {0x10000, {1000}}, {0x5, {1}}, {0, {}}, {INT_MIN, {1015}}, {0x8000, {16}}, {-1, {1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetRecogID(c.mask, nullptr, 0), 0);
        EXPECT_EQ(ListedKinds(), c.kinds) << c.mask;
    }
    EXPECT_FALSE(MainProcess.m_bIDsNamedByKind);
    int subs[] = {4, 5};
    SetRecogID(0x2, subs, 2);
    AddRecogID(0x40000, subs, 1);
    ASSERT_EQ(ListedKinds(), (std::vector<int>{2, 1002}));
    EXPECT_EQ(MainProcess.m_vecRequestedKinds[0].nSubIDCount, 2);
    EXPECT_EQ(MainProcess.m_vecRequestedKinds[1].pSubID[0], 4);

    // The way back is not one to one: 17 and 1000 share 0x10000. A kind without a bit, such as 48
    // or 1016, gives 0.
    const struct {
        int mainId, mask;
    } bits[] = {{1, 1}, {16, 0x8000}, {17, 0x10000}, {48, 0}, {999, 0}, {1000, 0x10000}, {1015, INT_MIN}, {1016, 0}};
    for (const auto& b : bits) EXPECT_EQ(CProcess::BitOfMainID(b.mainId), b.mask) << b.mainId;
}

TEST_F(RoadEngine, RegionTypesBringTheirCompanionsAndRefuseTheRest) {
    EXPECT_EQ(SetCurrentRegionType(-1), 0);
    EXPECT_EQ(SetCurrentRegionType(1), 0);
    EXPECT_EQ(SetCurrentRegionType(1), 0);
    EXPECT_EQ(MainProcess.m_vecRegionTypes, (std::vector<int>{1, 0, 2, 3}));
    // Type 2 is refused when asked for directly, although type 1 has just listed it as a
    // companion.
    EXPECT_EQ(SetCurrentRegionType(2), -101);
    EXPECT_EQ(SetCurrentRegionType(7), -101);
    EXPECT_EQ(SetCurrentRegionType(-1), 0);
    EXPECT_EQ(SetCurrentRegionType(0xFFFF), 0);
    EXPECT_EQ(MainProcess.m_vecRegionTypes, (std::vector<int>{0, 1, 4, 6, 5}));
    EXPECT_EQ(MainProcess.IsHitRegionType(6), 1);
    EXPECT_EQ(MainProcess.IsHitRegionType(2), 0);
}

TEST_F(RoadEngine, SettingsStoreWhatTheyAreGiven) {
    SetExpandCardTypeEx(3, 1200, 800);
    EXPECT_EQ(CProcess::m_IP_nProdType, 3);
    EXPECT_EQ(CProcess::m_IP_nWidth, 1200);
    EXPECT_EQ(CProcess::m_IP_nHeight, 800);
    EXPECT_EQ(SetDLRecogAttribute(0, 2, 9), -1);
    EXPECT_EQ(SetDLRecogAttribute(13, 2, 9), 0);
    EXPECT_EQ(MainProcess.m_mapDLRecogAttribute.at(13), 2);
    SetReadAllDG(1);
    SetReadAllDG(5);
    EXPECT_TRUE(MainProcess.m_bReadAllDG);
    // The second call changes the entry already there instead of adding another, so the list keeps
    // one entry for kind 13.
    EXPECT_EQ(SetIDCardRejectType(13, true), 0);
    EXPECT_EQ(SetIDCardRejectType(13, false), 0);
    ASSERT_EQ(MainProcess.m_vecRejectList.size(), 1u);
    EXPECT_FALSE(MainProcess.m_vecRejectList[0].second);
    EXPECT_EQ(GetClassifyResult(), -1);
}

}  // namespace
