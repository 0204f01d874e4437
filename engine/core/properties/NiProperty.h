#pragma once
// The base of every piece of render state a scene object carries down to what lies below
// it. The type code of a class is also the index of its slot in NiActiveProperties, and
// the order in which the default instances are made and let go.

#include "engine/core/object/NiObjectNET.h"

#include <atomic>
#include <cstdint>

class NiProperty : public NiObjectNET {
public:
    NI_DECLARE_TYPE

    enum PropertyType : std::uint32_t {
        ALPHA = 0,
        DITHER = 1,
        FOG = 2,
        MATERIAL = 3,
        REND_SPEC = 4,
        SHADE = 5,
        SPECULAR = 6,
        STENCIL = 7,
        TEXTURING = 8,
        VERTEX_COLOR = 9,
        WIREFRAME = 10,
        ZBUFFER = 11,
        MAX_TYPES = 12,
    };

    // Files older than this keep a property flags word in the NiProperty part, which the
    // base reader leaves in the stream for the derived reader.
    static constexpr std::uint32_t FLAGS_MOVED_VERSION = 0x0A000102;  // 10.0.1.2

    NiProperty() = default;
    ~NiProperty() override = default;

    virtual std::uint32_t GetPropertyType() const = 0;
    // Brings every controller of the chain, from the first, to `fTime`.
    virtual void RunControllers(float fTime);

    void ReadFromStream(NiObjectStream& kStream) override;
    void DescribeFields(NiDescription& kLines) const override;

    // Moves whenever a value the renderer reads from a property changes (alpha, dither, fog,
    // material, shade, specular, stencil, texturing with its maps, vertex colour, wireframe,
    // z-buffer), and whenever a property state is made or has a slot set. While it stands
    // still, a property state draws exactly as it did before, so a draw may skip work it
    // did for that state then.
    static std::uint64_t GetChangeStamp() { return ms_uiChangeStamp.load(std::memory_order_relaxed); }
    static void NoteChange() { ms_uiChangeStamp.fetch_add(1, std::memory_order_relaxed); }

protected:
    void FillClone(NiProperty* pkClone, NiCloneContext& kContext);

    // Flags words: a boolean member is one bit ORed in or ANDed out; a multi-bit field is
    // cleared and the value ORed in at its shift, not masked first.
    static bool GetBit(std::uint16_t usFlags, std::uint16_t usMask) { return (usFlags & usMask) != 0; }
    static void SetBit(std::uint16_t& rusFlags, bool bValue, std::uint16_t usMask) {
        NoteChange();
        rusFlags = static_cast<std::uint16_t>(bValue ? (rusFlags | usMask) : (rusFlags & ~usMask));
    }
    static std::uint16_t GetField(std::uint16_t usFlags, std::uint16_t usMask, unsigned int uiShift) {
        return static_cast<std::uint16_t>((usFlags & usMask) >> uiShift);
    }
    static void SetField(std::uint16_t& rusFlags, std::uint16_t usValue, std::uint16_t usMask,
                         unsigned int uiShift) {
        NoteChange();
        rusFlags = static_cast<std::uint16_t>((rusFlags & ~usMask) | (usValue << uiShift));
    }

private:
    static std::atomic<std::uint64_t> ms_uiChangeStamp;
};
