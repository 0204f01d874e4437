/*
 * Holds the per-particle arrays, which it owns, and the count of live particles at their front.
 * Arrays are sized by the vertex count, while m_usActive says how many entries are in use. Reading
 * branches on the file version and fills defaults for radii and sizes the file lacks; writing uses
 * one layout with a presence flag before each optional array. Setters, the loader and the
 * destructor all free with delete[], so arrays handed in must come from new[].
 */
#include "engine/core/geometry/NiParticlesData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <algorithm>
#include <utility>

NI_IMPLEMENT_TYPE(NiParticlesData, NiGeometryData);
NI_IMPLEMENT_CREATE_OBJECT(NiParticlesData);

namespace {

template <class T>
void Replace(T*& rpArray, T* pNew) {
    // Passing the array already held keeps it alive instead of freeing it and storing a dangling
    // pointer.
    if (rpArray != pNew) delete[] rpArray;
    rpArray = pNew;
}

template <class T>
void MoveEntry(T* pArray, std::uint16_t usTo, std::uint16_t usFrom) {
    if (pArray) pArray[usTo] = pArray[usFrom];
}

}  // namespace

NiObject* NiParticlesData::CreateRotatingObject() {
    auto* pkData = new NiParticlesData();
    // Has to be set before ReadFromStream runs, since the flag selects how rotations are read.
    pkData->m_ucRotatingData = 1;
    return pkData;
}

NiParticlesData::NiParticlesData() {
    SetConsistency(VOLATILE);
}

NiParticlesData::NiParticlesData(std::uint16_t usVertices, NiVec3* pkVertex, NiVec3* pkNormal, NiRgba* pkColor,
                                 NiVec2* pkTexture, std::uint16_t usNumTextureSets, std::uint16_t usNormalLayout,
                                 float* pfRadii, float* pfSizes, NiQuat* pkRotations, float* pfRotationAngles,
                                 NiVec3* pkRotationAxes)
    : NiGeometryData(usVertices, pkVertex, pkNormal, pkColor, pkTexture, usNumTextureSets, usNormalLayout),
      m_pfRadii(pfRadii),
      m_usActive(usVertices),
      m_pfSizes(pfSizes),
      m_pkRotations(pkRotations),
      m_pfRotationAngles(pfRotationAngles),
      m_pkRotationAxes(pkRotationAxes) {
    SetConsistency(VOLATILE);
}

NiParticlesData::~NiParticlesData() {
    delete[] m_pfRadii;
    delete[] m_pfSizes;
    delete[] m_pkRotations;
    delete[] m_pfRotationAngles;
    delete[] m_pkRotationAxes;
}

void NiParticlesData::SetActiveVertexCount(std::uint16_t usActive) {
    // The arrays hold vertex-count entries, so a request for 150 on data with 100 vertices gives
    // 100.
    m_usActive = std::min(usActive, GetVertexCount());
}

void NiParticlesData::RemoveParticle(std::uint16_t usIndex) {
    if (usIndex >= m_usActive) return;
    const auto usLast = static_cast<std::uint16_t>(m_usActive - 1);
    // With 5 active and index 1, entry 4 is copied over entry 1 and the count becomes 4. The old
    // entry 4 stays in memory but is no longer live. A caller removing while looping must look at
    // the same index again, because it now holds a different particle.
    if (usIndex != usLast) {
        MoveEntry(GetVertices(), usIndex, usLast);
        MoveEntry(GetColors(), usIndex, usLast);
        MoveEntry(GetNormals(), usIndex, usLast);
        MoveEntry(m_pfRadii, usIndex, usLast);
        MoveEntry(m_pfSizes, usIndex, usLast);
        MoveEntry(m_pkRotations, usIndex, usLast);
        MoveEntry(m_pfRotationAngles, usIndex, usLast);
        MoveEntry(m_pkRotationAxes, usIndex, usLast);
    }
    m_usActive = usLast;
}

void NiParticlesData::SetRadii(float* pfRadii) {
    Replace(m_pfRadii, pfRadii);
}

void NiParticlesData::SetSizes(float* pfSizes) {
    Replace(m_pfSizes, pfSizes);
}

void NiParticlesData::SetRotations(NiQuat* pkRotations) {
    Replace(m_pkRotations, pkRotations);
}

void NiParticlesData::SetRotationAngles(float* pfAngles) {
    Replace(m_pfRotationAngles, pfAngles);
}

void NiParticlesData::SetRotationAxes(NiVec3* pkAxes) {
    Replace(m_pkRotationAxes, pkAxes);
}

// --- Stream -----------------------------------------------------------------------------

// A new array of vertex-count elements read as `uiFloats` floats each.
template <class T>
bool NiParticlesData::ReadParticleArray(NiObjectStream& kStream, T*& rpArray, std::uint32_t uiFloats) {
    const std::uint32_t uiCount = GetVertexCount();
    // Dropping the old array first means a refused count leaves null, not stale data.
    Replace(rpArray, static_cast<T*>(nullptr));
    if (uiCount == 0) return true;
    // Checked before the allocation, so a count the stream refuses never reaches new. For a
    // quaternion the element size passed is 4 * 4 = 16 bytes.
    if (!kStream.CheckCount(uiCount, uiFloats * 4)) return false;
    rpArray = new T[uiCount];
    // Reading through a float pointer requires T to be exactly uiFloats packed floats: 1 for
    // float, 3 for NiVec3, 4 for NiQuat.
    return kStream.ReadArray(reinterpret_cast<float*>(rpArray), uiCount * uiFloats);
}

void NiParticlesData::ReadFromStream(NiObjectStream& kStream) {
    NiGeometryData::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    const std::uint16_t usVertices = GetVertexCount();
    // Gives each vertex the same value; with no vertices the array becomes null.
    auto Fill = [usVertices](float*& rpfArray, float fValue) {
        Replace(rpfArray, usVertices ? new float[usVertices] : nullptr);
        std::fill_n(rpfArray, usVertices, fValue);
    };

    if (uiVersion < SIZE_FLAG_VERSION) {
        std::uint16_t usIgnored = 0;
        kStream.ReadValue(usIgnored);
    }
    if (uiVersion >= RADII_FLAG_VERSION) {
        bool bHasRadii = false;
        kStream.ReadBool(bHasRadii);
        if (bHasRadii) {
            if (!ReadParticleArray(kStream, m_pfRadii, 1)) return;
        } else {
            Fill(m_pfRadii, 1.0f);
        }
    } else {
        float fRadius = 0.0f;
        kStream.ReadValue(fRadius);
        Fill(m_pfRadii, fRadius);
    }

    kStream.ReadValue(m_usActive);
    // The live entries must lie inside arrays of usVertices elements, so a larger count is
    // reported as damage and ends the read.
    if (m_usActive > usVertices) {
        kStream.ReportDamage("NIF file has more active particles than its data holds.");
        return;
    }

    bool bHasSizes = false;
    if (uiVersion >= SIZE_FLAG_VERSION) {
        kStream.ReadBool(bHasSizes);
    } else {
        std::uint32_t uiHasSizes = 0;
        kStream.ReadValue(uiHasSizes);
        bHasSizes = uiHasSizes != 0;
    }
    if (bHasSizes) {
        if (!ReadParticleArray(kStream, m_pfSizes, 1)) return;
    } else {
        Fill(m_pfSizes, 1.0f);
    }

    if (m_ucRotatingData) {
        if (ReadPresence(kStream)) {
            if (!ReadParticleArray(kStream, m_pkRotations, 4)) return;
        } else {
            // No stored rotations: each particle gets the identity, w = 1 and the rest 0.
            Replace(m_pkRotations, usVertices ? new NiQuat[usVertices] : nullptr);
            std::fill_n(m_pkRotations, usVertices, NiQuat(1.0f, 0.0f, 0.0f, 0.0f));
        }
    } else if (uiVersion >= ROTATIONS_VERSION) {
        bool bHasRotations = false;
        kStream.ReadBool(bHasRotations);
        if (bHasRotations) {
            if (!ReadParticleArray(kStream, m_pkRotations, 4)) return;
            if (uiVersion <= LAST_DROPPED_ROTATIONS_VERSION && !KeepsOldRotations()) SetRotations(nullptr);
        }
    }

    if (uiVersion < STORED_CONSISTENCY_VERSION) SetConsistency(VOLATILE);

    if (uiVersion >= ANGLE_AXIS_VERSION) {
        bool bHas = false;
        kStream.ReadBool(bHas);
        if (bHas && !ReadParticleArray(kStream, m_pfRotationAngles, 1)) return;
        // bHas is reused: angles and axes each have their own flag, so one may be present without
        // the other.
        kStream.ReadBool(bHas);
        if (bHas && !ReadParticleArray(kStream, m_pkRotationAxes, 3)) return;
    }
}

void NiParticlesData::WriteToStream(NiObjectStream& kStream) {
    NiGeometryData::WriteToStream(kStream);
    const std::uint32_t uiCount = GetVertexCount();
    // A presence flag, then uiFloats floats per particle when the array is there.
    const auto WriteOptional = [&kStream, uiCount](const float* pfValues, std::uint32_t uiFloats) {
        // The order of these calls must match ReadFromStream. Whole arrays go out, vertex-count
        // entries each, including those past the active count.
        kStream.WriteBool(pfValues != nullptr);
        if (pfValues) kStream.WriteArray(pfValues, uiCount * uiFloats);
    };
    WriteOptional(m_pfRadii, 1);
    kStream.WriteValue(m_usActive);
    WriteOptional(m_pfSizes, 1);
    // The null test comes first because a member's address may not be taken through a null array.
    // The floats start at w, the order in which the reader fills them back.
    WriteOptional(m_pkRotations ? &m_pkRotations->w : nullptr, 4);
    WriteOptional(m_pfRotationAngles, 1);
    WriteOptional(m_pkRotationAxes ? &m_pkRotationAxes->x : nullptr, 3);
}

bool NiParticlesData::EqualsObject(const NiObject* pkOther) const {
    if (!NiGeometryData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiParticlesData*>(pkOther);
    const std::uint32_t uiCount = GetVertexCount();
    // Compares vertex-count entries, not just live ones, so two sets with the same live particles
    // can still differ through leftovers behind them. m_ucRotatingData is not compared.
    return NiSameArray(m_pfRadii, pkData->m_pfRadii, uiCount) && NiSameArray(m_pfSizes, pkData->m_pfSizes, uiCount) &&
           NiSameArray(m_pkRotations, pkData->m_pkRotations, uiCount) &&
           NiSameArray(m_pfRotationAngles, pkData->m_pfRotationAngles, uiCount) &&
           NiSameArray(m_pkRotationAxes, pkData->m_pkRotationAxes, uiCount) && m_usActive == pkData->m_usActive;
}

void NiParticlesData::DescribeFields(NiDescription& kLines) const {
    NiGeometryData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("m_pfRadii", m_pfRadii));
    kLines.Add(NiDescribeUShort("m_usActive", m_usActive));
    kLines.Add(NiDescribePointer("m_pfSizes", m_pfSizes));
    kLines.Add(NiDescribePointer("m_pkRotations", m_pkRotations));
    kLines.Add(NiDescribePointer("m_pfRotationAngles", m_pfRotationAngles));
    kLines.Add(NiDescribePointer("m_pkRotationAxes", m_pkRotationAxes));
}
