#pragma once
// Hash map keyed by pointers or integers, with nodes from the shared node pool. A map
// whose values are NiPointers holds a reference to each stored object.

#include "engine/core/containers/NiTMapBase.h"
#include "engine/core/containers/NiTNodePool.h"

#include <cstdint>
#include <new>
#include <type_traits>

template <class K, class V>
class NiTPointerMap : public NiTMapBase<K, V> {
public:
    using Node = typename NiTMapBase<K, V>::Node;

    static_assert(sizeof(Node) <= NiTNodePool::NODE_SIZE &&
                      alignof(Node) <= NiTNodePool::NODE_ALIGNMENT,
                  "map keys and values must fit a pool node");

    explicit NiTPointerMap(std::uint32_t uiBucketCount = NiTMapBase<K, V>::DEFAULT_BUCKET_COUNT)
        : NiTMapBase<K, V>(uiBucketCount) {}
    ~NiTPointerMap() override { this->RemoveAll(); }

protected:
    // The key taken as an unsigned number, modulo the bucket count.
    std::uint32_t HashKey(const K& key) const override {
        if constexpr (std::is_pointer_v<K>) {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key) %
                                              this->GetBucketCount());
        } else {
            return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<K>>(key) %
                                              this->GetBucketCount());
        }
    }
    bool KeysMatch(const K& key1, const K& key2) const override { return key1 == key2; }

    Node* TakeNode() override { return new (NiTNodePool::Shared().TakeNode()) Node(); }
    void ReturnNode(Node* pNode) override {
        pNode->~Node();
        NiTNodePool::Shared().ReturnNode(pNode);
    }
};
