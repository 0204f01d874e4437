#pragma once
// The texts that controller sequences name their targets by, kept once each in one
// buffer: a sequence slot stores byte offsets instead of texts. Texts are only added, so
// an offset stays valid for the palette's life. Shared by the tags of a sequence and by
// the copies of a cloned sequence.
//
// File form: u32 byte count N, N bytes of zero-terminated texts back to back, u32 used
// size. A palette is written without its spare capacity (N is the used size).

#include "engine/core/object/NiObject.h"

#include <cstdint>
#include <memory>

class NiStringPalette : public NiObject {
public:
    NI_DECLARE_TYPE

    // The offset that stands for no text; readers resolve it to null.
    static constexpr std::uint32_t NO_TEXT = 0xFFFFFFFF;

    // A zero-filled buffer of the capacity, nothing used; the stream's creator makes one
    // without buffer.
    explicit NiStringPalette(std::uint32_t uiCapacity = 0);
    ~NiStringPalette() override;

    static NiObject* CreateObject();
    NiObject* MakeClone(NiCloneContext& kContext) override;

    // The offset of an equal text already held, else of the text appended; the buffer
    // grows until it fits. NO_TEXT for a null text and when the palette would pass 4 GiB.
    std::uint32_t AddString(const char* pcText);
    // Exact, case-sensitive search from offset 0; ruiOffset is 0 when nothing matches.
    bool FindString(const char* pcText, std::uint32_t& ruiOffset) const;
    // Doubles the capacity keeping the contents; false, nothing changed, when doubling
    // would pass the u32 range. A palette without buffer stays without.
    bool GrowBuffer();

    // The text at an offset; null for an offset at or beyond the used size (NO_TEXT too).
    const char* GetText(std::uint32_t uiOffset) const;
    const char* GetBasePointer() const { return m_pcBuffer.get(); }
    std::uint32_t GetAllocatedSize() const { return m_uiAllocatedSize; }
    std::uint32_t GetEndOfBuffer() const { return m_uiEndOfBuffer; }

    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiStringPalette* pkClone, NiCloneContext& kContext);

private:
    // Replaces the buffer by a zeroed one of the capacity holding the used bytes.
    void Reallocate(std::uint32_t uiCapacity);

    std::unique_ptr<char[]> m_pcBuffer;
    std::uint32_t m_uiAllocatedSize = 0;
    std::uint32_t m_uiEndOfBuffer = 0;
};
