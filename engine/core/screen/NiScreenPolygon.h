#pragma once
// One screen polygon of older files: its vertices with optional texture coordinates and
// colours, and the twelve properties it is drawn with.

#include "engine/core/containers/NiTStreamArray.h"
#include "engine/core/math/NiRgba.h"
#include "engine/core/math/NiVec2.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"

#include <cstdint>

class NiActiveProperties;

class NiScreenPolygon : public NiObject {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // Presence words are a u32 before this, a bool from it on.
    static constexpr std::uint32_t BOOL_PRESENCE_VERSION = 0x04010000;  // 4.1.0.0

    // An empty polygon with the default properties.
    NiScreenPolygon();
    // Copies the arrays (texture coordinates and colours may be null; null vertices
    // give a polygon at the origin) and starts from the default properties.
    NiScreenPolygon(std::uint16_t usVertices, const NiVec3* pkVertex, const NiVec2* pkTexture,
                    const NiRgba* pkColor);

    // Never null.
    NiActiveProperties* GetPropertyState() const { return m_spPropertyState; }
    std::uint16_t GetVertexCount() const { return static_cast<std::uint16_t>(m_kVertex.GetCount()); }
    const NiVec3* GetVertices() const { return m_kVertex.GetData(); }
    const NiVec2* GetTextures() const { return m_kTexture.GetData(); }
    const NiRgba* GetColors() const { return m_kColor.GetData(); }

    // --- NiObject -----------------------------------------------------------------------

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    // Each linked property goes into the slot of its type.
    void ResolveLinks(NiObjectStream& kStream) override;
    bool RegisterForSave(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    // Properties compare slot by slot, by value.
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

private:
    bool ReadArrays(NiObjectStream& kStream);

    NiPointer<NiActiveProperties> m_spPropertyState;
    // The vertices set the count: the other two are empty or as long.
    NiTStreamArray<NiVec3> m_kVertex;
    NiTStreamArray<NiVec2> m_kTexture;
    NiTStreamArray<NiRgba> m_kColor;
};
