#pragma once
// Fixtures of the particle tests: a modifier that logs its calls, a float controller that
// drives the modifier's value, a controller that logs its updates, an interpolator whose
// answers a test sets, systems of a given capacity, and a stream test that registers the
// fixtures besides the particle classes the engine's start-up registers.

#include "engine/animation/interpolators/NiInterpolator.h"
#include "engine/core/object/NiTimeController.h"
#include "engine/particles/controllers/NiPSysModifierFloatCtlr.h"
#include "engine/particles/modifiers/NiPSysModifier.h"
#include "engine/particles/system/NiParticleSystem.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace particle_test {

using CallLog = std::vector<std::string>;

// Logs "Advance <name> t=<time> last=<system's last update time> live=<active count>",
// "Prepare <name> <index>", "Reset <name>" and "SetActive <name> <flag>". Its value is the
// parameter TestFloatCtlr drives. Streams as a modifier; copies share the log.
class RecordingModifier : public NiPSysModifier {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new RecordingModifier(); }

    RecordingModifier() = default;
    RecordingModifier(const char* pcName, std::uint32_t uiOrder, CallLog* pkLog = nullptr)
        : NiPSysModifier(pcName, uiOrder), m_pkLog(pkLog) {}

    void Advance(float fTime, NiPSysData* pkData) override;
    void PrepareNewParticle(NiPSysData* pkData, std::uint16_t usIndex) override;
    void OnSystemReset() override;
    void SetActive(bool bActive) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;

    float m_fValue = 0.0f;
    CallLog* m_pkLog = nullptr;

private:
    void Log(const std::string& kText);
};

// Drives RecordingModifier::m_fValue and accepts only recording modifiers; counts its
// writes.
class TestFloatCtlr : public NiPSysModifierFloatCtlr {
public:
    NI_DECLARE_TYPE
    static NiObject* Create() { return new TestFloatCtlr(); }

    TestFloatCtlr() = default;
    explicit TestFloatCtlr(const char* pcModifierName) : NiPSysModifierFloatCtlr(pcModifierName) {}

    bool AcceptsTarget(NiObjectNET* pkTarget) const override;
    void GetTargetValue(float& rfValue) const override;
    void SetTargetValue(const float& fValue) override;
    NiObject* MakeClone(NiCloneContext& kContext) override;

    std::uint32_t m_uiWrites = 0;
};

// Logs "Ctlr <tag>" on every update; accepts any target.
class LoggingController : public NiTimeController {
public:
    LoggingController(const char* pcTag, CallLog* pkLog) : m_kTag(pcTag), m_pkLog(pkLog) {}
    void AdvanceTo(float) override { m_pkLog->push_back("Ctlr " + m_kTag); }
    bool HasValidTarget() const override { return true; }

private:
    std::string m_kTag;
    CallLog* m_pkLog;
};

// Answers ComputeFloat and ComputeBool with values a test sets, counting the calls.
class ScriptedInterpolator : public NiInterpolator {
public:
    bool ComputeFloat(float fTime, NiObject*, float& rfValue) override;
    bool ComputeBool(float fTime, NiObject*, bool& rbValue) override;
    bool IsFloatSupported() const override { return true; }
    bool IsBoolSupported() const override { return true; }
    bool NeedsEveryUpdate() const override { return m_bNeedsTargets; }

    float m_fValue = 0.0f;
    bool m_bValue = false;
    bool m_bAnswers = true;
    bool m_bNeedsTargets = false;
    std::vector<float> m_kTimes;
};

// A world-space system of the given capacity with radii and sizes, nothing live.
NiPointer<NiParticleSystem> MakeSystem(std::uint16_t usCapacity);

// One particle of the data's added batch (not live until the data resolves its batch);
// its slot.
struct ParticleSpec {
    NiVec3 kPosition;
    NiVec3 kVelocity;
    float fAge = 0.0f;
    float fLifeSpan = 10.0f;
    float fLastUpdate = 0.0f;
    std::uint16_t usGeneration = 0;
};
std::uint16_t AddParticle(NiPSysData& kData, const ParticleSpec& kSpec);
// Adds the particles and makes them live.
void AddLiveParticles(NiPSysData& kData, const std::vector<ParticleSpec>& kSpecs);

// The run-time generator's recurrence, written out here so that the expected values do
// not come from the code under test.
class HandRandom {
public:
    explicit HandRandom(std::uint32_t uiSeed) : m_uiState(uiSeed) {}
    std::int32_t R() {
        m_uiState = m_uiState * 214013u + 2531011u;
        return static_cast<std::int32_t>((m_uiState >> 16) & 0x7FFF);
    }
    float U() { return static_cast<float>(R() / 32767.0); }

private:
    std::uint32_t m_uiState;
};

// The object's description lines as texts.
std::vector<std::string> Describe(const NiObject& kObject);
// The lines from the header line of `pcClass` on (empty when there is none).
std::vector<std::string> DescribeFrom(const NiObject& kObject, const char* pcClass);

// The engine started (the particle library's start-up registers the particle classes) and
// the fixtures above registered for the stream.
class ParticleTest : public test_support::EngineStreamTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace particle_test
