#pragma once
// Hash map keyed by text, compared byte for byte (case matters). With copy-keys set the
// map keeps its own copy of every key text; without it the caller's text must outlive
// its entry.

#include "engine/core/containers/NiTPointerMap.h"

#include <cstdint>
#include <cstring>

template <class V>
class NiTStringPointerMap : public NiTPointerMap<const char*, V> {
public:
    using Node = typename NiTPointerMap<const char*, V>::Node;

    explicit NiTStringPointerMap(
        std::uint32_t uiBucketCount = NiTMapBase<const char*, V>::DEFAULT_BUCKET_COUNT,
        bool bCopyKeys = true)
        : NiTPointerMap<const char*, V>(uiBucketCount), m_bCopyKeys(bCopyKeys) {}
    // Copied keys are freed here, before the base gives the nodes back.
    ~NiTStringPointerMap() override { this->RemoveAll(); }

    bool GetCopyKeys() const { return m_bCopyKeys; }

    // h = h * 33 + c over the bytes, each taken as a signed byte; a null text hashes as
    // the empty one.
    static std::uint32_t HashText(const char* pcKey) {
        std::uint32_t uiHash = 0;
        if (pcKey) {
            for (const char* pc = pcKey; *pc; ++pc) {
                uiHash = uiHash * 33 + static_cast<std::uint32_t>(static_cast<signed char>(*pc));
            }
        }
        return uiHash;
    }

protected:
    std::uint32_t HashKey(const char* const& pcKey) const override {
        return HashText(pcKey) % this->GetBucketCount();
    }
    bool KeysMatch(const char* const& pcKey1, const char* const& pcKey2) const override {
        if (!pcKey1 || !pcKey2) return pcKey1 == pcKey2;
        return std::strcmp(pcKey1, pcKey2) == 0;
    }
    void StoreEntry(Node* pNode, const char* const& pcKey, const V& value) override {
        if (m_bCopyKeys && pcKey) {
            const std::size_t uiLength = std::strlen(pcKey);
            char* pcCopy = new char[uiLength + 1];
            std::memcpy(pcCopy, pcKey, uiLength + 1);
            pNode->m_key = pcCopy;
        } else {
            pNode->m_key = pcKey;
        }
        pNode->m_val = value;
    }
    void ReleaseEntry(Node* pNode) override {
        if (m_bCopyKeys) delete[] pNode->m_key;
        pNode->m_key = nullptr;
        pNode->m_val = V();
    }

private:
    bool m_bCopyKeys;
};
