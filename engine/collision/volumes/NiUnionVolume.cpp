/*
 * Treats a list of owned volumes as one volume by passing each operation on to the children, which
 * may be unions themselves. Children are matched by position in UpdateWorld and Equals, so their
 * order matters. The union deletes its children explicitly, and the array only holds the pointers.
 * Reading recurses through CreateFromStream, with a per-thread counter limiting the depth.
 */
#include "engine/collision/volumes/NiUnionVolume.h"

#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>

namespace {

// The shortest complete child record: a kind and a u32 (an empty union).
constexpr std::uint32_t kSmallestChildRecord = 8;

// Unions being read on this thread, outermost first.
thread_local unsigned int tl_uiReadNesting = 0;

// Counts one level for as long as it lives, so each way out of ReadFromStream, early returns
// included, takes the level off again.
class ReadNestingScope {
public:
    ReadNestingScope() { ++tl_uiReadNesting; }
    ~ReadNestingScope() { --tl_uiReadNesting; }
    ReadNestingScope(const ReadNestingScope&) = delete;
    ReadNestingScope& operator=(const ReadNestingScope&) = delete;
};

}  // namespace

NiUnionVolume::~NiUnionVolume() {
    RemoveAllChildren();
}

void NiUnionVolume::AddChild(NiCollisionVolume* pkChild) {
    if (!pkChild) return;
    // A child it already owns stays where it is: listed twice it would be deleted twice.
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (m_kChildren.GetAt(i) == pkChild) return;
    }
    m_kChildren.Add(pkChild);
}

void NiUnionVolume::RemoveAllChildren() {
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) delete m_kChildren.GetAt(i);
    m_kChildren.RemoveAll();
}

bool NiUnionVolume::ReadFromStream(NiObjectStream& kStream) {
    // A union that is read into again drops its old children first, even if the read then fails.
    RemoveAllChildren();
    // Tested before this union is counted: the outermost sees 0, the 16th level sees 15 and is
    // read, and the 17th sees 16 and is refused.
    if (tl_uiReadNesting >= MAX_NESTING) {
        kStream.ReportDamage("NIF file nests collision volume unions too deeply.");
        return false;
    }
    const ReadNestingScope kScope;
    std::uint32_t uiCount = 0;
    // The count is checked against the smallest record before any room is made, so a damaged count
    // cannot ask for a huge array.
    if (!kStream.ReadValue(uiCount) || !kStream.CheckCount(uiCount, kSmallestChildRecord)) return false;
    // Room for all at once: growing one by one would copy the array once per child.
    if (uiCount > m_kChildren.GetCapacity()) m_kChildren.SetCapacity(uiCount);
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        NiCollisionVolume* pkChild = CreateFromStream(kStream);
        // Children read before the failure stay in the list and are deleted with the union.
        if (!pkChild) return false;
        m_kChildren.Add(pkChild);
    }
    return true;
}

void NiUnionVolume::WriteToStream(NiObjectStream& kStream) const {
    WriteKind(kStream);
    kStream.WriteValue(m_kChildren.GetSize());
    for (std::uint32_t i = 0; i < m_kChildren.GetSize(); ++i) {
        if (const NiCollisionVolume* pkChild = m_kChildren.GetAt(i)) pkChild->WriteToStream(kStream);
    }
}

void NiUnionVolume::UpdateWorld(const NiCollisionVolume& kModel, const NiXform& kTransform) {
    const auto* pkModel = AsKind<NiUnionVolume>(kModel);
    if (!pkModel) return;
    // With 3 children here and 2 in the model, children 0 and 1 are updated and child 2 keeps its
    // place. A pair of different kinds is also left as it is.
    const std::uint32_t uiShared = std::min(GetChildCount(), pkModel->GetChildCount());
    for (std::uint32_t i = 0; i < uiShared; ++i) {
        NiCollisionVolume* pkChild = GetChild(i);
        const NiCollisionVolume* pkModelChild = pkModel->GetChild(i);
        if (pkChild && pkModelChild) pkChild->UpdateWorld(*pkModelChild, kTransform);
    }
}

NiCollisionVolume* NiUnionVolume::CreateDefault() const {
    auto* pkUnion = new NiUnionVolume();
    for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
        // Keeps the kinds in the same order, which lets UpdateWorld pair each new child with its
        // source.
        if (const NiCollisionVolume* pkChild = GetChild(i)) pkUnion->AddChild(pkChild->CreateDefault());
    }
    return pkUnion;
}

NiCollisionVolume* NiUnionVolume::Clone() const {
    auto* pkUnion = new NiUnionVolume();
    for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
        if (const NiCollisionVolume* pkChild = GetChild(i)) pkUnion->AddChild(pkChild->Clone());
    }
    return pkUnion;
}

void NiUnionVolume::CopyFrom(const NiCollisionVolume& kOther) {
    const auto* pkOther = AsKind<NiUnionVolume>(kOther);
    // Copying a union onto itself stops here, so its children are not replaced and pointers to
    // them stay good.
    if (!pkOther || pkOther == this) return;
    // The copies are made before the old children go: the other union may be one of them.
    NiTPlainArray<NiCollisionVolume> kCopies(std::max(pkOther->GetChildCount(), 2u), 1);
    for (std::uint32_t i = 0; i < pkOther->GetChildCount(); ++i) {
        const NiCollisionVolume* pkChild = pkOther->GetChild(i);
        if (!pkChild) continue;
        NiCollisionVolume* pkCopy = pkChild->CreateDefault();
        // A half-space keeps its own point in CopyFrom, so its copy here has the default point,
        // whereas Clone would carry the point over.
        pkCopy->CopyFrom(*pkChild);
        kCopies.Add(pkCopy);
    }
    // The other union may be deleted by this call, so nothing below reads from it.
    RemoveAllChildren();
    if (kCopies.GetSize() > m_kChildren.GetCapacity()) m_kChildren.SetCapacity(kCopies.GetSize());
    for (std::uint32_t i = 0; i < kCopies.GetSize(); ++i) m_kChildren.Add(kCopies.GetAt(i));
}

bool NiUnionVolume::Equals(const NiCollisionVolume& kOther) const {
    const auto* pkOther = AsKind<NiUnionVolume>(kOther);
    if (!pkOther || GetChildCount() != pkOther->GetChildCount()) return false;
    for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
        const NiCollisionVolume* pkChild = GetChild(i);
        const NiCollisionVolume* pkOtherChild = pkOther->GetChild(i);
        if (!pkChild || !pkOtherChild) {
            // Two empty slots count as equal, an empty one against a child does not.
            if (pkChild != pkOtherChild) return false;
        } else if (!pkChild->Equals(*pkOtherChild)) {
            return false;
        }
    }
    return true;
}

void NiUnionVolume::Describe(const char* pcLabel, NiDescription& kLines) const {
    DescribeKind(pcLabel, "UNION_BV", kLines);
    for (std::uint32_t i = 0; i < GetChildCount(); ++i) {
        char acChildLabel[32];
        // The longest label, 9 characters of text and up to 11 for the number, fits the 32 with
        // its end mark. Children of a nested union get the same indent as their parent.
        std::snprintf(acChildLabel, sizeof(acChildLabel), "   child %i", static_cast<int>(i));
        if (const NiCollisionVolume* pkChild = GetChild(i)) pkChild->Describe(acChildLabel, kLines);
    }
}
