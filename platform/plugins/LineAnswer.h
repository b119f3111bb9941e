/*
 * Collects one recognised line as five parallel arrays and lends them to a record. Clear starts a
 * line, Add appends one code with its box, and Publish points the record at the arrays. An Add
 * after Publish may move them, so Publish comes last.
 */
#pragma once
// The answer a libvorrecog.so engine keeps for its record: the arrays stay
// valid until the engine's next line or its release.
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "kernel/PluginTypes.h"

namespace pxplugin {

class LineAnswer {
public:
    void Clear() {
        m_codes.clear();
        m_lefts.clear();
        m_tops.clear();
        m_rights.clear();
        m_bottoms.clear();
    }
    // Coordinates are held to 0..65535.
    void Add(int code, int left, int top, int right, int bottom) {
        m_codes.push_back(Clamp(code));
        m_lefts.push_back(Clamp(left));
        m_tops.push_back(Clamp(top));
        m_rights.push_back(Clamp(right));
        m_bottoms.push_back(Clamp(bottom));
    }
    bool Empty() const { return m_codes.empty(); }
    int LastRight() const { return m_rights.empty() ? 0 : m_rights.back(); }
    void Publish(RecogINFO* info) {
        const bool any = !m_codes.empty();
        info->pCodes = any ? m_codes.data() : nullptr;
        info->pLefts = any ? m_lefts.data() : nullptr;
        info->pTops = any ? m_tops.data() : nullptr;
        info->pRights = any ? m_rights.data() : nullptr;
        info->pBottoms = any ? m_bottoms.data() : nullptr;
        // The count is capped to fit 16 bits: 70000 entries are published as 65535.
        info->nCount = static_cast<uint16_t>(std::min<size_t>(m_codes.size(), 65535));
    }

private:
    // A bare cast would wrap 70000 to 4464; this gives 65535, and -3 gives 0.
    static uint16_t Clamp(int v) { return static_cast<uint16_t>(std::min(std::max(v, 0), 65535)); }
    std::vector<uint16_t> m_codes, m_lefts, m_tops, m_rights, m_bottoms;
};

}  // namespace pxplugin
