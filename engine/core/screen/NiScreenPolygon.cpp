#include "engine/core/screen/NiScreenPolygon.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/properties/NiActiveProperties.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <memory>

NI_IMPLEMENT_TYPE(NiScreenPolygon, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiScreenPolygon);

namespace {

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
    : m_spPropertyState(new NiActiveProperties()),
      m_usVertices(usVertices),
      m_pkVertex(pkVertex ? NiCopyArray(pkVertex, usVertices) : (usVertices ? new NiVec3[usVertices] : nullptr)),
      m_pkTexture(NiCopyArray(pkTexture, usVertices)),
      m_pkColor(NiCopyArray(pkColor, usVertices)) {}

NiScreenPolygon::~NiScreenPolygon() {
    FreeArrays();
}

void NiScreenPolygon::FreeArrays() {
    delete[] m_pkVertex;
    delete[] m_pkTexture;
    delete[] m_pkColor;
    m_pkVertex = nullptr;
    m_pkTexture = nullptr;
    m_pkColor = nullptr;
    m_usVertices = 0;
}

// --- NiObject ----------------------------------------------------------------------------

NiObject* NiScreenPolygon::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiScreenPolygon(m_usVertices, m_pkVertex, m_pkTexture, m_pkColor);
    pkClone->m_spPropertyState = new NiActiveProperties(*m_spPropertyState);
    FillClone(pkClone, kContext);
    return pkClone;
}

void NiScreenPolygon::ReadFromStream(NiObjectStream& kStream) {
    FreeArrays();
    NiObject::ReadFromStream(kStream);
    ReadArrays(kStream);
    // After damage this reads nothing and queues no links.
    kStream.ReadLinkIdArray();
}

bool NiScreenPolygon::ReadArrays(NiObjectStream& kStream) {
    std::uint16_t usVertices = 0;
    if (!kStream.ReadValue(usVertices)) return false;
    const std::uint32_t uiVertices = usVertices;

    std::unique_ptr<NiVec3[]> pkVertex;
    if (uiVertices) {
        if (!kStream.CheckCount(uiVertices, sizeof(NiVec3))) return false;
        pkVertex = std::make_unique<NiVec3[]>(uiVertices);
        if (!kStream.ReadArray(&pkVertex[0].x, 3 * uiVertices)) return false;
    }

    std::unique_ptr<NiVec2[]> pkTexture;
    if (ReadPresence(kStream) && uiVertices) {
        if (!kStream.CheckCount(uiVertices, sizeof(NiVec2))) return false;
        pkTexture = std::make_unique<NiVec2[]>(uiVertices);
        if (!kStream.ReadArray(&pkTexture[0].x, 2 * uiVertices)) return false;
    }

    std::unique_ptr<NiRgba[]> pkColor;
    if (ReadPresence(kStream) && uiVertices) {
        if (!kStream.CheckCount(uiVertices, sizeof(NiRgba))) return false;
        pkColor = std::make_unique<NiRgba[]>(uiVertices);
        if (!kStream.ReadArray(&pkColor[0].r, 4 * uiVertices)) return false;
    }
    if (kStream.IsDamaged()) return false;

    m_usVertices = usVertices;
    m_pkVertex = pkVertex.release();
    m_pkTexture = pkTexture.release();
    m_pkColor = pkColor.release();
    return true;
}

void NiScreenPolygon::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // Anything linked that is not a property has no slot to go to.
        if (auto* pkProperty = NiDynamicCast<NiProperty>(kStream.NextLinkedObject())) {
            m_spPropertyState->SetProperty(pkProperty);
        }
    }
}

bool NiScreenPolygon::RegisterForSave(NiObjectStream& kStream) {
    if (!NiObject::RegisterForSave(kStream)) return false;
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        if (NiProperty* pkProperty = m_spPropertyState->GetProperty(uiType)) pkProperty->RegisterForSave(kStream);
    }
    return true;
}

void NiScreenPolygon::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    const std::uint32_t uiVertices = m_usVertices;
    kStream.WriteValue(m_usVertices);
    if (m_pkVertex) {
        kStream.WriteArray(&m_pkVertex[0].x, 3 * uiVertices);
    } else {
        // The vertices carry no presence flag: a polygon without them is read as zeros.
        for (std::uint32_t i = 0; i < 3 * uiVertices; ++i) kStream.WriteValue(0.0f);
    }
    kStream.WriteBool(m_pkTexture != nullptr);
    if (m_pkTexture) kStream.WriteArray(&m_pkTexture[0].x, 2 * uiVertices);
    kStream.WriteBool(m_pkColor != nullptr);
    if (m_pkColor) kStream.WriteArray(&m_pkColor[0].r, 4 * uiVertices);

    kStream.WriteValue(static_cast<std::uint32_t>(NiProperty::MAX_TYPES));
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        kStream.WriteLink(m_spPropertyState->GetProperty(uiType));
    }
}

bool NiScreenPolygon::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkPolygon = static_cast<const NiScreenPolygon*>(pkOther);
    const std::uint32_t uiVertices = m_usVertices;
    if (m_usVertices != pkPolygon->m_usVertices) return false;
    if (!NiSameArray(m_pkVertex, pkPolygon->m_pkVertex, uiVertices) ||
        !NiSameArray(m_pkTexture, pkPolygon->m_pkTexture, uiVertices) ||
        !NiSameArray(m_pkColor, pkPolygon->m_pkColor, uiVertices)) {
        return false;
    }
    for (std::uint32_t uiType = 0; uiType < NiProperty::MAX_TYPES; ++uiType) {
        const NiProperty* pkMine = m_spPropertyState->GetProperty(uiType);
        const NiProperty* pkTheirs = pkPolygon->m_spPropertyState->GetProperty(uiType);
        if (pkMine == pkTheirs) continue;
        if (!pkMine || !pkMine->EqualsObject(pkTheirs)) return false;
    }
    return true;
}

void NiScreenPolygon::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeUShort("m_usVertices", m_usVertices));
    kLines.Add(NiDescribePointer("m_pkVertex", m_pkVertex));
    kLines.Add(NiDescribePointer("m_pkTexture", m_pkTexture));
    kLines.Add(NiDescribePointer("m_pkColor", m_pkColor));
}
