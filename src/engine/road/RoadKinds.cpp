// The requested kinds (by ID or by bit mask) and the settings that steer
// the recognition road.
#include <stdint.h>

#include <algorithm>

#include "engine/Process.h"
#include "util/StaticTime.h"

namespace libPelvarodinex {

// Gathers what a recognition is asked for: the kinds of card and the settings read by the later
// run. Kinds named by ID pass through LoadNamedKind, which may first load a template, while a mask
// is turned into a main ID by MainIDOfBit and listed directly. Both ways fill m_vecRequestedKinds,
// the list RecogIDCard and RecogEX work from. SetProcessType reads the mode and main ID stored by
// SetParameter, so SetParameter has to come first.
int CProcess::m_IP_nProdType = 0;
int CProcess::m_IP_nWidth = 0;
int CProcess::m_IP_nHeight = 0;

namespace {

// Lowest set bit of the mask, worked unsigned so that bit 31 is an
// ordinary bit; -1 without one.
int LowestBit(uint32_t mask) {
    for (int bit = 0; bit < 32; ++bit)
        if (mask & (UINT32_C(1) << bit)) return bit;
    return -1;
}

}  // namespace

// Bits 0 to 15 stand for main IDs 1 to 16 and bits 16 to 31 for 1000 to 1015, so bit 3 gives 4 and
// bit 16 gives 1000.
int CProcess::MainIDOfBit(int bit) { return bit < 16 ? bit + 1 : bit + 984; }

int CProcess::BitOfMainID(int mainID) {
    // Worked in 64 bits so that the subtraction cannot overflow. 1000 gives bit 16; 1016 gives 32,
    // which has no place in the mask and ends in 0.
    const int64_t bit = mainID < 1000 ? int64_t{mainID} - 1 : int64_t{mainID} - 984;
    if (bit < 0 || bit >= 32) return 0;
    return static_cast<int>(UINT32_C(1) << bit);
}

int CProcess::LoadNamedKind(int mainID) {
    const int exist = CheckTemplateExist(mainID);
    if (exist == -1) return -1;
    if (exist == 1) return AddSingleTemplate(m_strPendingTemplatePath);
    return 0;
}

int CProcess::SetIDCardID(int mainID, int* subIDs, int count) {
    // Cleared before the checks, so a kind that fails to load leaves the list empty, and main ID 0
    // is a plain reset.
    m_vecRequestedKinds.clear();
    if (mainID == 0) return 0;
    const int loaded = LoadNamedKind(mainID);
    if (loaded != 0) return loaded;
    m_vecRequestedKinds.emplace_back(mainID, subIDs, count);
    m_bIDsNamedByKind = true;
    // Kind 31 brings kind 2 along. The result of that extra call is dropped, so 31 stays requested
    // even when 2 cannot be loaded.
    if (mainID == 31) {
        int zero = 0;
        AddIDCardID(2, &zero, 1);
    }
    return 0;
}

int CProcess::AddIDCardID(int mainID, int* subIDs, int count) {
    if (mainID == 0) return 0;
    // A kind already listed counts as success and keeps the sub IDs it was first given.
    for (const CID& kind : m_vecRequestedKinds)
        if (kind.nMainID == mainID) return 0;
    const int loaded = LoadNamedKind(mainID);
    if (loaded != 0) return loaded;
    m_vecRequestedKinds.emplace_back(mainID, subIDs, count);
    m_bIDsNamedByKind = true;
    if (mainID == 31) {
        int zero = 0;
        AddIDCardID(2, &zero, 1);
    }
    return 0;
}

int CProcess::SetIDCardRecogID(int* mainIDs, int count) {
    m_vecRequestedKinds.clear();
    if (!mainIDs) return 0;
    int zero = 0;
    for (int i = 0; i < count; ++i) {
        // The first ID starts a new list and the later ones extend it. A failure stops the loop
        // with the kinds before it still listed.
        const int result = i == 0 ? SetIDCardID(mainIDs[i], &zero, 1) : AddIDCardID(mainIDs[i], &zero, 1);
        if (result != 0) return result;
    }
    return 0;
}

int CProcess::SetRecogID(int mask, int* subIDs, int count) {
    m_vecRequestedKinds.clear();
    return AddRecogID(mask, subIDs, count);
}

int CProcess::AddRecogID(int mask, int* subIDs, int count) {
    // One kind per call: a mask of 6 has bits 1 and 2, and the lower one gives main ID 2. A zero
    // mask adds nothing and still returns 0.
    const int bit = LowestBit(static_cast<uint32_t>(mask));
    if (bit >= 0) m_vecRequestedKinds.emplace_back(MainIDOfBit(bit), subIDs, count);
    return 0;
}

void CProcess::ResetIDCardID() { m_vecRequestedKinds.clear(); }

void CProcess::SetParameter(int mode, int mainID) {
    CStaticTime scope(std::string("CProcess::SetParameter"));
    if (!m_bInitialised) return;
    m_nAutoProcessMode = mode;
    m_nAutoProcessMainID = mainID;
    m_bAutoProcessPrepared = false;
}

void CProcess::SetProcessType(int type, int value) {
    if (!m_bInitialised) return;
    m_nProcessType = type;
    m_nProcessValue = value;
    m_bAutoProcessPrepared = false;
    int mainID = m_nAutoProcessMainID;
    int subID = 0;
    // Sub ID 0 takes the first template of the kind. On failure the prepared flag stays false, so
    // AutoProcessImage does its own lookup.
    if (!findTemplate(mainID, subID, m_AutoProcessTemplate)) return;
    for (CAutoProcess::AutoProcessMode& block : m_AutoProcessTemplate.vecAutoProcess) {
        if (block.nMode != m_nAutoProcessMode) continue;
        for (CAutoProcess& step : block.vecAutoProcess) {
            if (step.pProcess) step.pProcess->RemoveTemporaryData();
            step.SetProcessType(type, value);
        }
    }
    m_bAutoProcessPrepared = true;
}

int CProcess::SetIDCardRejectType(int mainID, bool enabled) {
    for (std::pair<int, bool>& entry : m_vecRejectList)
        if (entry.first == mainID) {
            entry.second = enabled;
            return 0;
        }
    m_vecRejectList.emplace_back(mainID, enabled);
    return 0;
}

int CProcess::SetLanguage(int language) {
    m_nLanguage = language;
    return 0;
}

int CProcess::SetRotateType(int rotation) {
    m_nRotateType = rotation;
    return 0;
}

void CProcess::SetExpandCardType(int productType, int width, int height) {
    m_IP_nProdType = productType;
    m_IP_nWidth = width;
    m_IP_nHeight = height;
}

void CProcess::SetReadAllDG(int value) {
    if (value == 0 || value == 1) m_bReadAllDG = value == 1;
}

int CProcess::SetDLRecogAttribute(int mainID, int mode, int) {
    if (mainID < 1) return -1;
    m_mapDLRecogAttribute[mainID] = mode;
    return 0;
}

int CProcess::SetCurrentRegionType(int type) {
    auto add = [this](int t) {
        if (std::find(m_vecRegionTypes.begin(), m_vecRegionTypes.end(), t) == m_vecRegionTypes.end())
            m_vecRegionTypes.push_back(t);
    };
    switch (type) {
        case 0: case 4: case 5: case 6:
            add(type);
            return 0;
        // Type 1 brings 0, 2 and 3 with it, whereas 2 or 3 asked for directly ends in -101. With 0
        // already listed the list becomes 0, 1, 2, 3.
        case 1:
            add(1);
            add(0);
            add(2);
            add(3);
            return 0;
        case 0xFFFF:
            for (int t : {0, 1, 4, 6, 5}) add(t);
            return 0;
        case -1:
            m_vecRegionTypes.clear();
            return 0;
        default:
            return -101;
    }
}

int CProcess::IsHitRegionType(int type) {
    return std::find(m_vecRegionTypes.begin(), m_vecRegionTypes.end(), type) != m_vecRegionTypes.end() ? 1 : 0;
}

}  // namespace libPelvarodinex
