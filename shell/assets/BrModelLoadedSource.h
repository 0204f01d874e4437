#pragma once
// Raised when a model that was requested earlier has finished loading; model nodes that
// wait for their model listen to it and read the payload back.

#include "core/events/BrEventSource.h"

class BrModelResource;

class BrModelLoadedSource final : public BrEventSource, public BrEventSourceBase {
public:
    // Stores the payload and calls every listener in subscription order; a model node that
    // attaches leaves during its own call.
    void Raise(BrModelResource* pkResource);

    BrModelResource* GetResource() const { return m_pkResource; }

private:
    BrModelResource* m_pkResource = nullptr;
};

// Made and destroyed by the asset manager; null outside its life.
extern BrModelLoadedSource* g_pkModelLoadedSource;
