#pragma once
// The handle through which the game plays an animation: the shared resource and the
// handle's own copy of its sequence, made on first use. A copy plays on one model at a
// time; the resource stays loaded whatever the handles do.

#include "engine/core/object/NiPointer.h"

class BrAnimationResource;
class NiControllerSequence;

class BrAnimation {
public:
    explicit BrAnimation(BrAnimationResource* pkResource) : m_pkResource(pkResource) {}
    ~BrAnimation();
    BrAnimation(const BrAnimation&) = delete;
    BrAnimation& operator=(const BrAnimation&) = delete;

    BrAnimationResource* GetResource() const { return m_pkResource; }

    // The handle's copy, made on first use; null while the resource is not loaded.
    NiPointer<NiControllerSequence> GetSequence();
    // Drops the copy; the next GetSequence makes a new one.
    void ReleaseSequence();

private:
    BrAnimationResource* m_pkResource;
    NiPointer<NiControllerSequence> m_spSequence;
};
