#include "engine/animation/controllers/NiBoneLODController.h"

#include "engine/animation/library/NiStreamLinks.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiBoneLODController, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBoneLODController);

namespace {

void SetFlag(NiAVObject& kObject, std::uint16_t usMask, bool bSet) {
    const std::uint16_t usFlags = kObject.GetFlags();
    kObject.SetFlags(static_cast<std::uint16_t>(bSet ? (usFlags | usMask) : (usFlags & ~usMask)));
}

// The copy made in the same clone operation, or the object itself.
template <class T>
T* CopyOf(NiCloneContext& kContext, T* pkObject) {
    if (!pkObject) return nullptr;
    T* pkCopy = NiDynamicCast<T>(kContext.FindClone(pkObject));
    return pkCopy ? pkCopy : pkObject;
}

// A group count, or the member count of a group: each entry takes at least
// `uiEntryBytes` more bytes of the file.
bool ReadCount(NiObjectStream& kStream, std::uint32_t& ruiCount, std::uint32_t uiEntryBytes) {
    return kStream.ReadValue(ruiCount) && kStream.CheckCount(ruiCount, uiEntryBytes);
}

}  // namespace

NiBoneLODController::NiBoneLODController() = default;

NiBoneLODController::~NiBoneLODController() = default;

bool NiBoneLODController::HasValidTarget() const {
    return NiDynamicCast<NiNode>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}

bool NiBoneLODController::SetBoneLOD(std::int32_t iLOD) {
    if (m_uiNumLODs == 0 || iLOD == m_iLOD) return false;
    if (iLOD != NO_LOD && (iLOD < 0 || static_cast<std::uint32_t>(iLOD) >= m_uiNumLODs)) return false;

    // Groups from the level's own on are enabled; an absent group at the level enables none.
    bool bEnabled = false;
    for (std::size_t i = 0; i < m_kBoneGroups.size(); ++i) {
        if (!m_kBoneGroups[i]) continue;
        if (static_cast<std::int64_t>(i) == iLOD) bEnabled = true;
        for (NiAVObject* pkBone : *m_kBoneGroups[i]) {
            if (pkBone) SetFlag(*pkBone, NiAVObject::SELECTIVE_UPDATE_MASK, bEnabled);
        }
    }
    for (NiGeometry* pkShape : m_kShapes) {
        if (!pkShape) continue;
        SetFlag(*pkShape, NiAVObject::SELECTIVE_UPDATE_MASK, false);
        pkShape->SetAppCulled(true);
    }
    if (iLOD != NO_LOD && static_cast<std::uint32_t>(iLOD) < m_kSkinGroups.size() && m_kSkinGroups[iLOD]) {
        for (const SkinPair& kPair : *m_kSkinGroups[iLOD]) {
            if (!kPair.m_pkGeometry) continue;
            kPair.m_pkGeometry->SetAppCulled(false);
            SetFlag(*kPair.m_pkGeometry, NiAVObject::SELECTIVE_UPDATE_MASK, true);
            kPair.m_pkGeometry->SetSkinInstance(kPair.m_spSkinInstance);
        }
    }
    m_iLOD = iLOD;
    return true;
}

void NiBoneLODController::ReapplyLOD() {
    const std::int32_t iLOD = m_iLOD;
    m_iLOD = NO_LOD;
    SetBoneLOD(iLOD);
}

// --- Building --------------------------------------------------------------------------------

void NiBoneLODController::AddBone(std::uint32_t uiGroup, NiAVObject* pkBone) {
    if (uiGroup >= m_kBoneGroups.size()) m_kBoneGroups.resize(uiGroup + 1);
    if (!m_kBoneGroups[uiGroup]) m_kBoneGroups[uiGroup] = std::make_unique<BoneGroup>();
    m_kBoneGroups[uiGroup]->push_back(pkBone);
}

void NiBoneLODController::AddSkinPair(std::uint32_t uiGroup, NiGeometry* pkGeometry, NiSkinInstance* pkSkin) {
    if (uiGroup >= m_kSkinGroups.size()) m_kSkinGroups.resize(uiGroup + 1);
    if (!m_kSkinGroups[uiGroup]) m_kSkinGroups[uiGroup] = std::make_unique<SkinGroup>();
    m_kSkinGroups[uiGroup]->push_back(SkinPair{pkGeometry, pkSkin});
}

void NiBoneLODController::AddShape(NiGeometry* pkShape) {
    m_kShapes.push_back(pkShape);
}

const NiBoneLODController::BoneGroup* NiBoneLODController::GetBoneGroup(std::uint32_t uiGroup) const {
    return uiGroup < m_kBoneGroups.size() ? m_kBoneGroups[uiGroup].get() : nullptr;
}

const NiBoneLODController::SkinGroup* NiBoneLODController::GetSkinGroup(std::uint32_t uiGroup) const {
    return uiGroup < m_kSkinGroups.size() ? m_kSkinGroups[uiGroup].get() : nullptr;
}

// --- Stream ----------------------------------------------------------------------------------

void NiBoneLODController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadValue(m_iLOD);
    kStream.ReadValue(m_uiNumLODs);
    m_kBoneGroups.clear();
    m_kSkinGroups.clear();
    m_kShapes.clear();

    std::uint32_t uiGroups = 0;
    if (!ReadCount(kStream, uiGroups, 4)) return;
    m_kBoneGroups.resize(uiGroups);
    for (std::unique_ptr<BoneGroup>& pkGroup : m_kBoneGroups) {
        std::uint32_t uiBones = 0;
        if (!ReadCount(kStream, uiBones, 4)) return;
        pkGroup = std::make_unique<BoneGroup>(uiBones, nullptr);
        for (std::uint32_t i = 0; i < uiBones; ++i) kStream.ReadLinkId();
    }
    if (!ReadCount(kStream, uiGroups, 4)) return;
    m_kSkinGroups.resize(uiGroups);
    for (std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        std::uint32_t uiPairs = 0;
        if (!ReadCount(kStream, uiPairs, 8)) return;
        pkGroup = std::make_unique<SkinGroup>(uiPairs);
        for (std::uint32_t i = 0; i < uiPairs; ++i) {
            kStream.ReadLinkId();
            kStream.ReadLinkId();
        }
    }
    std::uint32_t uiShapes = 0;
    if (!ReadCount(kStream, uiShapes, 4)) return;
    m_kShapes.assign(uiShapes, nullptr);
    for (std::uint32_t i = 0; i < uiShapes; ++i) kStream.ReadLinkId();
}

void NiBoneLODController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    for (std::unique_ptr<BoneGroup>& pkGroup : m_kBoneGroups) {
        if (!pkGroup) continue;
        for (NiAVObject*& rpkBone : *pkGroup) {
            rpkBone = NiCheckedLink<NiAVObject>(kStream, kStream.NextLinkedObject(),
                                                "NIF file gives a bone level-of-detail controller a bone that is not a scene object.");
        }
    }
    for (std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        if (!pkGroup) continue;
        for (SkinPair& kPair : *pkGroup) {
            kPair.m_pkGeometry = NiCheckedLink<NiGeometry>(
                kStream, kStream.NextLinkedObject(), "NIF file gives a bone level-of-detail controller a skin shape that is not geometry.");
            kPair.m_spSkinInstance = NiCheckedLink<NiSkinInstance>(
                kStream, kStream.NextLinkedReference(),
                "NIF file gives a bone level-of-detail controller a skin instance of another class.");
        }
    }
    for (NiGeometry*& rpkShape : m_kShapes) {
        rpkShape = NiCheckedLink<NiGeometry>(kStream, kStream.NextLinkedObject(),
                                             "NIF file gives a bone level-of-detail controller a shape that is not geometry.");
    }
}

void NiBoneLODController::CompleteLoad(NiObjectStream& kStream) {
    NiTimeController::CompleteLoad(kStream);
    ReapplyLOD();
}

bool NiBoneLODController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    for (const std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        if (!pkGroup) continue;
        for (const SkinPair& kPair : *pkGroup) {
            if (kPair.m_spSkinInstance) kPair.m_spSkinInstance->RegisterForSave(kStream);
        }
    }
    return true;
}

void NiBoneLODController::WriteToStream(NiObjectStream& kStream) {
    NiTimeController::WriteToStream(kStream);
    kStream.WriteValue(m_iLOD);
    kStream.WriteValue(m_uiNumLODs);
    kStream.WriteValue(GetBoneGroupCount());
    for (const std::unique_ptr<BoneGroup>& pkGroup : m_kBoneGroups) {
        kStream.WriteValue(pkGroup ? static_cast<std::uint32_t>(pkGroup->size()) : 0u);
        if (!pkGroup) continue;
        for (const NiAVObject* pkBone : *pkGroup) kStream.WriteLink(pkBone);
    }
    kStream.WriteValue(GetSkinGroupCount());
    for (const std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        kStream.WriteValue(pkGroup ? static_cast<std::uint32_t>(pkGroup->size()) : 0u);
        if (!pkGroup) continue;
        for (const SkinPair& kPair : *pkGroup) {
            kStream.WriteLink(kPair.m_pkGeometry);
            kStream.WriteLink(kPair.m_spSkinInstance);
        }
    }
    kStream.WriteValue(static_cast<std::uint32_t>(m_kShapes.size()));
    for (const NiGeometry* pkShape : m_kShapes) kStream.WriteLink(pkShape);
}

// --- Comparing and describing ----------------------------------------------------------------

bool NiBoneLODController::EqualsObject(const NiObject* pkOther) const {
    if (!NiTimeController::EqualsObject(pkOther)) return false;
    const auto& kOther = *static_cast<const NiBoneLODController*>(pkOther);
    if (m_iLOD != kOther.m_iLOD || m_uiNumLODs != kOther.m_uiNumLODs ||
        m_kBoneGroups.size() != kOther.m_kBoneGroups.size() || m_kSkinGroups.size() != kOther.m_kSkinGroups.size() ||
        m_kShapes.size() != kOther.m_kShapes.size()) {
        return false;
    }
    if (m_bComparing) return true;
    m_bComparing = true;
    const bool bEqual = EqualGroups(kOther);
    m_bComparing = false;
    return bEqual;
}

bool NiBoneLODController::EqualGroups(const NiBoneLODController& kOther) const {
    for (std::size_t i = 0; i < m_kBoneGroups.size(); ++i) {
        const BoneGroup* pkMine = m_kBoneGroups[i].get();
        const BoneGroup* pkTheirs = kOther.m_kBoneGroups[i].get();
        if (!pkMine || !pkTheirs) {
            if (pkMine || pkTheirs) return false;
            continue;
        }
        if (pkMine->size() != pkTheirs->size()) return false;
        for (std::size_t j = 0; j < pkMine->size(); ++j) {
            if (!NiEqualLinks((*pkMine)[j], (*pkTheirs)[j])) return false;
        }
    }
    for (std::size_t i = 0; i < m_kSkinGroups.size(); ++i) {
        const SkinGroup* pkMine = m_kSkinGroups[i].get();
        const SkinGroup* pkTheirs = kOther.m_kSkinGroups[i].get();
        if (!pkMine || !pkTheirs) {
            if (pkMine || pkTheirs) return false;
            continue;
        }
        if (pkMine->size() != pkTheirs->size()) return false;
        for (std::size_t j = 0; j < pkMine->size(); ++j) {
            if (!NiEqualLinks((*pkMine)[j].m_pkGeometry, (*pkTheirs)[j].m_pkGeometry) ||
                !NiEqualLinks((*pkMine)[j].m_spSkinInstance, (*pkTheirs)[j].m_spSkinInstance)) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < m_kShapes.size(); ++i) {
        if (!NiEqualLinks(m_kShapes[i], kOther.m_kShapes[i])) return false;
    }
    return true;
}

void NiBoneLODController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeInt("m_iLOD", m_iLOD));
    kLines.Add(NiDescribeUInt("m_uiNumLODs", m_uiNumLODs));
}

// --- Cloning ---------------------------------------------------------------------------------

void NiBoneLODController::FillClone(NiBoneLODController* pkClone, NiCloneContext& kContext) {
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_iLOD = m_iLOD;
    pkClone->m_uiNumLODs = m_uiNumLODs;
}

void NiBoneLODController::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    auto* pkClone = NiDynamicCast<NiBoneLODController>(kContext.FindClone(this));
    if (!pkClone || pkClone == this) return;

    pkClone->m_kBoneGroups.clear();
    pkClone->m_kBoneGroups.resize(m_kBoneGroups.size());
    for (std::size_t i = 0; i < m_kBoneGroups.size(); ++i) {
        if (!m_kBoneGroups[i]) continue;
        auto pkGroup = std::make_unique<BoneGroup>();
        pkGroup->reserve(m_kBoneGroups[i]->size());
        for (NiAVObject* pkBone : *m_kBoneGroups[i]) pkGroup->push_back(CopyOf(kContext, pkBone));
        pkClone->m_kBoneGroups[i] = std::move(pkGroup);
    }
    pkClone->m_kSkinGroups.clear();
    pkClone->m_kSkinGroups.resize(m_kSkinGroups.size());
    for (std::size_t i = 0; i < m_kSkinGroups.size(); ++i) {
        if (!m_kSkinGroups[i]) continue;
        auto pkGroup = std::make_unique<SkinGroup>();
        pkGroup->reserve(m_kSkinGroups[i]->size());
        for (const SkinPair& kPair : *m_kSkinGroups[i]) {
            SkinPair kCopy;
            kCopy.m_pkGeometry = CopyOf(kContext, kPair.m_pkGeometry);
            if (NiSkinInstance* pkSkin = kPair.m_spSkinInstance) {
                // A skin instance the geometry's own copy already copied is shared with it.
                NiObject* pkSkinCopy = kContext.FindClone(pkSkin);
                if (!pkSkinCopy) {
                    pkSkinCopy = pkSkin->MakeClone(kContext);
                    pkSkin->FinishClone(kContext);
                }
                kCopy.m_spSkinInstance = static_cast<NiSkinInstance*>(pkSkinCopy);
            }
            pkGroup->push_back(std::move(kCopy));
        }
        pkClone->m_kSkinGroups[i] = std::move(pkGroup);
    }
    pkClone->m_kShapes.clear();
    pkClone->m_kShapes.reserve(m_kShapes.size());
    for (NiGeometry* pkShape : m_kShapes) pkClone->m_kShapes.push_back(CopyOf(kContext, pkShape));
    pkClone->ReapplyLOD();
}
