/*
 * Reads the recognition block that lines and units share: first the optional region list with its
 * order, then the single classic record.
 */
#include "template/records/RecogInfoBlock.h"

#include "template/TemplateValues.h"

namespace libPelvarodinex {

bool ReadRecogInfoBlock(CMarkup& xml, const CStdStringW& blockName, const CStdStringW& regionListName,
                        const CStdStringW& orderName, int32_t& order, std::vector<CRegionRecogInfo>& regionInfos,
                        CRecogInfo& recogInfo) {
    if (!xml.FindElem(blockName)) return false;
    xml.IntoElem();
    if (xml.FindElem(regionListName)) {
        order = AttribInt(xml, orderName);
        xml.IntoElem();
        CRegionRecogInfo working;
        working.ReadALLRegionRecogInfo(xml, regionInfos);
        xml.OutOfElem();
    } else {
        order = -1;
    }
    // The result is ignored: a block without a classic record still returns true, and recogInfo
    // stays as it was.
    recogInfo.Read(xml);
    xml.OutOfElem();
    return true;
}

}  // namespace libPelvarodinex
