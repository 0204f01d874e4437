/*
 * Implements the recording and scripted test doubles and the helpers that build particle systems,
 * add particles and read descriptions as text. A test hands a RecordingModifier a log, lets the
 * system call it, and compares the logged lines; the controller and the interpolator keep counts
 * or times instead. Particles go in through AddParticle and become live when the batch is
 * resolved. ParticleTest registers the two streamable classes around each test.
 */
#include "tests/engine/particles/ParticleTestObjects.h"

#include "engine/core/geometry/NiPSysData.h"
#include "engine/core/math/NiMath.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <algorithm>
#include <cstdio>

namespace particle_test {

NI_IMPLEMENT_TYPE(RecordingModifier, NiPSysModifier);
NI_IMPLEMENT_TYPE(TestFloatCtlr, NiPSysModifierFloatCtlr);

namespace {
// "%g" drops trailing zeros, so 1.0f is logged as "1" and 0.25f as "0.25", which keeps the
// expected log lines short.
std::string Number(float fValue) {
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%g", static_cast<double>(fValue));
    return acText;
}

// SetUp and TearDown walk the same table, so a class added to it is both registered and
// unregistered.
struct Creator {
    const char* pcName;
    NiObjectStream::CreateFunction pfnCreate;
};
// The test's own classes; the particle library's start-up registers the rest.
const Creator kCreators[] = {
    {"RecordingModifier", &RecordingModifier::Create},
    {"TestFloatCtlr", &TestFloatCtlr::Create},
};
}  // namespace

void RecordingModifier::Log(const std::string& kText) {
    // The log is optional; without one the modifier works silently.
    if (m_pkLog) m_pkLog->push_back(kText);
}

void RecordingModifier::Advance(float fTime, NiPSysData* pkData) {
    const float fLast = m_pkSystem ? m_pkSystem->GetLastUpdateTime() : 0.0f;
    Log("Advance " + std::string(NiTextOrEmpty(m_pcName)) + " t=" + Number(fTime) + " last=" + Number(fLast) +
        " live=" + std::to_string(pkData ? pkData->GetActiveVertexCount() : 0));
}

void RecordingModifier::PrepareNewParticle(NiPSysData*, std::uint16_t usIndex) {
    Log("Prepare " + std::string(NiTextOrEmpty(m_pcName)) + " " + std::to_string(usIndex));
}

void RecordingModifier::OnSystemReset() {
    Log("Reset " + std::string(NiTextOrEmpty(m_pcName)));
}

void RecordingModifier::SetActive(bool bActive) {
    Log("SetActive " + std::string(NiTextOrEmpty(m_pcName)) + (bActive ? " true" : " false"));
    NiPSysModifier::SetActive(bActive);
}

// FillClone is given the new object first; this class's own two fields are then copied by hand.
// The log is copied as a pointer, so it must outlive both modifiers.
NiObject* RecordingModifier::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new RecordingModifier();
    FillClone(pkClone, kContext);
    pkClone->m_fValue = m_fValue;
    pkClone->m_pkLog = m_pkLog;
    return pkClone;
}

bool TestFloatCtlr::AcceptsTarget(NiObjectNET* pkTarget) const {
    // Looks the modifier up in the proposed target, not in m_pkModifier, because the question may
    // concern a target not yet set.
    return NiPSysModifierFloatCtlr::AcceptsTarget(pkTarget) &&
           NiIsKindOf(RecordingModifier::ms_kTypeObject, FindModifierIn(pkTarget));
}

void TestFloatCtlr::GetTargetValue(float& rfValue) const {
    const auto* pkModifier = NiDynamicCast<RecordingModifier>(m_pkModifier);
    rfValue = pkModifier ? pkModifier->m_fValue : 0.0f;
}

void TestFloatCtlr::SetTargetValue(const float& fValue) {
    // Counted before the cast, so a write that finds no recording modifier still counts.
    ++m_uiWrites;
    if (auto* pkModifier = NiDynamicCast<RecordingModifier>(m_pkModifier)) pkModifier->m_fValue = fValue;
}

// m_uiWrites is not copied here, so a test can count the clone's writes apart from the original's.
NiObject* TestFloatCtlr::MakeClone(NiCloneContext& kContext) {
    auto* pkClone = new TestFloatCtlr();
    FillClone(pkClone, kContext);
    return pkClone;
}

bool ScriptedInterpolator::ComputeFloat(float fTime, NiObject*, float& rfValue) {
    // The time is recorded even when the interpolator declines; rfValue is then left as the caller
    // had it.
    m_kTimes.push_back(fTime);
    if (m_bAnswers) rfValue = m_fValue;
    return m_bAnswers;
}

bool ScriptedInterpolator::ComputeBool(float fTime, NiObject*, bool& rbValue) {
    m_kTimes.push_back(fTime);
    if (m_bAnswers) rbValue = m_bValue;
    return m_bAnswers;
}

NiPointer<NiParticleSystem> MakeSystem(std::uint16_t usCapacity) {
    NiPointer<NiPSysData> spData = new NiPSysData();
    spData->ReplaceArrays(usCapacity, new NiVec3[usCapacity], nullptr, nullptr, nullptr, 0, 0);
    spData->SetRadii(new float[usCapacity]);
    spData->SetSizes(new float[usCapacity]);
    std::fill_n(spData->GetRadii(), usCapacity, 1.0f);
    std::fill_n(spData->GetSizes(), usCapacity, 1.0f);
    spData->SetParticleInfo(new NiParticleInfo[usCapacity]);
    return new NiParticleSystem(spData);
}

std::uint16_t AddParticle(NiPSysData& kData, const ParticleSpec& kSpec) {
    const std::uint16_t usSlot = kData.AddParticle();
    // Without a free slot there is nothing to fill, and INVALID_PARTICLE must not be used as an
    // index.
    if (usSlot == NiPSysData::INVALID_PARTICLE) return usSlot;
    kData.GetVertices()[usSlot] = kSpec.kPosition;
    NiParticleInfo& rkInfo = kData.GetParticleInfo()[usSlot];
    rkInfo.m_kVelocity = kSpec.kVelocity;
    rkInfo.m_fAge = kSpec.fAge;
    rkInfo.m_fLifeSpan = kSpec.fLifeSpan;
    rkInfo.m_fLastUpdate = kSpec.fLastUpdate;
    rkInfo.m_usGeneration = kSpec.usGeneration;
    return usSlot;
}

void AddLiveParticles(NiPSysData& kData, const std::vector<ParticleSpec>& kSpecs) {
    for (const ParticleSpec& kSpec : kSpecs) AddParticle(kData, kSpec);
    kData.ResolveAddedParticles();
}

std::vector<std::string> Describe(const NiObject& kObject) {
    NiDescription kLines;
    kObject.DescribeFields(kLines);
    std::vector<std::string> kTexts;
    for (std::uint32_t i = 0; i < kLines.GetSize(); ++i) kTexts.emplace_back(kLines.GetAt(i));
    // The texts were copied into strings above, so the description can be freed before returning.
    NiFreeDescription(kLines);
    return kTexts;
}

std::vector<std::string> DescribeFrom(const NiObject& kObject, const char* pcClass) {
    const std::vector<std::string> kLines = Describe(kObject);
    const auto kHeader = std::find(kLines.begin(), kLines.end(), "--- " + std::string(pcClass) + " ---");
    // If the header is not found, kHeader equals end() and the range is empty.
    return std::vector<std::string>(kHeader, kLines.end());
}

void ParticleTest::SetUp() {
    EngineStreamTest::SetUp();
    for (const Creator& kCreator : kCreators) NiObjectStream::RegisterCreator(kCreator.pcName, kCreator.pfnCreate);
}

void ParticleTest::TearDown() {
    for (const Creator& kCreator : kCreators) NiObjectStream::UnregisterCreator(kCreator.pcName);
    // Reverse order of SetUp: the creators go first, while the base fixture is still up.
    EngineStreamTest::TearDown();
}

}  // namespace particle_test
