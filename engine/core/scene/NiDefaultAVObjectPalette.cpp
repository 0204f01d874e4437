/*
 * Answers name lookups from a map that fills itself on demand: a name not yet stored is searched
 * in the tree below the scene root, and the result is kept for the next call. A stored null stands
 * for a remembered miss. The pointers hold no references, so after a load the entries outside the
 * root's tree are dropped. Cloning takes two passes: MakeClone makes an empty palette with the
 * same miss setting, and FinishClone fills it once the copies of the scene objects can be looked
 * up.
 */
#include "engine/core/scene/NiDefaultAVObjectPalette.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"

#include <vector>

NI_IMPLEMENT_TYPE(NiDefaultAVObjectPalette, NiAVObjectPalette);
NI_IMPLEMENT_CREATE_OBJECT(NiDefaultAVObjectPalette);

namespace {

// Each entry costs a file at least its name's length and its link.
constexpr std::uint32_t kMinEntryBytes = 8;

using EntryMap = NiTStringPointerMap<NiAVObject*>;

// Whether `fnTest(name, object)` holds for every entry; stops at the first that fails.
template <class Test>
bool AllEntries(const EntryMap& kMap, Test&& fnTest) {
    // NextEntry fills both outputs and moves the position on; a null position ends the walk, so an
    // empty map gives true.
    for (auto kPos = kMap.FirstPosition(); kPos;) {
        const char* pcName = nullptr;
        NiAVObject* pkObject = nullptr;
        kMap.NextEntry(kPos, pcName, pkObject);
        if (!fnTest(pcName, pkObject)) return false;
    }
    return true;
}

template <class Visit>
void ForEachEntry(const EntryMap& kMap, Visit&& fnVisit) {
    // The visitor gives no answer, so the wrapper returns true for it and the walk runs to the
    // end.
    AllEntries(kMap, [&fnVisit](const char* pcName, NiAVObject* pkObject) {
        fnVisit(pcName, pkObject);
        return true;
    });
}

bool IsInTree(const NiAVObject* pkObject, const NiAVObject* pkRoot) {
    // The walk starts at the object itself, so the root counts as part of its own tree. A null
    // object is in no tree.
    for (const NiAVObject* pkWalk = pkObject; pkWalk; pkWalk = pkWalk->GetParent()) {
        if (pkWalk == pkRoot) return true;
    }
    return false;
}

}  // namespace

NiDefaultAVObjectPalette::NiDefaultAVObjectPalette(NiAVObject* pkRoot) : m_kHash(MAP_BUCKETS), m_pkScene(pkRoot) {}

NiDefaultAVObjectPalette::~NiDefaultAVObjectPalette() = default;

NiAVObject* NiDefaultAVObjectPalette::FindObject(const char* pcName) {
    NiAVObject* pkObject = nullptr;
    // A stored null is a hit as well and ends the lookup without a search. Switching the miss
    // setting off does not clear such entries; they stay until the name is stored anew.
    if (m_kHash.GetAt(pcName, pkObject)) return pkObject;
    if (!m_pkScene) return nullptr;
    pkObject = m_pkScene->FindByName(pcName);
    // With misses not remembered, an unknown name is searched again at each call, so an object
    // added to the tree later is still found.
    if (pkObject || m_bRememberMisses) m_kHash.SetAt(pcName, pkObject);
    return pkObject;
}

void NiDefaultAVObjectPalette::StoreObject(const char* pcName, NiAVObject* pkObject) {
    if (pkObject || m_bRememberMisses) {
        m_kHash.SetAt(pcName, pkObject);
    } else {
        // Dropping the entry, rather than storing null, makes the next FindObject search the tree
        // again.
        m_kHash.RemoveAt(pcName);
    }
}

// --- Stream --------------------------------------------------------------------------------

void NiDefaultAVObjectPalette::ReadFromStream(NiObjectStream& kStream) {
    NiAVObjectPalette::ReadFromStream(kStream);
    m_pkScene = NiDynamicCast<NiAVObject>(kStream.ReadObjectLink());
    std::uint32_t uiCount = 0;
    // The count is checked against the least size of an entry before the loop trusts it: 100
    // entries stand for at least 800 bytes.
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, kMinEntryBytes)) return;
    for (std::uint32_t i = 0; i < uiCount && !kStream.IsDamaged(); ++i) {
        char* pcName = nullptr;
        kStream.ReadCString(pcName);
        NiAVObject* pkObject = NiDynamicCast<NiAVObject>(kStream.ReadObjectLink());
        // An entry without a name, or whose link gives no scene object, has still been read in
        // full, so the next one starts at the right place. A saved miss therefore does not come
        // back. The map copies the name, which lets the buffer be freed next.
        if (pcName && pkObject) m_kHash.SetAt(pcName, pkObject);
        delete[] pcName;
    }
}

void NiDefaultAVObjectPalette::CompleteLoad(NiObjectStream& kStream) {
    NiAVObjectPalette::CompleteLoad(kStream);
    // The palette holds no references: an object outside the root's tree may be gone
    // once the load lets go of it, so only the tree's objects are kept.
    std::vector<const char*> kStrays;
    // Names are gathered first and removed after the walk, so that the map does not change under
    // the position. Without a root all entries are strays.
    ForEachEntry(m_kHash, [&](const char* pcName, NiAVObject* pkObject) {
        if (!m_pkScene || !IsInTree(pkObject, m_pkScene)) kStrays.push_back(pcName);
    });
    // The names are the map's own copies: each stays valid until its own removal.
    for (const char* pcName : kStrays) m_kHash.RemoveAt(pcName);
}

void NiDefaultAVObjectPalette::WriteToStream(NiObjectStream& kStream) {
    NiAVObjectPalette::WriteToStream(kStream);
    kStream.WriteLink(m_pkScene);
    // The count includes remembered misses, and the loop below writes them too with a null link;
    // the two must agree for the reader to stay in step.
    kStream.WriteValue(m_kHash.GetCount());
    ForEachEntry(m_kHash, [&kStream](const char* pcName, NiAVObject* pkObject) {
        kStream.WriteCString(pcName);
        kStream.WriteLink(pkObject);
    });
}

// --- Compare, describe, copy ---------------------------------------------------------------

bool NiDefaultAVObjectPalette::EqualsObject(const NiObject* pkOther) const {
    if (!NiAVObjectPalette::EqualsObject(pkOther)) return false;
    // The other's search may remember what it finds, which changes no answer it gives.
    auto* pkPalette = const_cast<NiDefaultAVObjectPalette*>(static_cast<const NiDefaultAVObjectPalette*>(pkOther));
    // The counts are compared before any search, because FindObject may add entries to the other
    // palette.
    if (m_kHash.GetCount() != pkPalette->m_kHash.GetCount()) return false;
    // A remembered miss matches a name the other finds nothing for.
    return AllEntries(m_kHash, [pkPalette](const char* pcName, NiAVObject* pkObject) {
        // Found or not found is what counts, not which object: equal scenes hold different
        // objects.
        return (pkPalette->FindObject(pcName) != nullptr) == (pkObject != nullptr);
    });
}

void NiDefaultAVObjectPalette::DescribeFields(NiDescription& kLines) const {
    NiAVObjectPalette::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(NiAVObjectPalette::ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
}

NiObject* NiDefaultAVObjectPalette::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new NiDefaultAVObjectPalette();
    // The root and the entries are left out here, as their copies may not exist yet; FinishClone
    // adds them.
    NiAVObjectPalette::FillClone(pkClone, kContext);
    pkClone->m_bRememberMisses = m_bRememberMisses;
    return pkClone;
}

void NiDefaultAVObjectPalette::FinishClone(NiCloneContext& kContext) {
    NiAVObjectPalette::FinishClone(kContext);
    auto* pkCopy = static_cast<NiDefaultAVObjectPalette*>(kContext.FindClone(this));
    // If the context names this palette as its own copy, filling it would change the map during
    // the walk.
    if (!pkCopy || pkCopy == this) return;
    if (NiObject* pkRootCopy = kContext.FindClone(m_pkScene)) pkCopy->m_pkScene = NiDynamicCast<NiAVObject>(pkRootCopy);
    ForEachEntry(m_kHash, [pkCopy, &kContext](const char* pcName, NiAVObject* pkObject) {
        if (!pkObject) {
            // The null is kept because MakeClone has already copied the miss setting; with the
            // setting off this stores nothing.
            pkCopy->StoreObject(pcName, nullptr);
        } else if (auto* pkObjectCopy = NiDynamicCast<NiAVObject>(kContext.FindClone(pkObject))) {
            // An object without a copy gets no entry, so the copied palette does not point into
            // the original scene.
            pkCopy->StoreObject(pcName, pkObjectCopy);
        }
    });
}
