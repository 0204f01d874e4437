/*
 * Culls its children like a plain node and then applies its sorting mode to the entries they
 * appended to the visible set. The mode is also streamed, compared and cloned with the node.
 */
#include "engine/core/scene/NiSortAdjustNode.h"

#include "engine/core/camera/NiCuller.h"
#include "engine/core/camera/NiVisibleSet.h"
#include "engine/core/geometry/NiGeometry.h"
#include "engine/core/stream/NiObjectStream.h"

NI_IMPLEMENT_TYPE(NiSortAdjustNode, NiNode);
NI_IMPLEMENT_CREATE_AND_CLONE(NiSortAdjustNode);

void NiSortAdjustNode::AcceptVisible(NiCuller& kCuller) {
    NiVisibleSet* pkSet = kCuller.GetVisibleSet();
    // The count before the children are submitted separates their entries from earlier ones: with
    // 5 before and 8 after, entries 5 to 7 are marked.
    const std::uint32_t uiFirst = pkSet ? pkSet->GetCount() : 0;
    NiNode::AcceptVisible(kCuller);
    // The set may be another one now only if a child swapped it; then nothing is marked.
    if (!pkSet || kCuller.GetVisibleSet() != pkSet) return;
    for (std::uint32_t i = uiFirst; i < pkSet->GetCount(); ++i) {
        if (NiGeometry* pkGeometry = pkSet->GetAt(i)) ApplySortingMode(*pkGeometry);
    }
}

void NiSortAdjustNode::ReadFromStream(NiObjectStream& kStream) {
    NiNode::ReadFromStream(kStream);
    std::int32_t iMode = 0;
    kStream.ReadValue(iMode);
    // Modes past the known ones fall back to the default; negative values are kept.
    m_iSortingMode = iMode >= 2 ? SORTING_INHERIT : iMode;
    // The unused link still has to be read, or whatever follows it in the file would be read from
    // the wrong place.
    if (kStream.GetFileVersion() < OLD_LINK_VERSION) kStream.ReadLinkId();
}

void NiSortAdjustNode::ResolveLinks(NiObjectStream& kStream) {
    NiNode::ResolveLinks(kStream);
    // Takes the link read above out of the sequence and drops it, so the next taker gets its own.
    if (kStream.GetFileVersion() < OLD_LINK_VERSION) kStream.NextLinkedObject();
}

void NiSortAdjustNode::WriteToStream(NiObjectStream& kStream) {
    NiNode::WriteToStream(kStream);
    kStream.WriteValue(m_iSortingMode);
}

bool NiSortAdjustNode::EqualsObject(const NiObject* pkOther) const {
    // The cast relies on the base comparison having refused objects of another type.
    return NiNode::EqualsObject(pkOther) &&
           m_iSortingMode == static_cast<const NiSortAdjustNode*>(pkOther)->m_iSortingMode;
}

void NiSortAdjustNode::FillClone(NiSortAdjustNode* pkClone, NiCloneContext& kContext) {
    NiNode::FillClone(pkClone, kContext);
    pkClone->m_iSortingMode = m_iSortingMode;
}
