/*
 * Keeps an effect paired with the nodes it reaches and with those it must skip. AddTarget and the
 * detach methods change the effect's own list first and then tell the node, so both sides agree.
 * Loading takes two steps: ReadFromStream takes in link ids, and ResolveLinks later turns them
 * into unaffected nodes. Affected nodes are neither written nor cloned here.
 */
#include "engine/core/effects/NiDynamicEffect.h"

#include "engine/core/object/NiDescribe.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformLock.h"

#include <cstdio>

NI_IMPLEMENT_TYPE(NiDynamicEffect, NiAVObject);

// Constant initialization sets the counter before any constructor can run, even that of a static
// effect in another source file.
constinit std::uint32_t NiDynamicEffect::ms_uiIndexCounter = 1;

namespace {

bool Contains(const NiDynamicEffect::NodeList& kList, const NiNode* pkNode) {
    for (auto kPos = kList.GetHeadPos(); kPos;) {
        if (kList.GetNext(kPos) == pkNode) return true;
    }
    return false;
}

char* DescribeNode(const char* pcLabel, std::uint32_t uiNumber, const NiNode* pkNode) {
    // Room enough for the longest label: "unaffected node[4294967295]" takes 27 characters and the
    // terminator.
    char acName[40];
    std::snprintf(acName, sizeof(acName), "%s[%u]", pcLabel, uiNumber);
    return NiDescribePointer(acName, pkNode);
}

}  // namespace

// The increment is atomic so that effects made on several threads get different indices;
// NiEffectState takes equal indices for the same effect.
NiDynamicEffect::NiDynamicEffect() : m_uiIndex(platform::AtomicIncrement(ms_uiIndexCounter)) {}

NiDynamicEffect::~NiDynamicEffect() {
    DetachAllTargets();
    ClearUnaffectedNodes();
}

// --- Nodes -------------------------------------------------------------------------------------

void NiDynamicEffect::AddTarget(NiNode* pkNode) {
    // A node is listed once at most, so a single Remove in DetachTarget fully undoes this.
    if (!pkNode || IsAffectedNode(pkNode)) return;
    m_kAffectedNodes.AddHead(pkNode);
    pkNode->LinkEffect(this);
}

void NiDynamicEffect::DetachTarget(NiNode* pkNode) {
    if (!pkNode || !IsAffectedNode(pkNode)) return;
    m_kAffectedNodes.Remove(pkNode);
    pkNode->UnlinkEffect(this);
}

void NiDynamicEffect::DetachAllTargets() {
    while (!m_kAffectedNodes.IsEmpty()) {
        // Each pass takes the head off before unlinking it, so the loop shortens the list and ends
        // without holding a position across the change.
        NiNode* pkNode = m_kAffectedNodes.GetHead();
        m_kAffectedNodes.Remove(pkNode);
        pkNode->UnlinkEffect(this);
    }
}

bool NiDynamicEffect::IsAffectedNode(const NiNode* pkNode) const {
    return Contains(m_kAffectedNodes, pkNode);
}

void NiDynamicEffect::AttachUnaffectedNode(NiNode* pkNode) {
    if (pkNode && !IsUnaffectedNode(pkNode)) m_kUnaffectedNodes.AddHead(pkNode);
}

void NiDynamicEffect::DetachUnaffectedNode(NiNode* pkNode) {
    m_kUnaffectedNodes.Remove(pkNode);
}

void NiDynamicEffect::ClearUnaffectedNodes() {
    m_kUnaffectedNodes.RemoveAll();
}

bool NiDynamicEffect::IsUnaffectedNode(const NiNode* pkNode) const {
    return Contains(m_kUnaffectedNodes, pkNode);
}

// --- Stream ------------------------------------------------------------------------------------

void NiDynamicEffect::ReadFromStream(NiObjectStream& kStream) {
    NiAVObject::ReadFromStream(kStream);
    const std::uint32_t uiVersion = kStream.GetFileVersion();
    // Files older than SWITCH_VERSION hold no switch, and their effects load as on.
    m_bOn = true;
    if (uiVersion >= SWITCH_VERSION) kStream.ReadBool(m_bOn);
    if (uiVersion < OLD_LIGHT_LIST_VERSION) {
        std::uint32_t uiCount = 0;
        kStream.ReadValue(uiCount);
        if (!kStream.CheckCount(uiCount, sizeof(std::uint32_t))) return;
        // The old list is read only to move past it: a count of 3 skips three 32-bit values.
        // Nothing of it is kept.
        for (std::uint32_t i = 0; i < uiCount; ++i) {
            std::uint32_t uiUnused = 0;
            kStream.ReadValue(uiUnused);
        }
    }
    if (uiVersion >= UNAFFECTED_VERSION) kStream.ReadLinkIdArray();
}

void NiDynamicEffect::ResolveLinks(NiObjectStream& kStream) {
    NiAVObject::ResolveLinks(kStream);
    // Must be the same version test as in ReadFromStream, because the count and links taken below
    // exist only if ReadLinkIdArray ran there.
    if (kStream.GetFileVersion() < UNAFFECTED_VERSION) return;
    // Written last to first: putting each at the front restores the order.
    const std::uint32_t uiCount = kStream.NextLinkCount();
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        // A link that is no NiNode becomes null here, and AttachUnaffectedNode ignores null and
        // repeated nodes.
        AttachUnaffectedNode(NiDynamicCast<NiNode>(kStream.NextLinkedObject()));
    }
}

void NiDynamicEffect::WriteToStream(NiObjectStream& kStream) {
    NiAVObject::WriteToStream(kStream);
    kStream.WriteBool(m_bOn);
    kStream.WriteValue(m_kUnaffectedNodes.GetSize());
    // A list A, B, C is written as C, B, A; loading puts C, then B, then A at the front, giving A,
    // B, C again.
    for (auto kPos = m_kUnaffectedNodes.GetTailPos(); kPos;) kStream.WriteLink(m_kUnaffectedNodes.GetPrev(kPos));
}

// --- Compare, describe, copy -------------------------------------------------------------------

bool NiDynamicEffect::EqualsObject(const NiObject* pkOther) const {
    if (!NiAVObject::EqualsObject(pkOther)) return false;
    const auto* pkEffect = static_cast<const NiDynamicEffect*>(pkOther);
    // The lists hold no empty entries, so equal counts are equal shapes.
    return m_bOn == pkEffect->m_bOn && m_kAffectedNodes.GetSize() == pkEffect->m_kAffectedNodes.GetSize() &&
           m_kUnaffectedNodes.GetSize() == pkEffect->m_kUnaffectedNodes.GetSize();
}

void NiDynamicEffect::DescribeFields(NiDescription& kLines) const {
    NiAVObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    std::uint32_t uiNumber = 0;
    for (auto kPos = m_kAffectedNodes.GetHeadPos(); kPos; ++uiNumber) {
        kLines.Add(DescribeNode("affected node", uiNumber, m_kAffectedNodes.GetNext(kPos)));
    }
    // The number runs on from the first loop: after two affected nodes the first unaffected one is
    // "unaffected node[2]".
    for (auto kPos = m_kUnaffectedNodes.GetHeadPos(); kPos; ++uiNumber) {
        kLines.Add(DescribeNode("unaffected node", uiNumber, m_kUnaffectedNodes.GetNext(kPos)));
    }
}

// The index is left out on purpose: the clone keeps the one its constructor drew, so an effect
// state can list both.
void NiDynamicEffect::FillClone(NiDynamicEffect* pkClone, NiCloneContext& kContext) {
    NiAVObject::FillClone(pkClone, kContext);
    pkClone->m_bOn = m_bOn;
    pkClone->m_uiUserValue = m_uiUserValue;
    pkClone->m_uiRevID = m_uiRevID;
}
