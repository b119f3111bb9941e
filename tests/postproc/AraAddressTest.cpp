// Arabic-script addresses when the recognisers cannot be loaded.
#include <gtest/gtest.h>

#include "postproc/PostprocFields.h"
#include "postproc/address/AraAddress.h"
#include "support/TestSupport.h"

using namespace libPelvarodinex;

// The folder is a new, empty directory, so no recogniser finds its model there.
TEST(AraAddress, RecognisersAbsentLeaveTheField) {
    pxtest::TempDir dir;
    const CStdStr<wchar_t> folder(std::wstring(dir.path().begin(), dir.path().end()) + L"/");
    CIDCardTemplate tmpl;
    tmpl.vecRegion.resize(1);
    tmpl.vecRegion[0].vecLine.resize(1);
    CLine& line = tmpl.vecRegion[0].vecLine[0];
    line.vecRecogUnit.resize(1);
    // The same index as the field's below, which ties this template line and its image to the
    // field.
    line.vecRecogUnit[0].nIndex = 3;
    line.vecRegionRecogInfo.resize(1);
    line.vecRegionRecogInfo[0].imgGray.Init(60, 30, 8, 300);
    COutPutResult field = posttest::FieldOf(L"\u0661\u0662ab");
    field.nIndex = 3;
    CAraAddress().CheckAraAddress(tmpl, field, folder);
    // Digits and letters must both survive, in their first order, when nothing can be read again.
    EXPECT_EQ(posttest::UnitText(field), L"\u0661\u0662ab");
}
