#pragma once
// The renderer's draw accumulator: collects the visible geometry of one camera pass and
// decides when each piece is drawn.

#include "engine/core/object/NiObject.h"

class NiCamera;
class NiVisibleSet;

class NiAccumulator : public NiObject {
public:
    NI_DECLARE_TYPE

    NiAccumulator() = default;
    ~NiAccumulator() override = default;

    virtual void StartAccumulating(NiCamera* pkCamera) { m_pkCamera = pkCamera; }
    virtual void FinishAccumulating() { m_pkCamera = nullptr; }
    virtual void AccumulateVisible(NiVisibleSet& kVisible) = 0;

    NiCamera* GetCamera() const { return m_pkCamera; }

protected:
    // The camera of the pass under way, null between passes.
    NiCamera* m_pkCamera = nullptr;
};
