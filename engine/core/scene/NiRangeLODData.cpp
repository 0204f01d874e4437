/*
 * Picks a level of detail by comparing the camera's depth to a centre point with a list of near
 * and far distances. The centre and distances are held in the node's own units, and
 * UpdateWorldBound derives the world copies that GetLODLevel tests. It therefore has to run after
 * the centre, a range or the node's transform changes and before the next level is chosen.
 * SetRangeCount sizes the owned array that the other methods index. Streams carry only the
 * unscaled values, so loaded data also needs that update first.
 */
#include "engine/core/scene/NiRangeLODData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiCameraView.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/stream/NiStreamMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

NI_IMPLEMENT_TYPE(NiRangeLODData, NiLODData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiRangeLODData);

NiRangeLODData::~NiRangeLODData() {
    delete[] m_pkRanges;
}

// Keeps the leading ranges that fit and value-initialises added ones; a count of zero leaves a
// null array. The new array is allocated before the old one is freed because the kept ranges are
// copied across.
void NiRangeLODData::SetRangeCount(std::uint32_t uiCount) {
    if (uiCount == m_uiRangeCount) return;
    Range* pkRanges = uiCount ? new Range[uiCount]() : nullptr;
    if (m_pkRanges && pkRanges) std::copy_n(m_pkRanges, std::min(uiCount, m_uiRangeCount), pkRanges);
    delete[] m_pkRanges;
    m_pkRanges = pkRanges;
    m_uiRangeCount = uiCount;
}

// Changes the unscaled distances only; the world pair keeps its old values until UpdateWorldBound.
bool NiRangeLODData::SetRange(std::uint32_t uiIndex, float fNear, float fFar) {
    if (uiIndex >= m_uiRangeCount) return false;
    m_pkRanges[uiIndex].m_fNear = fNear;
    m_pkRanges[uiIndex].m_fFar = fFar;
    return true;
}

// On a bad index the outputs are left untouched.
bool NiRangeLODData::GetRange(std::uint32_t uiIndex, float& rfNear, float& rfFar) const {
    if (uiIndex >= m_uiRangeCount) return false;
    rfNear = m_pkRanges[uiIndex].m_fNear;
    rfFar = m_pkRanges[uiIndex].m_fFar;
    return true;
}

bool NiRangeLODData::GetWorldRange(std::uint32_t uiIndex, float& rfNear, float& rfFar) const {
    if (uiIndex >= m_uiRangeCount) return false;
    rfNear = m_pkRanges[uiIndex].m_fWorldNear;
    rfFar = m_pkRanges[uiIndex].m_fWorldFar;
    return true;
}

// Returns -1 when no range holds the depth. The absolute value makes a centre behind the camera
// count like one equally far ahead.
std::int32_t NiRangeLODData::GetLODLevel(const NiCameraView& kCamera, NiLODNode&) {
    if (m_uiRangeCount == 0) return -1;
    // The depth along the view direction, not the straight-line distance.
    const float fDepth = std::fabs(kCamera.GetWorldDirection().Dot(m_kWorldCenter - kCamera.GetWorldLocation())) *
                         kCamera.m_fLODAdjust;
    // Near is inclusive and far exclusive, so with ranges 0 to 10 and 10 to 50 a depth of 10 gives
    // level 1. Where ranges overlap, the lowest index wins.
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        if (m_pkRanges[i].m_fWorldNear <= fDepth && fDepth < m_pkRanges[i].m_fWorldFar) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// The centre is scaled, rotated, then translated. Distances take the scale alone: 10 to 50 at
// scale 2 becomes 20 to 100.
void NiRangeLODData::UpdateWorldBound(NiLODNode& kNode) {
    const NiXform& kWorld = kNode.GetWorldTransform();
    m_kWorldCenter = kWorld.m_kTranslate + kWorld.m_kRotate.MulVec(m_kCenter * kWorld.m_fScale);
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        m_pkRanges[i].m_fWorldNear = kWorld.m_fScale * m_pkRanges[i].m_fNear;
        m_pkRanges[i].m_fWorldFar = kWorld.m_fScale * m_pkRanges[i].m_fFar;
    }
}

// Carries over the centre and unscaled distances only, so the copy needs UpdateWorldBound before
// it can choose a level.
NiLODData* NiRangeLODData::CopyLODData() const {
    auto* pkCopy = new NiRangeLODData();
    pkCopy->m_kCenter = m_kCenter;
    pkCopy->SetRangeCount(m_uiRangeCount);
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        pkCopy->SetRange(i, m_pkRanges[i].m_fNear, m_pkRanges[i].m_fFar);
    }
    return pkCopy;
}

// Counts distinct increasing near distances, not array slots. With nears 0, 0 and 10, level 0
// gives index 0, while level 1 skips the duplicate and gives index 2; level 2 finds nothing larger
// and stays at 2.
std::int32_t NiRangeLODData::GetForcedLevel(std::int32_t iLevel) const {
    if (m_uiRangeCount == 0) return -1;
    const std::int32_t iLast = static_cast<std::int32_t>(std::min<std::uint32_t>(
        m_uiRangeCount - 1, static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())));
    // A negative level acts as level 0, which takes one step.
    const std::int32_t iSteps = std::clamp(iLevel, 0, iLast) + 1;
    std::int32_t iPick = -1;
    float fPickedNear = -std::numeric_limits<float>::max();
    // Each step moves to the first range with a larger near distance; with none left the
    // pick stays.
    for (std::int32_t iStep = 0; iStep < iSteps; ++iStep) {
        const Range* pkFirst = m_pkRanges;
        const Range* pkEnd = pkFirst + m_uiRangeCount;
        const Range* pkNext =
            std::find_if(pkFirst, pkEnd, [fPickedNear](const Range& kRange) { return kRange.m_fNear > fPickedNear; });
        if (pkNext != pkEnd) iPick = static_cast<std::int32_t>(pkNext - pkFirst);
        if (iPick >= 0) fPickedNear = m_pkRanges[iPick].m_fNear;
    }
    return iPick;
}

// --- Stream, compare, describe, copy -------------------------------------------------------

void NiRangeLODData::ReadRangesFromStream(NiObjectStream& kStream) {
    NiStreamLoad(kStream, m_kCenter);
    // Dropping the old ranges first means a failed count read leaves none behind.
    SetRangeCount(0);
    std::uint32_t uiCount = 0;
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, 2 * sizeof(float))) return;
    SetRangeCount(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // Starts at zero so that a value the read doesn't fill is stored as 0.
        float afRange[2] = {};
        kStream.ReadArray(afRange, 2);
        SetRange(i, afRange[0], afRange[1]);
    }
}

void NiRangeLODData::ReadFromStream(NiObjectStream& kStream) {
    NiLODData::ReadFromStream(kStream);
    ReadRangesFromStream(kStream);
}

// The order must match the reading side: base data, centre, count, then near and far pairs.
void NiRangeLODData::WriteToStream(NiObjectStream& kStream) {
    NiLODData::WriteToStream(kStream);
    NiStreamSave(kStream, m_kCenter);
    kStream.WriteValue(m_uiRangeCount);
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        const float afRange[2] = {m_pkRanges[i].m_fNear, m_pkRanges[i].m_fFar};
        kStream.WriteArray(afRange, 2);
    }
}

// Distances must match exactly and in the same order.
bool NiRangeLODData::EqualsObject(const NiObject* pkOther) const {
    // Only the ranges count; a different kind of LOD data cannot be compared.
    const auto* pkRanges = NiDynamicCast<NiRangeLODData>(pkOther);
    if (!pkRanges || m_uiRangeCount != pkRanges->m_uiRangeCount) return false;
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        if (m_pkRanges[i].m_fNear != pkRanges->m_pkRanges[i].m_fNear ||
            m_pkRanges[i].m_fFar != pkRanges->m_pkRanges[i].m_fFar) {
            return false;
        }
    }
    return true;
}

void NiRangeLODData::DescribeFields(NiDescription& kLines) const {
    NiLODData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeVec3("m_kCenter", m_kCenter));
    kLines.Add(NiDescribeVec3("m_kWorldCenter", m_kWorldCenter));
    for (std::uint32_t i = 0; i < m_uiRangeCount; ++i) {
        char acLine[96];
        std::snprintf(acLine, sizeof(acLine), "range[%u] = %g   %g", i, m_pkRanges[i].m_fNear, m_pkRanges[i].m_fFar);
        kLines.Add(NiDescribeLine(acLine));
    }
}

// Unlike CopyLODData, this copies whole entries and the world centre, so the clone starts with the
// source's world values. The count must be set before the copy, which writes into the array it
// allocates.
void NiRangeLODData::FillClone(NiRangeLODData* pkClone, NiCloneContext& kContext) {
    NiLODData::FillClone(pkClone, kContext);
    pkClone->m_kCenter = m_kCenter;
    pkClone->m_kWorldCenter = m_kWorldCenter;
    pkClone->SetRangeCount(m_uiRangeCount);
    std::copy_n(m_pkRanges, m_uiRangeCount, pkClone->m_pkRanges);
}
