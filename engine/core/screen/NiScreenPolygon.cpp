/*
 * Holds one screen polygon as three arrays plus a property state, and takes it through cloning,
 * streaming and comparison. Loading has two steps: ReadFromStream reads the arrays and the link
 * ids, and ResolveLinks later puts each linked property into its slot. Saving mirrors this, with
 * RegisterForSave reaching the properties and WriteToStream writing one link per slot. The vertex
 * array gives the vertex count for the whole polygon, so the other arrays are loaded and saved
 * with that count.
 */
#include "engine/core/screen/NiScreenPolygon.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/stream/NiObjectStream.h"

#include <utility>

NI_IMPLEMENT_TYPE(NiScreenPolygon, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenPolygon);

namespace {

// Both locals start as absent, so a failed read returns false just like a stored 0. ReadArrays
// therefore tests the stream for damage once the presence words are behind it.
bool ReadPresence(NiObjectStream& kStream) {
    if (kStream.GetFileVersion() < NiScreenPolygon::BOOL_PRESENCE_VERSION) {
        std::uint32_t uiPresent = 0;
        kStream.ReadValue(uiPresent);
        return uiPresent != 0;
    }
    bool bPresent = false;
    kStream.ReadBool(bPresent);
    return bPresent;
}

}  // namespace

NiScreenPolygon::NiScreenPolygon() : m_spPropertyState(new NiActiveProperties()) {}

NiScreenPolygon::NiScreenPolygon(std::uint16_t usVertices, const NiVec3* pkVertex, const NiVec2* pkTexture,
                                 const NiRgba* pkColor)
    : m_spPropertyState(new NiActiveProperties()), m_kTexture(pkTexture, usVertices), m_kColor(pkColor, usVertices) {
    // Without source vertices the array still gets its full length, because GetVertexCount is
    // taken from it: a count of 4 with null vertices gives 4 vertices, not an empty polygon.
    if (pkVertex) {
        m_kVertex.Assign(pkVertex, usVertices);
    } else {
        m_kVertex.Allocate(usVertices);
    }
}

// --- NiObject ----------------------------------------------------------------------------

NiObject* NiScreenPolygon::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiScreenPolygon();
    pkClone->m_kVertex = m_kVertex;
    pkClone->m_kTexture = m_kTexture;
    pkClone->m_kColor = m_kColor;
    // Replaces the state made by the constructor with a copy of its own, so filling a slot of the
    // clone does not change the slots of this polygon.
    pkClone->m_spPropertyState = new NiActiveProperties(*m_spPropertyState);
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiScreenPolygon::ReadFromStream(NiObjectStream& kStream) {
    // Cleared before anything is read, so a load that fails leaves an empty polygon and not the
    // old arrays.
    m_kVertex.RemoveAll();
    m_kTexture.RemoveAll();
    m_kColor.RemoveAll();
    NiObject::ReadFromStream(kStream);
    ReadArrays(kStream);
    // After damage this reads nothing and queues no links.
    kStream.ReadLinkIdArray();
}

bool NiScreenPolygon::ReadArrays(NiObjectStream& kStream) {
    std::uint16_t usVertices = 0;
    if (!kStream.ReadValue(usVertices)) return false;
    const std::uint32_t uiVertices = usVertices;

    // Vertices have no presence word, unlike the two arrays after them. All three load into locals
    // and move to the members together, so the members never hold arrays of different loads.
    NiTStreamArray<NiVec3> kVertex;
    if (!kVertex.LoadValues(kStream, uiVertices)) return false;
    NiTStreamArray<NiVec2> kTexture;
    if (ReadPresence(kStream) && !kTexture.LoadValues(kStream, uiVertices)) return false;
    NiTStreamArray<NiRgba> kColor;
    if (ReadPresence(kStream) && !kColor.LoadValues(kStream, uiVertices)) return false;
    if (kStream.IsDamaged()) return false;

    m_kVertex = std::move(kVertex);
    m_kTexture = std::move(kTexture);
    m_kColor = std::move(kColor);
    return true;
}

void NiScreenPolygon::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    // Takes up the id array that ReadFromStream queued. The base class goes first, as its links
    // were read first. A slot that no linked property belongs to keeps what it holds.
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // Anything linked that is not a property has no slot to go to.
        if (auto* pkProperty = NiDynamicCast<NiProperty>(kStream.NextLinkedObject())) {
            m_spPropertyState->SetProperty(pkProperty);
        }
    }
}

bool NiScreenPolygon::RegisterForSave(NiObjectStream& kStream) {
    // When the base class declines, the properties are not visited again from here.
    if (!NiObject::RegisterForSave(kStream)) return false;
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        if (NiProperty* pkProperty = m_spPropertyState->GetProperty(uiType)) pkProperty->RegisterForSave(kStream);
    }
    return true;
}

void NiScreenPolygon::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    const std::uint16_t usVertices = GetVertexCount();
    kStream.WriteValue(usVertices);
    m_kVertex.SaveValues(kStream);
    kStream.WriteBool(!m_kTexture.IsEmpty());
    if (!m_kTexture.IsEmpty()) m_kTexture.SaveValues(kStream, usVertices);
    kStream.WriteBool(!m_kColor.IsEmpty());
    if (!m_kColor.IsEmpty()) m_kColor.SaveValues(kStream, usVertices);

    // The count is fixed and empty slots are written as null links, so the number of links does
    // not depend on which properties are set.
    kStream.WriteValue(static_cast<std::uint32_t>(NiProperty::MAX_TYPES));
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        kStream.WriteLink(m_spPropertyState->GetProperty(uiType));
    }
}

bool NiScreenPolygon::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkPolygon = static_cast<const NiScreenPolygon*>(pkOther);
    if (m_kVertex != pkPolygon->m_kVertex || m_kTexture != pkPolygon->m_kTexture || m_kColor != pkPolygon->m_kColor) {
        return false;
    }
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        const NiProperty* pkMine = m_spPropertyState->GetProperty(uiType);
        const NiProperty* pkTheirs = pkPolygon->m_spPropertyState->GetProperty(uiType);
        // Covers a shared property as well as two empty slots, and saves comparing a property with
        // itself. After it, an empty slot here means the other one is filled, so the polygons
        // differ.
        if (pkMine == pkTheirs) continue;
        if (!pkMine || !pkMine->EqualsObject(pkTheirs)) return false;
    }
    return true;
}

void NiScreenPolygon::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usVertices", GetVertexCount()));
    kLines.Add(NiDescribePointer("m_pkVertex", m_kVertex.GetData()));
    kLines.Add(NiDescribePointer("m_pkTexture", m_kTexture.GetData()));
    kLines.Add(NiDescribePointer("m_pkColor", m_kColor.GetData()));
}
