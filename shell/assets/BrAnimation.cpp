/*
 * Makes a handle's own sequence copy lazily, asking the resource again on each call until a copy
 * comes back.
 */
#include "shell/assets/BrAnimation.h"

#include "engine/animation/sequences/NiControllerSequence.h"
#include "shell/assets/BrAnimationResource.h"

BrAnimation::~BrAnimation() = default;

NiPointer<NiControllerSequence> BrAnimation::GetSequence() {
    if (!m_spSequence && m_pkResource) m_spSequence = m_pkResource->CopySequence();
    return m_spSequence;
}

void BrAnimation::ReleaseSequence() {
    m_spSequence = nullptr;
}
