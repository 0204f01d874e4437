#pragma once
// The engine's chained hash map. Derived maps choose the hash, the key comparison, how
// keys are stored and released, and where nodes come from. A new key goes to the head of
// its bucket's chain, so iteration runs in bucket order and, within a bucket, newest first.

#include <cstdint>
#include <new>

template <class K, class V>
class NiTMapBase {
public:
    struct Node {
        Node* m_pNext = nullptr;
        K m_key{};
        V m_val{};
    };
    // An iteration position: a node, or null past the end.
    using Position = Node*;

    static constexpr std::uint32_t DEFAULT_BUCKET_COUNT = 37;

    // A bucket count of 0 would leave no bucket to hash into; it is taken as 1.
    explicit NiTMapBase(std::uint32_t uiBucketCount = DEFAULT_BUCKET_COUNT)
        : m_uiBucketCount(uiBucketCount ? uiBucketCount : 1),
          m_ppBuckets(new Node*[m_uiBucketCount]()) {}
    // Derived maps empty themselves in their own destructors, where their way of
    // releasing entries and nodes still applies.
    virtual ~NiTMapBase() { delete[] m_ppBuckets; }

    NiTMapBase(const NiTMapBase&) = delete;
    NiTMapBase& operator=(const NiTMapBase&) = delete;

    std::uint32_t GetCount() const { return m_uiCount; }
    bool IsEmpty() const { return m_uiCount == 0; }
    std::uint32_t GetBucketCount() const { return m_uiBucketCount; }

    bool GetAt(const K& key, V& rValue) const {
        for (Node* pNode = m_ppBuckets[HashKey(key)]; pNode; pNode = pNode->m_pNext) {
            if (KeysMatch(pNode->m_key, key)) {
                rValue = pNode->m_val;
                return true;
            }
        }
        return false;
    }

    void SetAt(const K& key, const V& value) {
        const std::uint32_t uiBucket = HashKey(key);
        for (Node* pNode = m_ppBuckets[uiBucket]; pNode; pNode = pNode->m_pNext) {
            if (KeysMatch(pNode->m_key, key)) {
                pNode->m_val = value;
                return;
            }
        }
        Node* pNode = TakeNode();
        StoreEntry(pNode, key, value);
        pNode->m_pNext = m_ppBuckets[uiBucket];
        m_ppBuckets[uiBucket] = pNode;
        ++m_uiCount;
    }

    // False when the key is absent.
    bool RemoveAt(const K& key) {
        Node** ppLink = &m_ppBuckets[HashKey(key)];
        for (Node* pNode = *ppLink; pNode; ppLink = &pNode->m_pNext, pNode = *ppLink) {
            if (KeysMatch(pNode->m_key, key)) {
                *ppLink = pNode->m_pNext;
                ReleaseEntry(pNode);
                ReturnNode(pNode);
                --m_uiCount;
                return true;
            }
        }
        return false;
    }

    void RemoveAll() {
        for (std::uint32_t i = 0; i < m_uiBucketCount; ++i) {
            Node* pNode = m_ppBuckets[i];
            m_ppBuckets[i] = nullptr;
            while (pNode) {
                Node* pNext = pNode->m_pNext;
                ReleaseEntry(pNode);
                ReturnNode(pNode);
                pNode = pNext;
            }
        }
        m_uiCount = 0;
    }

    Position FirstPosition() const { return FirstNodeFrom(0); }

    // Yields the entry at the position and moves it on (to null after the last entry).
    void NextEntry(Position& rPos, K& rKey, V& rValue) const {
        rKey = rPos->m_key;
        rValue = rPos->m_val;
        rPos = rPos->m_pNext ? rPos->m_pNext : FirstNodeFrom(HashKey(rPos->m_key) + 1);
    }

protected:
    // Bucket index of a key, below the bucket count.
    virtual std::uint32_t HashKey(const K& key) const = 0;
    virtual bool KeysMatch(const K& key1, const K& key2) const = 0;
    virtual void StoreEntry(Node* pNode, const K& key, const V& value) {
        pNode->m_key = key;
        pNode->m_val = value;
    }
    // Clears the node's key and value (dropping a counted value's reference).
    virtual void ReleaseEntry(Node* pNode) {
        pNode->m_key = K();
        pNode->m_val = V();
    }
    virtual Node* TakeNode() = 0;
    virtual void ReturnNode(Node* pNode) = 0;

private:
    Node* FirstNodeFrom(std::uint32_t uiBucket) const {
        for (; uiBucket < m_uiBucketCount; ++uiBucket) {
            if (m_ppBuckets[uiBucket]) return m_ppBuckets[uiBucket];
        }
        return nullptr;
    }

    std::uint32_t m_uiBucketCount;
    Node** m_ppBuckets;
    std::uint32_t m_uiCount = 0;
};
