#pragma once
// A concrete named object and a concrete controller for the named-object tests, with
// their create functions.

#include "engine/core/object/NiObjectNET.h"
#include "engine/core/object/NiTimeController.h"

#include <cstdint>
#include <vector>

namespace named_test {

class TestNamed : public NiObjectNET {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestNamed(); }

    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestNamed();
        FillClone(pkClone, kContext);
        return pkClone;
    }
};

// Records the times it was advanced to; `m_bSave` false keeps it out of files.
class TestController : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestController(); }

    void AdvanceTo(float fTime) override { m_kTimes.push_back(fTime); }
    bool HasValidTarget() const override { return true; }
    bool ShouldSave() const override { return m_bSave; }
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestController();
        FillClone(pkClone, kContext);
        return pkClone;
    }

    std::vector<float> m_kTimes;
    bool m_bSave = true;
};

// A second controller kind, for searches by kind.
class OtherController : public TestController {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new OtherController(); }

    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new OtherController();
        FillClone(pkClone, kContext);
        return pkClone;
    }
};

void RegisterCreators();

}  // namespace named_test
