/*
 * Packs zero-terminated texts end to end in one buffer and names each by its byte offset.
 * AddString first searches for an equal text and returns its offset; otherwise it grows the buffer
 * and appends. m_uiEndOfBuffer counts the used bytes and must not exceed m_uiAllocatedSize, the
 * size of the whole buffer. Growth moves the buffer, so offsets stay good while pointers from
 * GetText do not.
 */
#include "engine/animation/sequences/NiStringPalette.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdint>
#include <cstring>
#include <functional>

NI_IMPLEMENT_TYPE(NiStringPalette, NiObject);
NI_IMPLEMENT_CREATE_AND_CLONE(NiStringPalette);

NiStringPalette::NiStringPalette(std::uint32_t uiCapacity) {
    if (uiCapacity > 0) Reallocate(uiCapacity);
}

NiStringPalette::~NiStringPalette() = default;

void NiStringPalette::Reallocate(std::uint32_t uiCapacity) {
    // The trailing () zeroes the buffer. EqualsObject and FillClone read all allocated bytes, so
    // the unused tail needs defined contents.
    std::unique_ptr<char[]> pcBuffer(new char[uiCapacity]());
    // Carries over the used bytes only, so the new capacity must be at least that large.
    if (m_uiEndOfBuffer > 0) std::memcpy(pcBuffer.get(), m_pcBuffer.get(), m_uiEndOfBuffer);
    m_pcBuffer = std::move(pcBuffer);
    m_uiAllocatedSize = uiCapacity;
}

bool NiStringPalette::GrowBuffer() {
    // Doubling a larger size would overflow 32 bits; 2147483647 is the last one that fits.
    if (m_uiAllocatedSize > UINT32_MAX / 2) return false;
    if (m_uiAllocatedSize > 0) Reallocate(m_uiAllocatedSize * 2);
    return true;
}

std::uint32_t NiStringPalette::AddString(const char* pcText) {
    if (!pcText) return NO_TEXT;
    std::uint32_t uiOffset = 0;
    if (FindString(pcText, uiOffset)) return uiOffset;

    // Summed in 64 bits so that it cannot wrap before the range check.
    const std::uint64_t ulNeeded = std::uint64_t{m_uiEndOfBuffer} + std::strlen(pcText) + 1;
    // The offset of the last text must stay below NO_TEXT.
    if (ulNeeded > UINT32_MAX) return NO_TEXT;
    // A text read from this palette (the tail of a held one) moves with the buffer when it
    // grows, so it is found again by its offset.
    const char* pcBase = m_pcBuffer.get();
    // std::less orders unrelated pointers too, which a plain < does not promise. FindString
    // matches whole texts only, so with "Bip01 Head" held at 0, its tail "Head" at 6 is not found
    // and is appended at 11.
    const bool bInside =
        pcBase && std::less_equal<>()(pcBase, pcText) && std::less<>()(pcText, pcBase + m_uiAllocatedSize);
    const std::size_t uiTextOffset = bInside ? static_cast<std::size_t>(pcText - pcBase) : 0;
    if (m_uiAllocatedSize == 0) {
        // Doubling nothing gives nothing: an empty palette starts with room for the text.
        Reallocate(static_cast<std::uint32_t>(ulNeeded));
    }
    // With 16 bytes allocated and 19 needed, one doubling gives 32.
    while (m_uiAllocatedSize < ulNeeded) {
        if (!GrowBuffer()) {
            // The need was checked against UINT32_MAX, so the largest buffer holds it when
            // doubling is no longer possible.
            Reallocate(UINT32_MAX);
            break;
        }
    }
    if (bInside) pcText = m_pcBuffer.get() + uiTextOffset;
    uiOffset = m_uiEndOfBuffer;
    // The length includes the terminator, which keeps the used bytes ending in zero.
    std::memmove(m_pcBuffer.get() + uiOffset, pcText, static_cast<std::size_t>(ulNeeded - uiOffset));
    m_uiEndOfBuffer = static_cast<std::uint32_t>(ulNeeded);
    return uiOffset;
}

bool NiStringPalette::FindString(const char* pcText, std::uint32_t& ruiOffset) const {
    // Zero is also the offset of the first text, so only the return value tells whether something
    // was found.
    ruiOffset = 0;
    if (!pcText) return false;
    const std::size_t uiLength = std::strlen(pcText);
    std::uint32_t uiWalk = 0;
    while (uiWalk < m_uiEndOfBuffer) {
        const char* pcHeld = m_pcBuffer.get() + uiWalk;
        const std::size_t uiHeld = strnlen(pcHeld, m_uiEndOfBuffer - uiWalk);
        if (uiHeld == uiLength && std::memcmp(pcHeld, pcText, uiLength) == 0) {
            ruiOffset = uiWalk;
            return true;
        }
        // Steps over the text and its terminator: "ab" at 0 puts the next text at 3.
        uiWalk += static_cast<std::uint32_t>(uiHeld) + 1;
    }
    return false;
}

const char* NiStringPalette::GetText(std::uint32_t uiOffset) const {
    // The used bytes end with a zero, so every text below the used size ends inside them.
    if (uiOffset >= m_uiEndOfBuffer) return nullptr;
    // An offset inside a text is accepted and gives its tail.
    return m_pcBuffer.get() + uiOffset;
}

void NiStringPalette::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, 1)) return;
    m_pcBuffer.reset();
    m_uiAllocatedSize = 0;
    // Must be zero before Reallocate, which would otherwise copy used bytes from the buffer just
    // released. It also leaves the palette empty if a later read fails.
    m_uiEndOfBuffer = 0;
    if (uiCount > 0) {
        Reallocate(uiCount);
        if (!kStream.ReadArray(m_pcBuffer.get(), uiCount)) return;
    }
    std::uint32_t uiUsed = 0;
    if (!kStream.ReadValue(uiUsed)) return;
    // Lookups walk the used bytes as texts, so they must lie inside the buffer and end
    // with a terminator.
    if (uiUsed > uiCount || (uiUsed > 0 && m_pcBuffer[uiUsed - 1] != '\0')) {
        // The used size is still zero here, so lookups find nothing in the rejected buffer.
        kStream.ReportDamage("NIF file has a string palette whose used size does not end a text inside it.");
        return;
    }
    m_uiEndOfBuffer = uiUsed;
}

void NiStringPalette::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    // Written both as buffer size and, below, as used size, so the spare room is not saved: 19
    // used bytes of 32 load again as a buffer of 19.
    kStream.WriteValue(m_uiEndOfBuffer);
    if (m_uiEndOfBuffer > 0) kStream.WriteArray(m_pcBuffer.get(), m_uiEndOfBuffer);
    kStream.WriteValue(m_uiEndOfBuffer);
}

bool NiStringPalette::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkPalette = static_cast<const NiStringPalette*>(pkOther);
    // Capacity counts as well, so palettes with the same texts but different spare room are
    // unequal.
    if (m_uiAllocatedSize != pkPalette->m_uiAllocatedSize || m_uiEndOfBuffer != pkPalette->m_uiEndOfBuffer) {
        return false;
    }
    return m_uiAllocatedSize == 0 || std::memcmp(m_pcBuffer.get(), pkPalette->m_pcBuffer.get(), m_uiAllocatedSize) == 0;
}

void NiStringPalette::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(GetTypeObject()->GetName()));
    kLines.Add(NiDescribeUInt("m_uiAllocatedSize", m_uiAllocatedSize));
    kLines.Add(NiDescribeUInt("m_uiEndOfBuffer", m_uiEndOfBuffer));
}

void NiStringPalette::FillClone(NiStringPalette* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    // Keeps Reallocate from copying out of a buffer the clone may not have; the real value is set
    // once the bytes are in place.
    pkClone->m_uiEndOfBuffer = 0;
    if (m_uiAllocatedSize > 0) {
        pkClone->Reallocate(m_uiAllocatedSize);
        std::memcpy(pkClone->m_pcBuffer.get(), m_pcBuffer.get(), m_uiAllocatedSize);
    }
    pkClone->m_uiEndOfBuffer = m_uiEndOfBuffer;
}
