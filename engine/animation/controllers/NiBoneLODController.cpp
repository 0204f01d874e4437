/*
 * Applies a level of detail by setting the selective-update flag on bones and the culled flag on
 * skinned shapes, then giving each shape of the level its skin instance. SetBoneLOD does the
 * switching, and loading and cloning both end in ReapplyLOD, which runs it again on the held level
 * once the bones and shapes are known. Loading goes in three steps: ReadFromStream sizes the
 * lists, ResolveLinks fills them in the same order, and CompleteLoad applies the level. A null
 * entry in a group list is an absent group, so the code that walks those lists tests for it.
 */
#include "engine/animation/controllers/NiBoneLODController.h"

#include "engine/animation/library/NiStreamLinks.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>

NI_IMPLEMENT_TYPE(NiBoneLODController, NiTimeController);
NI_IMPLEMENT_CREATE_AND_CLONE(NiBoneLODController);

namespace {

// Changes only the bits in usMask and keeps the object's other flags. The bit operations are done
// in int, hence the cast back to 16 bits.
void SetFlag(NiAVObject& kObject, std::uint16_t usMask, bool bSet) {
    const std::uint16_t usFlags = kObject.GetFlags();
    kObject.SetFlags(static_cast<std::uint16_t>(bSet ? (usFlags | usMask) : (usFlags & ~usMask)));
}

// Groups from the level's own on are enabled; an absent group at the level enables none.
void EnableBoneGroups(const std::vector<std::unique_ptr<NiBoneLODController::BoneGroup>>& kGroups,
                      std::int32_t iLOD) {
    bool bEnabled = false;
    for (std::size_t i = 0; i < kGroups.size(); ++i) {
        // Skipping comes before the level test, which is why an absent group at the level never
        // turns bEnabled on for the groups after it.
        if (!kGroups[i]) continue;
        // The signed 64-bit comparison keeps NO_LOD (-1) from matching an index, so that level
        // switches the listed bones off. With three groups and level 1, group 0 is switched off
        // and groups 1 and 2 on.
        if (static_cast<std::int64_t>(i) == iLOD) bEnabled = true;
        for (NiAVObject* pkBone : *kGroups[i]) {
            // A bone listed in several groups keeps the flag of the last one: in groups 0 and 2 at
            // level 1 it is switched off, then on again.
            if (pkBone) SetFlag(*pkBone, NiAVObject::SELECTIVE_UPDATE_MASK, bEnabled);
        }
    }
}

// A shown shape is drawn and takes part in selective updates; a hidden one does neither.
void Show(NiGeometry& kShape, bool bShown) {
    kShape.SetAppCulled(!bShown);
    SetFlag(kShape, NiAVObject::SELECTIVE_UPDATE_MASK, bShown);
}

void ShowSkins(const NiBoneLODController::SkinGroup& kSkins) {
    for (const NiBoneLODController::SkinPair& kPair : kSkins) {
        if (!kPair.m_pkGeometry) continue;
        Show(*kPair.m_pkGeometry, true);
        // One shape can appear in several groups with a different skin instance in each, so the
        // instance is set at every switch and not just when the shape was hidden.
        kPair.m_pkGeometry->SetSkinInstance(kPair.m_spSkinInstance);
    }
}

// The copy made in the same clone operation, or the object itself.
template <class T>
T* CopyOf(NiCloneContext& kContext, T* pkObject) {
    if (!pkObject) return nullptr;
    T* pkCopy = NiDynamicCast<T>(kContext.FindClone(pkObject));
    // A bone or shape that was not part of the clone operation is kept as it is, and both
    // controllers then point at the same object.
    return pkCopy ? pkCopy : pkObject;
}

// The least each entry of a counted list takes in the file: a group starts with its
// member count, a bone or shape is one link, a skin pair two.
constexpr std::uint32_t COUNT_BYTES = 4;
constexpr std::uint32_t LINK_BYTES = 4;
constexpr std::uint32_t SKIN_PAIR_BYTES = 2 * LINK_BYTES;

// False when the count cannot be read or fails the stream's check. Callers must stop then, before
// they size a list from the count.
bool ReadCount(NiObjectStream& kStream, std::uint32_t& ruiCount, std::uint32_t uiEntryBytes) {
    return kStream.ReadValue(ruiCount) && kStream.CheckCount(ruiCount, uiEntryBytes);
}

// Group uiGroup, made (with any absent groups before it) when it does not exist yet.
template <class Group>
Group& MakeGroup(std::vector<std::unique_ptr<Group>>& kGroups, std::uint32_t uiGroup) {
    // New entries are null, so adding to group 3 of a list that holds only group 0 leaves groups 1
    // and 2 absent.
    if (uiGroup >= kGroups.size()) kGroups.resize(uiGroup + 1);
    if (!kGroups[uiGroup]) kGroups[uiGroup] = std::make_unique<Group>();
    return *kGroups[uiGroup];
}

template <class Group>
const Group* FindGroup(const std::vector<std::unique_ptr<Group>>& kGroups, std::uint32_t uiGroup) {
    // Null stands both for an index past the end and for an absent group; callers need not tell
    // them apart.
    return uiGroup < kGroups.size() ? kGroups[uiGroup].get() : nullptr;
}

// Lists of equal length are equal when the same groups are present and their members pair
// up under bEqualMembers.
template <class Group, class EqualMembers>
bool EqualGroupLists(const std::vector<std::unique_ptr<Group>>& kMine,
                     const std::vector<std::unique_ptr<Group>>& kTheirs, EqualMembers bEqualMembers) {
    // This form of std::equal takes no end for the second list, so kTheirs must be at least as
    // long as kMine.
    return std::equal(kMine.begin(), kMine.end(), kTheirs.begin(),
                      [&](const std::unique_ptr<Group>& pkMine, const std::unique_ptr<Group>& pkTheirs) {
                          // An absent group equals only another absent one; a group that is
                          // present but empty counts as different.
                          if (!pkMine || !pkTheirs) return !pkMine && !pkTheirs;
                          // The lengths of the groups themselves have not been compared yet, so
                          // both ends are passed and a difference in length makes them unequal.
                          return std::equal(pkMine->begin(), pkMine->end(), pkTheirs->begin(), pkTheirs->end(),
                                            bEqualMembers);
                      });
}

// The groups with each member copied by kCopyMember; absent groups stay absent.
template <class Group, class CopyMember>
std::vector<std::unique_ptr<Group>> CopyGroupList(const std::vector<std::unique_ptr<Group>>& kGroups,
                                                  CopyMember kCopyMember) {
    // Starts with a null entry for each source group, so skipping an absent one keeps the later
    // groups at their own index, which is their level.
    std::vector<std::unique_ptr<Group>> kCopies(kGroups.size());
    for (std::size_t i = 0; i < kGroups.size(); ++i) {
        if (!kGroups[i]) continue;
        kCopies[i] = std::make_unique<Group>();
        kCopies[i]->reserve(kGroups[i]->size());
        for (const auto& kMember : *kGroups[i]) kCopies[i]->push_back(kCopyMember(kMember));
    }
    return kCopies;
}

}  // namespace

NiBoneLODController::NiBoneLODController() = default;

NiBoneLODController::~NiBoneLODController() = default;

bool NiBoneLODController::HasValidTarget() const {
    return NiDynamicCast<NiNode>(static_cast<NiObject*>(m_pTarget)) != nullptr;
}

bool NiBoneLODController::SetBoneLOD(std::int32_t iLOD) {
    if (m_uiNumLODs == 0 || iLOD == m_iLOD) return false;
    // The sign is tested before the cast, since a negative level would turn into a large unsigned
    // number. With 3 levels, -1 to 2 pass and 3 is refused. Nothing has been changed up to here,
    // so a refusal leaves the old level in force.
    if (iLOD != NO_LOD && (iLOD < 0 || static_cast<std::uint32_t>(iLOD) >= m_uiNumLODs)) return false;

    EnableBoneGroups(m_kBoneGroups, iLOD);
    // All listed shapes are hidden first and the level's own shown afterwards. The other order
    // would hide the shapes just shown, as a shape can be in both m_kShapes and a skin group. A
    // shape that is only in a skin group is not hidden here.
    for (NiGeometry* pkShape : m_kShapes) {
        if (pkShape) Show(*pkShape, false);
    }
    if (iLOD != NO_LOD) {
        if (const SkinGroup* pkSkins = GetSkinGroup(static_cast<std::uint32_t>(iLOD))) ShowSkins(*pkSkins);
    }
    m_iLOD = iLOD;
    return true;
}

void NiBoneLODController::ReapplyLOD() {
    const std::int32_t iLOD = m_iLOD;
    // SetBoneLOD refuses the level already held, so the held one is put aside first. If the level
    // is then refused because it is out of range or there are no levels, m_iLOD stays NO_LOD; a
    // held NO_LOD changes no bone or shape.
    m_iLOD = NO_LOD;
    SetBoneLOD(iLOD);
}

// --- Building --------------------------------------------------------------------------------

void NiBoneLODController::AddBone(std::uint32_t uiGroup, NiAVObject* pkBone) {
    MakeGroup(m_kBoneGroups, uiGroup).push_back(pkBone);
}

void NiBoneLODController::AddSkinPair(std::uint32_t uiGroup, NiGeometry* pkGeometry, NiSkinInstance* pkSkin) {
    MakeGroup(m_kSkinGroups, uiGroup).push_back(SkinPair{pkGeometry, pkSkin});
}

void NiBoneLODController::AddShape(NiGeometry* pkShape) {
    m_kShapes.push_back(pkShape);
}

const NiBoneLODController::BoneGroup* NiBoneLODController::GetBoneGroup(std::uint32_t uiGroup) const {
    return FindGroup(m_kBoneGroups, uiGroup);
}

const NiBoneLODController::SkinGroup* NiBoneLODController::GetSkinGroup(std::uint32_t uiGroup) const {
    return FindGroup(m_kSkinGroups, uiGroup);
}

// --- Stream ----------------------------------------------------------------------------------

void NiBoneLODController::ReadFromStream(NiObjectStream& kStream) {
    NiTimeController::ReadFromStream(kStream);
    kStream.ReadValue(m_iLOD);
    kStream.ReadValue(m_uiNumLODs);
    // Cleared before the first count is checked, so that an early return leaves no members from
    // before, only lists that are empty or partly sized.
    m_kBoneGroups.clear();
    m_kSkinGroups.clear();
    m_kShapes.clear();

    std::uint32_t uiGroups = 0;
    if (!ReadCount(kStream, uiGroups, COUNT_BYTES)) return;
    m_kBoneGroups.resize(uiGroups);
    for (std::unique_ptr<BoneGroup>& pkGroup : m_kBoneGroups) {
        std::uint32_t uiBones = 0;
        if (!ReadCount(kStream, uiBones, LINK_BYTES)) return;
        // Null placeholders record how many links ResolveLinks has to take for this group; the ids
        // themselves stay with the stream.
        pkGroup = std::make_unique<BoneGroup>(uiBones, nullptr);
        for (std::uint32_t i = 0; i < uiBones; ++i) kStream.ReadLinkId();
    }
    if (!ReadCount(kStream, uiGroups, COUNT_BYTES)) return;
    m_kSkinGroups.resize(uiGroups);
    for (std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        std::uint32_t uiPairs = 0;
        if (!ReadCount(kStream, uiPairs, SKIN_PAIR_BYTES)) return;
        pkGroup = std::make_unique<SkinGroup>(uiPairs);
        for (std::uint32_t i = 0; i < uiPairs; ++i) {
            kStream.ReadLinkId();
            kStream.ReadLinkId();
        }
    }
    std::uint32_t uiShapes = 0;
    if (!ReadCount(kStream, uiShapes, LINK_BYTES)) return;
    m_kShapes.assign(uiShapes, nullptr);
    for (std::uint32_t i = 0; i < uiShapes; ++i) kStream.ReadLinkId();
}

void NiBoneLODController::ResolveLinks(NiObjectStream& kStream) {
    NiTimeController::ResolveLinks(kStream);
    for (std::unique_ptr<BoneGroup>& pkGroup : m_kBoneGroups) {
        // Groups are null here when reading stopped before their count was accepted. No link ids
        // were read for them, so none may be taken.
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
            // Taken as a reference, because the pair holds its skin instance through a counted
            // pointer, while bones and shapes are plain pointers that keep nothing alive.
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
    // Has to wait until the links are resolved: before that the lists hold only null placeholders
    // and applying the level would reach no object.
    ReapplyLOD();
}

bool NiBoneLODController::RegisterForSave(NiObjectStream& kStream) {
    if (!NiTimeController::RegisterForSave(kStream)) return false;
    for (const std::unique_ptr<SkinGroup>& pkGroup : m_kSkinGroups) {
        if (!pkGroup) continue;
        for (const SkinPair& kPair : *pkGroup) {
            // Instances of levels not in force may be held by this controller alone, so they are
            // registered here. Bones and shapes are only linked to, and are not registered by this
            // method.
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
        // The count is written for absent groups too, so the number of groups that follow matches
        // the group count written before them.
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
    // The length checks are also a precondition of EqualGroups, which walks the other controller's
    // lists by the lengths of this one's.
    if (m_iLOD != kOther.m_iLOD || m_uiNumLODs != kOther.m_uiNumLODs ||
        m_kBoneGroups.size() != kOther.m_kBoneGroups.size() || m_kSkinGroups.size() != kOther.m_kSkinGroups.size() ||
        m_kShapes.size() != kOther.m_kShapes.size()) {
        return false;
    }
    // Back at this same pair of controllers through a bone: the comparison already under
    // way decides.
    return m_kComparingWith.Compare(&kOther, [&] { return EqualGroups(kOther); });
}

// The lists have equal lengths; EqualsObject checked them.
bool NiBoneLODController::EqualGroups(const NiBoneLODController& kOther) const {
    const auto bEqualObjects = [](const NiObject* pkMine, const NiObject* pkTheirs) {
        return NiEqualLinks(pkMine, pkTheirs);
    };
    const auto bEqualPairs = [](const SkinPair& kMine, const SkinPair& kTheirs) {
        return NiEqualLinks(kMine.m_pkGeometry, kTheirs.m_pkGeometry) &&
               NiEqualLinks(kMine.m_spSkinInstance, kTheirs.m_spSkinInstance);
    };
    return EqualGroupLists(m_kBoneGroups, kOther.m_kBoneGroups, bEqualObjects) &&
           EqualGroupLists(m_kSkinGroups, kOther.m_kSkinGroups, bEqualPairs) &&
           std::equal(m_kShapes.begin(), m_kShapes.end(), kOther.m_kShapes.begin(), bEqualObjects);
}

void NiBoneLODController::DescribeFields(NiDescription& kLines) const {
    NiTimeController::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeInt("m_iLOD", m_iLOD));
    kLines.Add(NiDescribeUInt("m_uiNumLODs", m_uiNumLODs));
}

// --- Cloning ---------------------------------------------------------------------------------

void NiBoneLODController::FillClone(NiBoneLODController* pkClone, NiCloneContext& kContext) {
    // Only the numbers are copied at this stage. The lists wait for FinishClone, when the copies
    // of the bones and shapes can be looked up in the context.
    NiTimeController::FillClone(pkClone, kContext);
    pkClone->m_iLOD = m_iLOD;
    pkClone->m_uiNumLODs = m_uiNumLODs;
}

void NiBoneLODController::FinishClone(NiCloneContext& kContext) {
    NiTimeController::FinishClone(kContext);
    auto* pkClone = NiDynamicCast<NiBoneLODController>(kContext.FindClone(this));
    // Without a separate copy there is nothing to fill, and going on with this object would
    // rebuild its own lists.
    if (!pkClone || pkClone == this) return;

    pkClone->m_kBoneGroups =
        CopyGroupList(m_kBoneGroups, [&kContext](NiAVObject* pkBone) { return CopyOf(kContext, pkBone); });
    pkClone->m_kSkinGroups = CopyGroupList(m_kSkinGroups, [&kContext](const SkinPair& kPair) {
        SkinPair kCopy;
        kCopy.m_pkGeometry = CopyOf(kContext, kPair.m_pkGeometry);
        if (NiSkinInstance* pkSkin = kPair.m_spSkinInstance) {
            // A skin instance the geometry's own copy already copied is shared with it.
            NiObject* pkSkinCopy = kContext.FindClone(pkSkin);
            // An instance that has no copy yet, such as one for a level not in force, is copied
            // and finished on the spot.
            if (!pkSkinCopy) {
                pkSkinCopy = pkSkin->MakeClone(kContext);
                pkSkin->FinishClone(kContext);
            }
            kCopy.m_spSkinInstance = static_cast<NiSkinInstance*>(pkSkinCopy);
        }
        return kCopy;
    });
    pkClone->m_kShapes.clear();
    pkClone->m_kShapes.reserve(m_kShapes.size());
    for (NiGeometry* pkShape : m_kShapes) pkClone->m_kShapes.push_back(CopyOf(kContext, pkShape));
    // Comes last because it works on the lists just filled; it sets the flags and skin instances
    // of the copied objects to match the copied level.
    pkClone->ReapplyLOD();
}
