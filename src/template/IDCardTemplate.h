#pragma once
// One document kind as read from a template file (CIDCardTemplate), its
// variants (CSubTemplate), and the readers of template list files,
// template files, CARDINFO.xml and COUNTRY_REGION_INFO.xml.
#include <stdint.h>

#include <vector>

#include "markup/Markup.h"
#include "template/Anchor.h"
#include "template/CardDescripInfo.h"
#include "template/DLKernalInfo.h"
#include "template/DeriveUnit.h"
#include "template/OutPutResult.h"
#include "template/ProcessImage.h"
#include "template/RecogUnit.h"
#include "template/Region.h"

namespace libPelvarodinex {

// Room of a document name, the terminating zero included.
constexpr int kDocumentNameSize = 255;

class CSubTemplate {
public:
    static const CStdStringW mark_SubTemplate;
    static const CStdStringW mark_vecSubTemplate;
    static const CStdStringW attrN_nSubID;
    static const CStdStringW attrN_chDocumentName;
    static const CStdStringW attrN_engDocumentName;
    static const CStdStringW attrN_bVariableName;

    CSubTemplate();

    int32_t nSubID = 0;
    wchar_t chDocumentName[kDocumentNameSize];
    wchar_t engDocumentName[kDocumentNameSize];
    // No reader fills it.
    std::vector<CDetectTextLine> vecDetectTextLine;
    std::vector<CRegion> vecRegion;
    std::vector<CDeriveUnit> vecDeriveUnit;
    std::vector<CAnchor> vecAnchor;
    std::vector<CMergeUnit> vecMergeUnit;
    std::vector<COutPutResult> vecOutPutResult;
    bool bVariableName = false;

    // The next "CSubTemplate": attributes, then regions, derived units,
    // anchors, merge units and output fields.
    bool ReadSubTemplate(CMarkup& xml);
};

class CIDCardTemplate {
public:
    static const CStdStringW mark_Template;
    static const CStdStringW mark_IDCARD;
    static const CStdStringW mark_CardInfo;
    static const CStdStringW mark_vecSubTemplate;
    static const CStdStringW mark_TemplatePath;
    static const CStdStringW attrN_nMainDocumentID;
    static const CStdStringW attrN_chDocumentName;
    static const CStdStringW attrN_imageSizeType;
    static const CStdStringW attrN_engDocumentName;
    static const CStdStringW attrN_bVariableName;

    CIDCardTemplate();
    // Everything but the current path: a copy starts without one, an
    // assigned template keeps its own.
    CIDCardTemplate(const CIDCardTemplate& other);
    CIDCardTemplate& operator=(const CIDCardTemplate& other);
    ~CIDCardTemplate();

    // Stores the template directory as given; 0.
    int SetCurrentPath(const CStdStringW& path);
    const CStdStringW& GetCurrentPath() const { return m_strCurrentPath; }

    // -1 not loaded, -2 no current path, -3 no template path read, else 0.
    // The steps become the file's global steps; each "TemplatePath" text,
    // behind the current path, is appended to the paths.
    int ReadTemplateList(const wchar_t* path, std::vector<CProcessImage>& steps,
                         std::vector<CStdStringW>& paths);
    // Appends one group per template element (its expansions in
    // sub-template order). 0 for a null path, a missing root or success,
    // -1 when the file cannot be loaded.
    int ReadIDCardTemplate(const wchar_t* path, std::vector<std::vector<CIDCardTemplate>>& groups,
                           std::vector<CProcessImage>& steps);
    // The next "CIDCardTemplate" into this template, without expansion.
    bool ReadSingleTemplate(CMarkup& xml);
    int ReadAllSubTemplate(CMarkup& xml);
    int SaveSingleTemplate(CMarkup& xml);
    // Append without clearing. -1 not loaded, -2 no current path, -3 the
    // list is empty afterwards, else 0.
    int ReadCardInfo(const wchar_t* path, std::vector<CCardDescripInfo>& cards);
    int ReadRegionInfo(const wchar_t* path, std::vector<CCountryRegionInfo>& regions);

    // First output field whose cellName is `name` exactly; -1 when none.
    int GetOutputResultIndex(CStdStringW& name);
    // Region, line and unit positions of the first unit with nIndex
    // `unitIndex`: 1; 0 (outputs untouched) when none has it.
    int GetLayerIndex(int unitIndex, int& region, int& line, int& unit);
    static bool CompareRegionOrder(const CRegion& a, const CRegion& b);

    int32_t nMainDocumentID = 0;
    int32_t nSubID = 0;
    wchar_t chDocumentName[kDocumentNameSize];
    wchar_t engDocumentName[kDocumentNameSize];
    int32_t imageSizeType = 0;
    // Set once the positions were converted to the image in hand.
    bool bReConverted = false;
    bool bReConvertedEx = false;
    std::vector<CAutoProcess::AutoProcessMode> vecAutoProcess;
    std::vector<CProcessImage> vecProcessImage;
    // In processing order after reading.
    std::vector<CRegion> vecRegion;
    // Empty in every expanded template.
    std::vector<CSubTemplate> vecSubTemplate;
    std::vector<CDeriveUnit> vecDeriveUnit;
    std::vector<CAnchor> vecAnchor;
    std::vector<COutPutResult> vecOutPutResult;
    // Run time: every unit of the template, gathered by the post-processor.
    std::vector<CRecogUnit> vecRecogUnit;
    std::vector<CMergeUnit> vecMergeUnit;
    std::vector<CDetectTextLine> vecDetectTextLine;
    // The reported name is completed with the country of the field marked
    // "bCountryCode".
    bool bVariableName = false;

private:
    void CopyFrom(const CIDCardTemplate& other);
    // One copy per sub-template (or the template alone, sub ID 1) into a
    // new group.
    void Expand(std::vector<std::vector<CIDCardTemplate>>& groups);

    CStdStringW m_strCurrentPath;
};

}  // namespace libPelvarodinex
