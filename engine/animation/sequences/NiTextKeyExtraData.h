#pragma once
// The text keys of an animation: named moments (start, end, sounds, "morph:" poses) in
// time order. Sequences share one object; the keys do not change after loading.
//
// File form, after the extra data's fields: u32 key count, then per key its time (f32) and
// its text (u32 length and the bytes; 0 for none, and a text of length 0, or one that
// ends at its first byte, reads as none).

#include "engine/core/extradata/NiExtraData.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiTextKey {
public:
    NiTextKey() = default;
    NiTextKey(float fTime, const char* pcText);
    NiTextKey(const NiTextKey& kOther) : NiTextKey(kOther.m_fTime, kOther.GetText()) {}
    NiTextKey& operator=(const NiTextKey& kOther);
    NiTextKey(NiTextKey&&) noexcept = default;
    NiTextKey& operator=(NiTextKey&&) noexcept = default;

    float GetTime() const { return m_fTime; }
    // Null when the key has no text.
    const char* GetText() const { return m_pcText.get(); }

private:
    friend class NiTextKeyExtraData;
    float m_fTime = 0.0f;
    std::unique_ptr<char[]> m_pcText;
};

class NiTextKeyExtraData : public NiExtraData {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    NiTextKeyExtraData() = default;
    explicit NiTextKeyExtraData(std::vector<NiTextKey> kKeys) : m_kKeys(std::move(kKeys)) {}
    ~NiTextKeyExtraData() override;

    std::uint32_t GetNumKeys() const { return static_cast<std::uint32_t>(m_kKeys.size()); }
    const NiTextKey* GetKeys() const { return m_kKeys.data(); }
    // Null for an index not below the count.
    const NiTextKey* GetKeyAt(std::uint32_t uiIndex) const {
        return uiIndex < m_kKeys.size() ? &m_kKeys[uiIndex] : nullptr;
    }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Times equal and texts equal byte for byte (letter case counts).
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiTextKeyExtraData* pkClone, NiCloneContext& kContext);

private:
    std::vector<NiTextKey> m_kKeys;
};
