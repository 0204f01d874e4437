#pragma once
// Concrete scene pieces for the scene-graph tests: a leaf with a bound of its own, a
// collision record, a controller that moves its target, and a property of a chosen type.
// Each records what the scene graph did to it.

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/core/properties/NiProperty.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/scene/NiCollisionObject.h"

#include "tests/support/NifBytes.h"
#include "tests/support/NifFile.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scene_test {

// A drawable-like leaf: its world bound is its model bound carried by its world
// transform.
class TestLeaf : public NiAVObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestLeaf(); }

    explicit TestLeaf(const NiSphereBound& kModelBound = NiSphereBound(NiVec3::ZERO, 1.0f))
        : m_kModelBound(kModelBound) {}

    void ComputeWorldBound() override {
        ++m_uiBoundCount;
        m_kWorldBound.Transform(m_kModelBound, m_kWorld);
    }
    void ComputeWorldTransform() override {
        ++m_uiTransformCount;
        NiAVObject::ComputeWorldTransform();
    }
    void PropagateUpdate(float fTime, bool bRunControllers) override {
        m_kUpdateTimes.push_back(fTime);
        NiAVObject::PropagateUpdate(fTime, bRunControllers);
    }
    void PushTransform(const NiMat33& kRotate, const NiVec3& kTranslate, bool bApply) override {
        m_kPushedRotate = kRotate;
        m_kPushedTranslate = kTranslate;
        m_bPushedApply = bApply;
    }
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestLeaf(m_kModelBound);
        FillClone(pkClone, kContext);
        return pkClone;
    }

    NiSphereBound m_kModelBound;
    std::uint32_t m_uiBoundCount = 0;
    std::uint32_t m_uiTransformCount = 0;
    std::vector<float> m_kUpdateTimes;
    NiMat33 m_kPushedRotate;
    NiVec3 m_kPushedTranslate;
    bool m_bPushedApply = false;
};

// The collision data kind, with what it was told.
class TestCollision : public NiCollisionObject {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestCollision(); }

    explicit TestCollision(NiAVObject* pkSceneObject = nullptr) : NiCollisionObject(pkSceneObject) {}

    void RefreshWorldData() override { ++m_uiRefreshCount; }
    void NotifyModelDataChange() override {}
    void AdoptLegacyRecord(const NiCollisionLegacyRecord& kRecord) override {
        m_bAdopted = true;
        m_kRecord = kRecord;
    }
    void UpgradeFromVersion(std::uint32_t uiVersion, std::uint32_t) override { m_kUpgrades.push_back(uiVersion); }
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestCollision();
        FillClone(pkClone, kContext);
        return pkClone;
    }

    std::uint32_t m_uiRefreshCount = 0;
    bool m_bAdopted = false;
    NiCollisionLegacyRecord m_kRecord;
    std::vector<std::uint32_t> m_kUpgrades;
};

// Records its times into a shared log; `m_bMoves` makes it drive its target's transform.
class TestController : public NiTimeController {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestController(); }

    TestController() = default;
    TestController(std::vector<const TestController*>* pkLog, bool bMoves) : m_pkLog(pkLog), m_bMoves(bMoves) {}

    void AdvanceTo(float fTime) override {
        m_kTimes.push_back(fTime);
        if (m_pkLog) m_pkLog->push_back(this);
    }
    bool DrivesTransform() const override { return m_bMoves; }
    bool HasValidTarget() const override { return true; }
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestController(nullptr, m_bMoves);
        FillClone(pkClone, kContext);
        return pkClone;
    }

    std::vector<const TestController*>* m_pkLog = nullptr;
    bool m_bMoves = false;
    std::vector<float> m_kTimes;
};

// A property of any type code, with a value that equality compares.
class TestProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestProperty(); }

    explicit TestProperty(std::uint32_t uiType = 0, int iValue = 0) : m_uiType(uiType), m_iValue(iValue) {}

    std::uint32_t GetPropertyType() const override { return m_uiType; }
    bool EqualsObject(const NiObject* pkOther) const override {
        return NiProperty::EqualsObject(pkOther) && m_iValue == static_cast<const TestProperty*>(pkOther)->m_iValue;
    }
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    NiObject* MakeClone(NiCloneContext& kContext) override {
        auto* pkClone = new TestProperty(m_uiType, m_iValue);
        FillClone(pkClone, kContext);
        return pkClone;
    }

    std::uint32_t m_uiType;
    int m_iValue;
};

namespace versions = test_support::nif;

// The framing of a file of `uiVersion` whose objects have the given classes, in order.
// Files without a class table name each object's class before it instead.
struct SceneFile : test_support::NifFile {
    SceneFile(std::uint32_t uiVersion, const std::vector<std::string>& kClasses, bool bWriterHeader = false)
        : NifFile(uiVersion, kClasses, {}, bWriterHeader) {}
    // The start of object `uiIndex` up to the end of its named-object part: its class
    // name or group index where the version has one, the name, no extra data and no
    // controller.
    test_support::NifBytes& Begin(std::uint32_t uiIndex, const char* pcName = "") {
        NifFile::Begin(uiIndex);
        return Named(pcName);
    }
    // The scene-object part with identity transforms and the given properties; files
    // before collision objects add no velocity, no bound and nothing else.
    test_support::NifBytes& SceneObject(std::uint16_t usFlags, const std::vector<std::uint32_t>& kProperties = {},
                          std::uint32_t uiCollision = versions::NONE) {
        Bytes().U16(usFlags);
        Identity();
        if (GetVersion() < 0x05000013) Bytes().F32(0).F32(0).F32(0);
        Bytes().U32(static_cast<std::uint32_t>(kProperties.size()));
        for (std::uint32_t uiLink : kProperties) Bytes().U32(uiLink);
        if (GetVersion() < 0x05000013) return Bytes().U8(0);
        return Bytes().U32(uiCollision);
    }
    test_support::NifBytes& Identity() {
        Bytes().F32(0).F32(0).F32(0);
        for (int i = 0; i < 9; ++i) Bytes().F32(i % 4 == 0 ? 1.0f : 0.0f);
        return Bytes().F32(1);
    }
    test_support::NifBytes& Children(const std::vector<std::uint32_t>& kChildren) {
        Bytes().U32(static_cast<std::uint32_t>(kChildren.size()));
        for (std::uint32_t uiLink : kChildren) Bytes().U32(uiLink);
        return Bytes().U32(0);
    }
};

// Adds a controller to the object's chain.
TestController* AddController(NiObjectNET& kTarget, bool bMoves, std::vector<const TestController*>* pkLog = nullptr);

// Registers the test kinds with the stream ("NiCollisionData" is the collision kind).
void RegisterCreators();
void UnregisterCreators();

}  // namespace scene_test
