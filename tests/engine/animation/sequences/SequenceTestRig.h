#pragma once
// A small model for sequence and manager tests: a root node with named bones, a manager on
// the root, and sequences whose slots animate the bones' transforms.

#include "engine/animation/blend/NiBlendInterpolator.h"
#include "engine/animation/interpolators/NiQuatTransform.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/sequences/NiControllerManager.h"
#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/animation/sequences/NiStringPalette.h"
#include "engine/animation/sequences/NiTextKeyExtraData.h"
#include "engine/core/scene/NiNode.h"

#include <string>
#include <utility>
#include <vector>

namespace sequence_test {

inline NiPointer<NiNode> NamedNode(const char* pcName) {
    NiPointer<NiNode> spNode = new NiNode();
    spNode->SetName(pcName);
    return spNode;
}

inline std::string BoneName(std::uint32_t i) {
    return "bone" + std::to_string(i);
}

// A tag naming a transform target in the sequence's palette.
inline NiSequenceTargetTag TransformTag(NiControllerSequence& kSequence, const char* pcTarget) {
    NiSequenceTargetTag kTag;
    kTag.m_spPalette = kSequence.GetStringPalette();
    kTag.m_uiTargetNameOffset = kTag.m_spPalette->AddString(pcTarget);
    kTag.m_uiControllerTypeOffset = kTag.m_spPalette->AddString("NiTransformController");
    return kTag;
}

inline NiQuatTransform TranslateTo(float fX) {
    NiQuatTransform kTransform;
    kTransform.SetTranslate(NiVec3(fX, 0.0f, 0.0f));
    return kTransform;
}

// A sequence over [fFirst, fLast] with one transform slot per named target.
inline NiPointer<NiControllerSequence> TransformSequence(const char* pcName, const std::vector<std::string>& kTargets,
                                                         float fFirst = 0.0f, float fLast = 100.0f,
                                                         std::uint32_t uiCycleType = NiControllerSequence::CLAMP) {
    NiPointer<NiControllerSequence> spSequence =
        new NiControllerSequence(pcName, static_cast<std::uint32_t>(kTargets.size()), 0);
    for (const std::string& kTarget : kTargets) {
        spSequence->AddItem(new NiTransformInterpolator(TranslateTo(1.0f)), TransformTag(*spSequence, kTarget.c_str()));
    }
    spSequence->SetKeyRange(fFirst, fLast);
    spSequence->SetCycleType(uiCycleType);
    return spSequence;
}

inline NiPointer<NiTextKeyExtraData> TextKeys(std::initializer_list<std::pair<float, const char*>> kKeys) {
    std::vector<NiTextKey> kList;
    for (const auto& [fTime, pcText] : kKeys) kList.emplace_back(fTime, pcText);
    return new NiTextKeyExtraData(std::move(kList));
}

// A root with `uiBones` named children and a manager at the head of the root's chain.
struct Rig {
    NiPointer<NiNode> spRoot = NamedNode("root");
    std::vector<NiNode*> kBones;
    NiControllerManager* pkManager = nullptr;

    explicit Rig(std::uint32_t uiBones, bool bCumulative = false) {
        for (std::uint32_t i = 0; i < uiBones; ++i) {
            NiPointer<NiNode> spBone = NamedNode(BoneName(i).c_str());
            spRoot->AddChild(spBone);
            kBones.push_back(spBone);
        }
        pkManager = new NiControllerManager(spRoot, bCumulative);
    }
    std::vector<std::string> BoneNames() const {
        std::vector<std::string> kNames;
        for (const NiNode* pkBone : kBones) kNames.emplace_back(pkBone->GetName());
        return kNames;
    }
};

// The blend and entry a slot writes into.
inline NiBlendInterpolator* BlendOf(const NiControllerSequence& kSequence, std::uint32_t uiSlot = 0) {
    return kSequence.GetItemAt(uiSlot)->m_pkBlendInterpolator;
}
inline std::uint8_t EntryOf(const NiControllerSequence& kSequence, std::uint32_t uiSlot = 0) {
    return kSequence.GetItemAt(uiSlot)->m_ucBlendIndex;
}

}  // namespace sequence_test
