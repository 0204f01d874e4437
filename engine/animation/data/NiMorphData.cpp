/*
 * Holds a set of morph targets that share one vertex count, each with a name, a weight and its own
 * vertices. Loading checks the stored counts against the bytes left, allocates through SetTargets,
 * then fills the targets one by one in the layout of the file's version. The older layout gives
 * each target weight keys, which become a float interpolator, and a name made from its index.
 * Saving writes the named layout.
 */
#include "engine/animation/data/NiMorphData.h"

#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiKeyArrayStream.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/system/NiSystem.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <algorithm>
#include <cstdio>
#include <utility>

NI_IMPLEMENT_TYPE(NiMorphData, NiObject);
NI_IMPLEMENT_CREATE_OBJECT(NiMorphData);

namespace {

// From this version targets carry a name and a weight instead of weight keys.
constexpr std::uint32_t kNamedTargetVersion = 0x0A010068;  // 10.1.0.104
// Least bytes a target takes in either layout: two u32 before the vertices.
constexpr std::uint64_t kTargetHeadBytes = 8;
// A vertex is stored as its three floats, as it lies in memory.
constexpr std::uint32_t kVertexBytes = 12;
constexpr unsigned int kauiVertexSizes[] = {4};
// Vertex arrays are read and written as one block, so padding in NiVec3 would shift every vertex
// after the first.
static_assert(sizeof(NiVec3) == kVertexBytes);

std::unique_ptr<char[]> CopyText(const char* pcText) {
    // The unique_ptr releases the text with delete[], so the copy has to come from new[].
    return std::unique_ptr<char[]>(NiCopyText(pcText));
}

bool ReadVertices(NiObjectStream& kStream, NiVec3* pkVertices, std::uint32_t uiCount) {
    // With a count of 0 the pointer is null, as SetTargets allocates no vertices then; that counts
    // as a successful read.
    return uiCount == 0 || kStream.Read(pkVertices, uiCount * kVertexBytes, kauiVertexSizes, 1);
}

void WriteVertices(NiObjectStream& kStream, const NiVec3* pkVertices, std::uint32_t uiCount) {
    if (uiCount) kStream.Write(pkVertices, uiCount * kVertexBytes, kauiVertexSizes, 1);
}

bool SameVertices(const NiVec3* pkA, const NiVec3* pkB, std::uint32_t uiCount) {
    // The comparison is exact, without tolerance: 0 equals -0, but a NaN component makes the
    // arrays differ.
    return std::equal(pkA, pkA + uiCount, pkB,
                      [](const NiVec3& kA, const NiVec3& kB) { return kA.x == kB.x && kA.y == kB.y && kA.z == kB.z; });
}

// Letter case aside; a missing name equals only another missing name.
bool SameNames(const char* pcA, const char* pcB) {
    if (!pcA || !pcB) return pcA == pcB;
    return NiStricmp(pcA, pcB) == 0;
}

}  // namespace

// Replaces the whole set: the old targets go with their names, weights, vertices and
// interpolators. The new array is complete before the old one is released. Targets given no
// vertices keep a null vertex pointer.
void NiMorphData::SetTargets(std::uint32_t uiTargets, std::uint32_t uiVertsPerTarget) {
    auto pkTargets = uiTargets ? std::make_unique<MorphTarget[]>(uiTargets) : nullptr;
    for (std::uint32_t i = 0; i < uiTargets; ++i) {
        if (uiVertsPerTarget) pkTargets[i].m_pkVertices = std::make_unique<NiVec3[]>(uiVertsPerTarget);
    }
    m_pkTargets = std::move(pkTargets);
    m_uiNumTargets = uiTargets;
    m_uiNumVertsPerTarget = uiVertsPerTarget;
}

float NiMorphData::GetTargetWeight(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    return pkTarget ? pkTarget->m_fWeight : 0.0f;
}

void NiMorphData::SetTargetWeight(std::uint32_t uiIndex, float fWeight) {
    if (MorphTarget* pkTarget = GetTarget(uiIndex)) pkTarget->m_fWeight = fWeight;
}

const char* NiMorphData::GetTargetName(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    // The target keeps ownership of the text, so the pointer lasts only until the name is set
    // again or the targets are replaced.
    return pkTarget ? pkTarget->m_pcName.get() : nullptr;
}

void NiMorphData::SetTargetName(std::uint32_t uiIndex, const char* pcName) {
    // The copy is made before the old name is freed, so passing the target's own current name
    // works.
    if (MorphTarget* pkTarget = GetTarget(uiIndex)) pkTarget->m_pcName = CopyText(pcName);
}

NiVec3* NiMorphData::GetTargetVertices(std::uint32_t uiIndex) const {
    const MorphTarget* pkTarget = GetTarget(uiIndex);
    // Null means either no such target or targets without vertices.
    return pkTarget ? pkTarget->m_pkVertices.get() : nullptr;
}

void NiMorphData::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    std::uint32_t uiTargets = 0;
    std::uint32_t uiVerts = 0;
    std::uint8_t ucRelative = 0;
    if (!kStream.ReadValue(uiTargets) || !kStream.ReadValue(uiVerts) || !kStream.ReadValue(ucRelative)) return;
    // Every target holds at least its two header words and its vertices: a count the
    // file cannot back is refused before anything is allocated.
    const std::uint64_t ulPerTarget = kTargetHeadBytes + kVertexBytes * static_cast<std::uint64_t>(uiVerts);
    const std::uint64_t ulBytesLeft = kStream.GetBytesLeft();
    // Dividing avoids the overflow that multiplying the two counts could cause. With 100 vertices
    // a target needs at least 8 + 12 * 100 = 1208 bytes; if 5000 are left, 5000 / 1208 gives 4, so
    // 5 targets are refused. Without targets the vertex count is not checked, since nothing is
    // allocated for it.
    if (uiTargets > 0 && (ulPerTarget > ulBytesLeft || uiTargets > ulBytesLeft / ulPerTarget)) {
        kStream.ReportDamage("NIF file gives morph data more targets or vertices than it holds.");
        return;
    }
    // Must come before the loop: ReadTarget reads into the vertex arrays allocated here and takes
    // their length from the member set here.
    SetTargets(uiTargets, uiVerts);
    // Only a stored 1 means relative; any other byte reads as false.
    m_bRelativeTargets = ucRelative == 1;
    for (std::uint32_t i = 0; i < uiTargets; ++i) {
        // A failed target ends the load. The targets before it keep their data, and those after it
        // stay as SetTargets made them.
        if (!ReadTarget(kStream, i, m_pkTargets[i])) return;
    }
}

bool NiMorphData::ReadTarget(NiObjectStream& kStream, std::uint32_t uiIndex, MorphTarget& rkTarget) {
    // The two layouts differ only in what precedes the vertices, so both branches meet at the same
    // vertex read.
    if (kStream.GetFileVersion() >= kNamedTargetVersion) {
        ReadNamedHead(kStream, rkTarget);
    } else if (!ReadWeightKeys(kStream, uiIndex, rkTarget)) {
        return false;
    }
    return ReadVertices(kStream, rkTarget.m_pkVertices.get(), m_uiNumVertsPerTarget);
}

void NiMorphData::ReadNamedHead(NiObjectStream& kStream, MorphTarget& rkTarget) {
    char* pcName = nullptr;
    kStream.ReadCString(pcName);
    // The target takes over the buffer the stream handed out and frees it with delete[]; a pointer
    // left null means no name.
    rkTarget.m_pcName.reset(pcName);
    kStream.ReadValue(rkTarget.m_fWeight);
}

bool NiMorphData::ReadWeightKeys(NiObjectStream& kStream, std::uint32_t uiIndex, MorphTarget& rkTarget) {
    std::uint32_t uiCount = 0;
    std::uint32_t uiKind = 0;
    // These are the two words that kTargetHeadBytes counts for the older layout; the keys follow
    // them.
    if (!kStream.ReadValue(uiCount) || !kStream.ReadValue(uiKind)) return false;
    NiAnimKey* pkKeys = nullptr;
    std::uint32_t uiKeys = 0;
    KeyKind eKind = KeyNone;
    std::uint8_t ucStride = 0;
    if (!NiReadKeysOfKind(kStream, ContentFloat, uiCount, uiKind, pkKeys, uiKeys, eKind, ucStride)) return false;
    NiPointer<NiFloatInterpolator> spInterpolator = new NiFloatInterpolator();
    // The count and kind passed on are the ones the key reader reported, not the raw words from
    // the file.
    spInterpolator->ReplaceKeys(pkKeys, uiKeys, eKind);
    spInterpolator->CollapseConstantKeys();
    rkTarget.m_spInterpolator = spInterpolator;
    char acName[256];
    // This layout stores no name, so the index supplies one: the target at index 3 becomes "MT 3".
    // The longest result, with a ten-digit index, takes 14 bytes with its terminator.
    std::snprintf(acName, sizeof(acName), "MT %u", uiIndex);
    rkTarget.m_pcName = CopyText(acName);
    return true;
}

// The order of fields must match ReadFromStream and ReadNamedHead. A target's interpolator is not
// written.
void NiMorphData::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteValue(m_uiNumTargets);
    kStream.WriteValue(m_uiNumVertsPerTarget);
    // Written as exactly 1 or 0, because the reader accepts only 1 as true.
    kStream.WriteValue(static_cast<std::uint8_t>(m_bRelativeTargets ? 1 : 0));
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& kTarget = m_pkTargets[i];
        kStream.WriteCString(kTarget.m_pcName.get());
        kStream.WriteValue(kTarget.m_fWeight);
        WriteVertices(kStream, kTarget.m_pkVertices.get(), m_uiNumVertsPerTarget);
    }
}

bool NiMorphData::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    // The cast depends on the base comparison having turned away objects of another type.
    const auto* pkData = static_cast<const NiMorphData*>(pkOther);
    if (m_uiNumTargets != pkData->m_uiNumTargets || m_uiNumVertsPerTarget != pkData->m_uiNumVertsPerTarget ||
        m_bRelativeTargets != pkData->m_bRelativeTargets) {
        return false;
    }
    // Equal counts, checked above, let one index run over both arrays. Names and vertices decide;
    // weights and interpolators are not compared.
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) {
        const MorphTarget& kMine = m_pkTargets[i];
        const MorphTarget& kTheirs = pkData->m_pkTargets[i];
        if (!SameVertices(kMine.m_pkVertices.get(), kTheirs.m_pkVertices.get(), m_uiNumVertsPerTarget) ||
            !SameNames(kMine.m_pcName.get(), kTheirs.m_pcName.get())) {
            return false;
        }
    }
    return true;
}

void NiMorphData::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader("NiMorphData"));
    kLines.Add(NiDescribeUInt("m_uiNumTargets", m_uiNumTargets));
    kLines.Add(NiDescribeUInt("m_uiNumVertsPerTarget", m_uiNumVertsPerTarget));
    kLines.Add(NiDescribeHeader("MorphTargets"));
    // Each target is listed by name alone, in index order.
    for (std::uint32_t i = 0; i < m_uiNumTargets; ++i) {
        kLines.Add(NiDescribeString("m_pcName", m_pkTargets[i].m_pcName.get()));
    }
}
