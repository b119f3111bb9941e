// Rules of a three-line table: the verticals under a horizontal rule are
// folded into it.
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "cardfind/AutoLayout.h"

namespace libIPLayout {

// For each long flat block, gathers later blocks in the array that are at least 50 times as tall
// as wide and whose left and right edges lie within 19 pixels of its own.
void CAutoLayout::Process3LineTable() {
    const int dom = m_nCharSize;
    auto live = [](const CBlock& b) { return b.m_nClass != BLOCK_REMOVED && b.m_nClass != BLOCK_TABLE_RULE; };
    std::vector<int> listed;
    bool any = false;
    for (int i = 0; i < m_arrBlocks.m_nCount; ++i) {
        CBlock& h = m_arrBlocks[i];
        if (!live(h)) continue;
        const int hw = h.Width(), hh = h.Height();
        // The products are 64-bit so that large sizes cannot overflow.
        if (static_cast<int64_t>(hw) < 50 * static_cast<int64_t>(hh) || hh > 2 * dom) continue;
        listed.clear();
        for (int j = i + 1; j < m_arrBlocks.m_nCount; ++j) {
            const CBlock& v = m_arrBlocks[j];
            if (!live(v)) continue;
            const int vw = v.Width(), vh = v.Height();
            if (static_cast<int64_t>(vh) < 50 * static_cast<int64_t>(vw) || vw > 2 * dom) continue;
            if (abs(v.m_rc.left - h.m_rc.left) > 19 || abs(v.m_rc.right - h.m_rc.right) > 19) continue;
            if (v.m_rc.top - h.m_rc.top <= dom) continue;
            listed.push_back(j);
        }
        if (listed.size() < 2) continue;
        CBlock& first = m_arrBlocks[listed[0]];
        // With a character size of 20 and h at top 100, the first listed block must start at 121
        // to 200.
        if (first.m_rc.top - h.m_rc.top > 5 * dom) continue;
        for (size_t k = 1; k < listed.size(); ++k) {
            CBlock& v = m_arrBlocks[listed[k]];
            if (v.m_rc.top - first.m_rc.top <= dom) continue;
            // The first block starting more than one character size below it sets the new bottom;
            // both are then marked, which keeps them out of later rounds.
            h.m_rc.bottom = v.m_rc.bottom;
            first.m_nClass = BLOCK_TABLE_RULE;
            v.m_nClass = BLOCK_TABLE_RULE;
            any = true;
            break;
        }
    }
    // Removal waits until the loops end, because it would shift the indexes they use.
    if (any) RemoveBlocks(BLOCK_TABLE_RULE);
}

}  // namespace libIPLayout
