#pragma once
// Growable array of plain records (copied bitwise) in a malloc'd block.
// Callers read m_nCount and m_pData directly.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

template <typename T>
class CSimpleArrayLocal {
public:
    explicit CSimpleArrayLocal(int growBy = 1, int initSize = 1)
        : m_nCount(0), m_nCapacity(0), m_nGrowBy(growBy), m_nInitSize(initSize), m_pData(nullptr) {}
    ~CSimpleArrayLocal() { RemoveAll(); }
    CSimpleArrayLocal(const CSimpleArrayLocal&) = delete;
    CSimpleArrayLocal& operator=(const CSimpleArrayLocal&) = delete;

    // Index of the new record, or -1 when no memory could be had.
    int Add(const T& item) {
        if (m_nCount == m_nCapacity && !Grow()) return -1;
        memcpy(&m_pData[m_nCount], &item, sizeof(T));
        return m_nCount++;
    }

    // Frees the block; count and capacity become 0.
    void RemoveAll() {
        free(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    int GetSize() const { return m_nCount; }
    T& operator[](int i) { return m_pData[i]; }
    const T& operator[](int i) const { return m_pData[i]; }

    int32_t m_nCount;
    int32_t m_nCapacity;
    int32_t m_nGrowBy;
    int32_t m_nInitSize;
    T* m_pData;

private:
    // Growing by the step alone is quadratic on pages with many records, so
    // the capacity at least doubles; nothing observes the capacity.
    bool Grow() {
        int64_t capacity;
        if (!m_pData) {
            capacity = m_nInitSize > 0 ? m_nInitSize : 1;
            if (capacity < m_nCount + 1) capacity = m_nCount + 1;
        } else {
            const int64_t step = m_nGrowBy > 0 ? m_nGrowBy : 1;
            capacity = static_cast<int64_t>(m_nCapacity) + (step > m_nCapacity ? step : m_nCapacity);
        }
        const int64_t limit = INT32_MAX / static_cast<int64_t>(sizeof(T));
        if (capacity > limit) capacity = limit;
        if (capacity <= m_nCount) return false;
        void* block = realloc(m_pData, static_cast<size_t>(capacity) * sizeof(T));
        if (!block) return false;
        m_pData = static_cast<T*>(block);
        m_nCapacity = static_cast<int32_t>(capacity);
        return true;
    }
};
