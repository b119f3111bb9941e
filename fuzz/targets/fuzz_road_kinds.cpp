// The requested-kind setters with fuzzed main IDs, masks, sub-ID arrays
// and counts (never more than the array holds), then the road over the
// masks: each step's first byte picks the setter.
#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <vector>

#include "engine/Process.h"

namespace {

using namespace libPelvarodinex;

// Treats the input as a chain of small steps against the global MainProcess, which keeps its state
// from one step to the next. The templates are installed once per process, while the requested
// kinds are cleared before and after each input so that runs do not affect each other. Nothing
// checks the return values; the target looks for crashes.
void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    MainProcess.m_bInitialised = true;
    MainProcess.m_nTemplateSet = 1;
    std::vector<std::vector<CIDCardTemplate>> groups;
    for (int id : {1, 2, 3, 1000, 1015, 2011}) {
        CIDCardTemplate tpl;
        tpl.nMainDocumentID = id;
        tpl.nSubID = 1;
        groups.push_back({tpl});
    }
    // The one group with two templates: both have main ID 5, with sub-IDs 1 and 2.
    CIDCardTemplate a, c;
    a.nMainDocumentID = c.nMainDocumentID = 5;
    a.nSubID = 1;
    c.nSubID = 2;
    groups.push_back({a, c});
    MainProcess.m_vecIDCardTemplates = groups;
}

int32_t I32(const uint8_t* p) {
    // The lowest byte comes first, and memcpy keeps the bit pattern, so four 0xFF bytes give -1.
    uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    int32_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Prepare();
    MainProcess.m_vecRequestedKinds.clear();
    // A small card so that the road runs past its image check.
    CRawImagePlus plus;
    if (plus.imgSource.Init(8, 6, 8, 300)) MainProcess.m_vecImages = {plus};
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; end - p >= 9;) {
        const int op = p[0] % 9;
        const int32_t value = I32(p + 1);
        const int n = p[5] % 5;
        // With n = 2 and p[6] = 9, 9 % 5 - 2 gives 2, the full array.
        const int count = static_cast<int>(p[6] % (n + 3)) - 2;  // -2 .. n
        const uint8_t* rest = p + 9;
        // The extra element keeps data() on real storage when n is 0.
        std::vector<int> ids(static_cast<size_t>(n) + 1);
        // An ID whose four bytes would pass the end becomes its own position i. The ID bytes are
        // not skipped afterwards, so later steps read them again.
        for (int i = 0; i < n; ++i)
            ids[static_cast<size_t>(i)] = end - rest >= 4 * (i + 1) ? I32(rest + 4 * i) % 2100 : i;
        int* array = (p[7] & 1) ? ids.data() : nullptr;
        const int arrayCount = array ? count : 0;
        switch (op) {
            case 0: MainProcess.SetIDCardID(value % 2100, array, arrayCount); break;
            case 1: MainProcess.AddIDCardID(value % 2100, array, arrayCount); break;
            case 2: MainProcess.SetIDCardRecogID(array, arrayCount); break;
            case 3: MainProcess.SetRecogID(value, array, arrayCount); break;
            case 4: MainProcess.AddRecogID(value, array, arrayCount); break;
            case 5: MainProcess.Recog(value); break;
            case 6: MainProcess.RecogEX(); break;
            case 7: MainProcess.RecogIDCard(); break;
            default: MainProcess.RecogIDCardEX(value % 2100, count); break;
        }
        CProcess::BitOfMainID(value);
        // Moves on 9 to 16 bytes, so the loop always ends.
        p += 9 + (p[8] % 8);
    }
    MainProcess.ResetImageData(0);
    MainProcess.m_vecRequestedKinds.clear();
    return 0;
}
