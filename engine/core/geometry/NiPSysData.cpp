/*
 * Manages the per-slot records of a particle system and the batch of particles being added to it.
 * AddParticle hands out slots above the live ones without raising the active count;
 * ResolveAddedParticles later raises it and closes gaps through RemoveParticle. Loading runs in
 * file order, with the base fields first, then the info records, rotation speeds and batch, and
 * stops at the first step that fails. Cloning copies the arrays at full capacity, while comparison
 * looks at the live slots.
 */
#include "engine/core/geometry/NiPSysData.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/utility/NiArrayUtility.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiPSysData, NiParticlesData);
NI_IMPLEMENT_CREATE_AND_CLONE(NiPSysData);

namespace {
// One info record in a file: velocity, age, life span, last update (f32 each), generation
// and code (u16 each); older files keep three floats of an old axis after the velocity.
constexpr std::uint32_t kInfoRecordSize = 28;
constexpr std::uint32_t kOldAxisSize = 12;
}  // namespace

NiPSysData::~NiPSysData() {
    delete[] m_pkParticleInfo;
    delete[] m_pfRotationSpeeds;
}

void NiPSysData::SetParticleInfo(NiParticleInfo* pkInfo) {
    // Handing back the array already held is allowed and frees nothing.
    if (pkInfo != m_pkParticleInfo) delete[] m_pkParticleInfo;
    m_pkParticleInfo = pkInfo;
}

void NiPSysData::SetRotationSpeeds(float* pfSpeeds) {
    if (pfSpeeds != m_pfRotationSpeeds) delete[] m_pfRotationSpeeds;
    m_pfRotationSpeeds = pfSpeeds;
}

// --- Adding and removing particles --------------------------------------------------------

std::uint16_t NiPSysData::AddParticle() {
    const std::uint16_t usVertices = GetVertexCount();
    // The first add of a batch fixes its base at the current active count. With capacity 10 and 6
    // live particles, successive calls return 6, 7, 8 and 9; the fifth computes 6 + 4 = 10 and
    // returns INVALID_PARTICLE, leaving the batch at four.
    if (m_usNumAddedParticles == 0) {
        m_usAddedParticlesBase = GetActiveVertexCount();
        if (m_usAddedParticlesBase >= usVertices) return INVALID_PARTICLE;
        m_usNumAddedParticles = 1;
        return m_usAddedParticlesBase;
    }
    // Summed in 32 bits so that base plus count cannot wrap round and pass the capacity test.
    const std::uint32_t uiNext = static_cast<std::uint32_t>(m_usAddedParticlesBase) + m_usNumAddedParticles;
    if (uiNext >= usVertices) return INVALID_PARTICLE;
    ++m_usNumAddedParticles;
    return static_cast<std::uint16_t>(uiNext);
}

void NiPSysData::RemoveParticle(std::uint16_t usIndex) {
    // Read before the base removal, so that usLast still names the slot that was last while the
    // particle was live. Slots of an open batch lie outside this count and are refused here.
    const std::uint16_t usActive = GetActiveVertexCount();
    if (usIndex >= usActive) return;
    NiParticlesData::RemoveParticle(usIndex);
    const auto usLast = static_cast<std::uint16_t>(usActive - 1);
    // Removing the last live particle leaves no hole, so there is nothing to move.
    if (usIndex == usLast) return;
    if (m_pkParticleInfo) m_pkParticleInfo[usIndex] = m_pkParticleInfo[usLast];
    if (m_pfRotationSpeeds) m_pfRotationSpeeds[usIndex] = m_pfRotationSpeeds[usLast];
}

void NiPSysData::ResolveAddedParticles() {
    const std::uint16_t usActive = GetActiveVertexCount();
    const std::uint16_t usBase = m_usAddedParticlesBase;
    // No gap lies before the batch, so raising the count is enough: 6 live and 3 added give 9.
    if (usActive >= usBase) {
        SetActiveVertexCount(static_cast<std::uint16_t>(usActive + m_usNumAddedParticles));
    } else {
        // Removals during the batch left slots active .. base - 1 empty: the batch's last
        // particles move down into them.
        SetActiveVertexCount(static_cast<std::uint16_t>(usBase + m_usNumAddedParticles));
        // The count was raised first because RemoveParticle refuses slots at or past it and takes
        // its filler from its end. With 4 live, base 6 and 3 added, the count becomes 9; slot 8
        // moves to 4 and slot 7 to 5, leaving 7 live.
        std::uint16_t i = usActive;
        for (; i < usBase && GetActiveVertexCount() > usBase; ++i) RemoveParticle(i);
        // The batch ran out before the gap was filled. With 2 live, base 6 and 3 added, slots 8, 7
        // and 6 move to 2, 3 and 4; i is then 5, the true live count. An empty batch falls through
        // to here with i still at the old count.
        if (i < usBase) SetActiveVertexCount(i);
    }
    m_usNumAddedParticles = 0;
    m_usAddedParticlesBase = GetActiveVertexCount();
}

// --- Stream -----------------------------------------------------------------------------

void NiPSysData::ConvertOldRotations() {
    const NiQuat* pkRotations = GetRotations();
    const std::uint16_t usVertices = GetVertexCount();
    if (!pkRotations || usVertices == 0) return;
    auto* pfAngles = new float[usVertices];
    auto* pkAxes = new NiVec3[usVertices];
    for (std::uint16_t i = 0; i < usVertices; ++i) pkRotations[i].ToAngleAxis(pfAngles[i], pkAxes[i]);
    SetRotationAngles(pfAngles);
    SetRotationAxes(pkAxes);
    // The quaternions go last, since pkRotations reads from them until the loop is done.
    SetRotations(nullptr);
}

void NiPSysData::ReadFromStream(NiObjectStream& kStream) {
    // Old arrays and batch are cleared before the base reads a new vertex count, so a load that
    // stops early leaves no array of the wrong length.
    SetParticleInfo(nullptr);
    SetRotationSpeeds(nullptr);
    m_usNumAddedParticles = 0;
    m_usAddedParticlesBase = 0;
    NiParticlesData::ReadFromStream(kStream);
    if (kStream.IsDamaged()) return;

    const bool bOldRotations = kStream.GetFileVersion() < ANGLE_AXIS_VERSION;
    // Must come before ReadRotationSpeeds, which looks for rotation angles to decide whether an
    // older file's particles need zeroed speeds.
    if (bOldRotations) ConvertOldRotations();
    if (!ReadParticleInfo(kStream, bOldRotations)) return;
    if (!ReadRotationSpeeds(kStream)) return;
    ReadAddedBatch(kStream);
}

bool NiPSysData::ReadParticleInfo(NiObjectStream& kStream, bool bOldAxis) {
    const std::uint16_t usVertices = GetVertexCount();
    // No slots means no records in the file, which is no failure: the later fields still have to
    // be read.
    if (usVertices == 0) return true;
    // A record takes 28 bytes, or 28 + 12 = 40 with the old axis; the count is checked against
    // this size before anything is allocated.
    const std::uint32_t uiRecordSize = kInfoRecordSize + (bOldAxis ? kOldAxisSize : 0);
    if (!kStream.CheckCount(usVertices, uiRecordSize)) return false;
    m_pkParticleInfo = new NiParticleInfo[usVertices];
    for (std::uint16_t i = 0; i < usVertices; ++i) {
        NiParticleInfo& kInfo = m_pkParticleInfo[i];
        kStream.ReadValue(kInfo.m_kVelocity.x);
        kStream.ReadValue(kInfo.m_kVelocity.y);
        kStream.ReadValue(kInfo.m_kVelocity.z);
        if (bOldAxis) {
            float afIgnored[3];
            // The values are unused but must be consumed, or the age would be read from the axis.
            kStream.ReadArray(afIgnored, 3);
        }
        kStream.ReadValue(kInfo.m_fAge);
        kStream.ReadValue(kInfo.m_fLifeSpan);
        kStream.ReadValue(kInfo.m_fLastUpdate);
        kStream.ReadValue(kInfo.m_usGeneration);
        kStream.ReadValue(kInfo.m_usCode);
    }
    return true;
}

bool NiPSysData::ReadRotationSpeeds(NiObjectStream& kStream) {
    const std::uint16_t usVertices = GetVertexCount();
    if (kStream.GetFileVersion() < ROTATION_SPEEDS_VERSION) {
        // Older files keep no speeds: particles that turn start with none.
        if (GetRotationAngles() && usVertices) {
            m_pfRotationSpeeds = new float[usVertices];
            std::fill_n(m_pfRotationSpeeds, usVertices, 0.0f);
        }
        return true;
    }
    bool bHasSpeeds = false;
    kStream.ReadBool(bHasSpeeds);
    // The presence byte is read before the vertex count is considered, which keeps the stream in
    // step for data without slots.
    if (!bHasSpeeds || usVertices == 0) return true;
    if (!kStream.CheckCount(usVertices, sizeof(float))) return false;
    m_pfRotationSpeeds = new float[usVertices];
    return kStream.ReadArray(m_pfRotationSpeeds, usVertices);
}

void NiPSysData::ReadAddedBatch(NiObjectStream& kStream) {
    kStream.ReadValue(m_usNumAddedParticles);
    kStream.ReadValue(m_usAddedParticlesBase);
    // Resolving must stay inside the arrays: the batch ends at or before the capacity
    // whether it joins the live particles directly or after a gap.
    const std::uint32_t uiBatchStart = std::max(GetActiveVertexCount(), m_usAddedParticlesBase);
    // The later of the two starts counts, because resolving appends at the active count when that
    // has reached the base. With capacity 10, 4 live and base 6, a batch of 3 ends at 9 and is
    // kept; one of 5 ends at 11 and is dropped.
    if (uiBatchStart + m_usNumAddedParticles > GetVertexCount()) {
        kStream.ReportDamage("NIF file has a particle batch past its data's capacity.");
        m_usNumAddedParticles = 0;
        m_usAddedParticlesBase = 0;
    }
}

void NiPSysData::WriteToStream(NiObjectStream& kStream) {
    NiParticlesData::WriteToStream(kStream);
    const std::uint16_t usVertices = GetVertexCount();
    const NiParticleInfo kEmpty;
    for (std::uint16_t i = 0; i < usVertices; ++i) {
        // Data without records still writes a default one per slot, since the reader expects
        // vertex-count records and no presence flag precedes them.
        const NiParticleInfo& kInfo = m_pkParticleInfo ? m_pkParticleInfo[i] : kEmpty;
        kStream.WriteValue(kInfo.m_kVelocity.x);
        kStream.WriteValue(kInfo.m_kVelocity.y);
        kStream.WriteValue(kInfo.m_kVelocity.z);
        kStream.WriteValue(kInfo.m_fAge);
        kStream.WriteValue(kInfo.m_fLifeSpan);
        kStream.WriteValue(kInfo.m_fLastUpdate);
        kStream.WriteValue(kInfo.m_usGeneration);
        kStream.WriteValue(kInfo.m_usCode);
    }
    kStream.WriteBool(m_pfRotationSpeeds != nullptr);
    if (m_pfRotationSpeeds) kStream.WriteArray(m_pfRotationSpeeds, usVertices);
    kStream.WriteValue(m_usNumAddedParticles);
    kStream.WriteValue(m_usAddedParticlesBase);
}

// --- Clone, equality, description ---------------------------------------------------------

void NiPSysData::FillClone(NiPSysData* pkClone, NiCloneContext& kContext) {
    // Calls NiObject's version directly; the geometry and particle fields are copied by hand
    // below.
    NiObject::FillClone(pkClone, kContext);
    const std::uint16_t usVertices = GetVertexCount();
    const std::uint32_t uiUVs = static_cast<std::uint32_t>(usVertices) * GetTextureSets();
    pkClone->ReplaceArrays(usVertices, NiCopyArray(GetVertices(), usVertices),
                           NiCopyArray(GetNormals(), GetNormalEntryCount()), NiCopyArray(GetColors(), usVertices),
                           NiCopyArray(GetTextures(), uiUVs), GetTextureSets(), GetNormalLayout());
    // Set after ReplaceArrays, which takes just the set count and normal layout and fits the bound
    // anew; these calls restore the full layout word and the source's own bound.
    pkClone->SetDataFlags(GetDataFlags());
    pkClone->SetBound(GetBound());
    pkClone->SetDirtyFlags(GetDirtyFlags());
    pkClone->SetKeepFlags(GetKeepFlags());
    pkClone->SetCompressFlags(GetCompressFlags());
    // The additional data is handed over as the same object, not copied like the arrays.
    pkClone->SetAdditionalGeometryData(GetAdditionalGeometryData());

    pkClone->m_ucRotatingData = m_ucRotatingData;
    pkClone->SetRadii(NiCopyArray(GetRadii(), usVertices));
    pkClone->SetSizes(NiCopyArray(GetSizes(), usVertices));
    pkClone->SetRotations(NiCopyArray(GetRotations(), usVertices));
    pkClone->SetRotationAngles(NiCopyArray(GetRotationAngles(), usVertices));
    pkClone->SetRotationAxes(NiCopyArray(GetRotationAxes(), usVertices));
    // The clone is not finished yet: a subclass's own count rules must not run on it.
    pkClone->NiParticlesData::SetActiveVertexCount(GetActiveVertexCount());

    pkClone->SetParticleInfo(NiCopyArray(m_pkParticleInfo, usVertices));
    pkClone->SetRotationSpeeds(NiCopyArray(m_pfRotationSpeeds, usVertices));
    pkClone->m_usNumAddedParticles = m_usNumAddedParticles;
    pkClone->m_usAddedParticlesBase = m_usAddedParticlesBase;
}

bool NiPSysData::EqualsObject(const NiObject* pkOther) const {
    if (!NiParticlesData::EqualsObject(pkOther)) return false;
    const auto* pkData = static_cast<const NiPSysData*>(pkOther);
    // Presence is compared separately, so a missing array differs from a present one even when no
    // slot is live.
    if ((m_pfRotationSpeeds == nullptr) != (pkData->m_pfRotationSpeeds == nullptr)) return false;
    if ((m_pkParticleInfo == nullptr) != (pkData->m_pkParticleInfo == nullptr)) return false;
    const std::uint16_t usActive = GetActiveVertexCount();
    if (!NiSameArray(m_pkParticleInfo, pkData->m_pkParticleInfo, usActive)) return false;
    if (!NiSameArray(m_pfRotationSpeeds, pkData->m_pfRotationSpeeds, usActive)) return false;
    // The open batch counts too: equal live particles with different pending slots are unequal.
    return m_usNumAddedParticles == pkData->m_usNumAddedParticles &&
           m_usAddedParticlesBase == pkData->m_usAddedParticlesBase;
}

void NiPSysData::DescribeFields(NiDescription& kLines) const {
    NiParticlesData::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribePointer("m_pkParticleInfo", m_pkParticleInfo));
    kLines.Add(NiDescribePointer("m_pfRotationSpeeds", m_pfRotationSpeeds));
    kLines.Add(NiDescribeUShort("NumAddedParticles", m_usNumAddedParticles));
    kLines.Add(NiDescribeUShort("AddedParticlesBase", m_usAddedParticlesBase));
}
