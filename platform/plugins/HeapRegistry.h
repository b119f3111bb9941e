#pragma once
// The engines of a stand-in plug-in: a map that exists on the heap only
// while it holds entries. The library may end engines from its own static
// destructors, after a static map of ours would already be gone, and a
// plug-in closed with no engines left holds no memory. The registry itself
// has a trivial destructor, so it is never torn down at exit.
#include <map>
#include <utility>

namespace pxplugin {

template <typename Key, typename Value>
class HeapRegistry {
public:
    Value* Find(const Key& key) {
        if (!m_map) return nullptr;
        auto it = m_map->find(key);
        return it == m_map->end() ? nullptr : &it->second;
    }
    Value& Add(const Key& key, Value value) {
        if (!m_map) m_map = new std::map<Key, Value>();
        return (*m_map)[key] = std::move(value);
    }
    void Remove(const Key& key) {
        if (!m_map) return;
        m_map->erase(key);
        if (m_map->empty()) {
            delete m_map;
            m_map = nullptr;
        }
    }

private:
    std::map<Key, Value>* m_map = nullptr;
};

}  // namespace pxplugin
