// Template sets: the list file, the description files and the fixed
// templates each set reads, and the templates read on first use.
#include <initializer_list>

#include "engine/Process.h"
#include "util/Commanfunc.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

// Turns a template set number into loaded recognition data and finds templates by document ID
// later. LoadRecogTemplate picks one list file, which fills m_vecGlobalProcessImage and the
// searchable m_vecTemplatePath, then reads a fixed group of templates through AddSingleTemplate
// and ReadTemplate into m_vecIDCardTemplates. The first failed read ends the load with 4, and what
// was read before it stays in the members. CheckTemplateExist relies on both vectors, so a set has
// to be loaded first.
int CProcess::LoadRecogTemplate(int templateSet) {
    CStaticTime scope(std::string("CProcess::LoadRecogTemplate"));
    // Reset before the switch, so an unknown set also leaves 0. Sets 3 and 4 share a list and
    // differ only in this flag, as do 5 and 6.
    m_nLanguage = 0;
    const wchar_t* list = nullptr;
    switch (templateSet) {
        case 1: case 2: list = L"IDCARDS.xml"; break;
        case 3: list = L"IDCARDMS.xml"; break;
        case 4: list = L"IDCARDMS.xml"; m_nLanguage = 1; break;
        case 5: list = L"IDCARDMSVER.xml"; break;
        case 6: list = L"IDCARDMSVER.xml"; m_nLanguage = 1; break;
        case 7: case 8: list = L"IDCARDV.xml"; break;
        default: return 4;
    }
    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strKernalDir);
    m_vecTemplatePath.clear();
    const CStdStringW listPath = m_strKernalDir + list;
    if (reader.ReadTemplateList(listPath.c_str(), m_vecGlobalProcessImage, m_vecTemplatePath) != 0) return 4;

    const bool fullSet = templateSet == 1 || templateSet == 2 || templateSet == 7 || templateSet == 8;
    if (fullSet) {
        m_vecCardDescripInfo.clear();
        const CStdStringW cards = m_strKernalDir + L"CARDINFO.xml";
        if (reader.ReadCardInfo(cards.c_str(), m_vecCardDescripInfo) != 0) return 4;
        m_vecCountryRegionInfo.clear();
        const CStdStringW regions = m_strKernalDir + L"COUNTRY_REGION_INFO.xml";
        if (reader.ReadRegionInfo(regions.c_str(), m_vecCountryRegionInfo) != 0) return 4;
        for (const wchar_t* name : {L"IDCMRZ2.xml", L"IDCMRZ3.xml", L"Judge2_31.xml", L"Judge22_29.xml"})
            if (AddSingleTemplate(m_strKernalDir + name) != 0) return 4;
        return 0;
    }
    // Sets 3 to 6 arrive here: 5 and 6 read these four files, 3 and 4 read two more.
    for (const wchar_t* name : {L"IDCMRZ2_S.xml", L"IDCMRZ3_S.xml", L"Judge2_31.xml", L"Judge22_29.xml"})
        if (AddSingleTemplate(m_strKernalDir + name) != 0) return 4;
    if (templateSet == 3 || templateSet == 4) {
        for (const wchar_t* name : {L"IDCMRZ3_M.xml", L"IDCMRZ2_M.xml"})
            if (AddSingleTemplate(m_strKernalDir + name) != 0) return 4;
    }
    return 0;
}

int CProcess::ReadTemplate(const wchar_t* file) {
    CIDCardTemplate reader;
    reader.SetCurrentPath(m_strKernalDir);
    std::vector<CProcessImage> scratch;
    const int result = reader.ReadIDCardTemplate(file, m_vecIDCardTemplates, scratch);
    if (result != 0) return result;
    return m_vecIDCardTemplates.empty() ? 1 : 0;
}

int CProcess::AddSingleTemplate(CStdStringW file) { return ReadTemplate(file.c_str()) != 0 ? 4 : 0; }

// Gives 0 for a loaded document, -1 for an unknown one, and 1 when it is only listed, with its
// path left in m_strPendingTemplatePath.
int CProcess::CheckTemplateExist(int mainID) {
    for (const std::vector<CIDCardTemplate>& group : m_vecIDCardTemplates)
        if (!group.empty() && group.front().nMainDocumentID == mainID) return 0;
    for (const CStdStringW& path : m_vecTemplatePath) {
        const size_t slash = path.rfind(L'/');
        const size_t start = slash == CStdStringW::npos ? 0 : slash + 1;
        // For "a/b/12.xml" start is 4 and dot is 6, giving "12". A dot inside a directory name
        // lies before start and is ignored.
        const size_t dot = path.rfind(L'.');
        const size_t end = dot == CStdStringW::npos || dot < start ? path.size() : dot;
        const std::wstring base = path.substr(start, end - start);
        if (CCommanfuncIDCard::Wtoi(base.c_str()) == mainID) {
            m_strPendingTemplatePath = path;
            return 1;
        }
    }
    return -1;
}

int CProcess::ReLoadTemplate(const wchar_t* file) {
    // Cleared before the read, so a failed reload leaves the former templates gone.
    m_vecIDCardTemplates.clear();
    return ReadTemplate(file) != 0 ? 1 : 0;
}

}  // namespace libPelvarodinex
