/*
 * Holds what particle modifiers share: a name the modifier owns, an order, an active flag and an
 * uncounted pointer to its system. Loading runs in two stages, ReadFromStream for the plain fields
 * and ResolveLinks for the links; copying does too, with FillClone for the plain fields and
 * FinishClone for the system. The rest are helpers for derived modifiers: random draws, packed
 * square roots, and finding, copying, comparing and naming scene objects.
 */
#include "engine/particles/modifiers/NiPSysModifier.h"

#include "core/random/RandomNumber.h"
#include "engine/core/math/NiXform.h"
#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/scene/NiAVObject.h"
#include "engine/core/utility/NiArrayUtility.h"
#include "engine/particles/system/NiParticleSystem.h"
#include "platform/PlatformCpu.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

NI_IMPLEMENT_TYPE(NiPSysModifier, NiObject);

namespace {

// RandomNumber's largest draw.
constexpr double kRandomMax = 32767.0;

// A modifier without a name matches nothing, not even another without one.
bool SameNames(const char* pcA, const char* pcB) {
    return pcA && pcB && std::strcmp(pcA, pcB) == 0;
}

}  // namespace

NiPSysModifier::NiPSysModifier(const char* pcName, std::uint32_t uiOrder)
    : m_pcName(NiCopyText(pcName)), m_uiOrder(uiOrder) {}

// The system pointer is left alone because the modifier holds no count on it.
NiPSysModifier::~NiPSysModifier() {
    delete[] m_pcName;
}

void NiPSysModifier::PrepareNewParticle(NiPSysData*, std::uint16_t) {}

void NiPSysModifier::OnSystemReset() {}

void NiPSysModifier::SetActive(bool bActive) {
    m_bActive = bActive;
}

void NiPSysModifier::ReleaseRendererData(NiRenderer*) {}

void NiPSysModifier::SetName(const char* pcName) {
    // Without this test, passing the modifier's own pointer back would copy the text for nothing;
    // it also covers null on a nameless modifier.
    if (pcName == m_pcName) return;
    // The copy is made before the old text is freed, so that pcName may point inside the current
    // name, as in SetName(GetName() + 2).
    char* pcCopy = NiCopyText(pcName);
    delete[] m_pcName;
    m_pcName = pcCopy;
}

void NiPSysModifier::ReadFromStream(NiObjectStream& kStream) {
    NiObject::ReadFromStream(kStream);
    // The read below replaces the pointer, so the old text has to go first; on a new object it is
    // null and the delete does nothing.
    delete[] m_pcName;
    kStream.ReadCString(m_pcName);
    kStream.ReadValue(m_uiOrder);
    // The id is dropped here, but the read must stay: it keeps the stream in step, and
    // ResolveLinks takes one linked object for it.
    kStream.ReadLinkId();
    kStream.ReadBool(m_bActive);
}

void NiPSysModifier::ResolveLinks(NiObjectStream& kStream) {
    NiObject::ResolveLinks(kStream);
    // The system's own list decides which system runs the modifier; the link is only checked.
    NiObject* pkLinked = kStream.NextLinkedObject();
    if (pkLinked && !NiDynamicCast<NiParticleSystem>(pkLinked)) {
        kStream.ReportDamage("NIF file links a particle modifier to a system that is not a particle system.");
    }
}

// Fields go out in the order ReadFromStream takes them; a change to one needs the same change in
// the other.
void NiPSysModifier::WriteToStream(NiObjectStream& kStream) {
    NiObject::WriteToStream(kStream);
    kStream.WriteCString(m_pcName);
    kStream.WriteValue(m_uiOrder);
    kStream.WriteLink(m_pkSystem);
    kStream.WriteBool(m_bActive);
}

// The system is not compared, so modifiers of two different systems can be equal. A nameless
// modifier is not equal even to itself.
bool NiPSysModifier::EqualsObject(const NiObject* pkOther) const {
    if (!NiObject::EqualsObject(pkOther)) return false;
    const auto* pkModifier = static_cast<const NiPSysModifier*>(pkOther);
    return SameNames(m_pcName, pkModifier->m_pcName) && m_uiOrder == pkModifier->m_uiOrder &&
           m_bActive == pkModifier->m_bActive;
}

void NiPSysModifier::DescribeFields(NiDescription& kLines) const {
    NiObject::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeString("Name", m_pcName));
    kLines.Add(NiDescribeUInt("Order", m_uiOrder));
    kLines.Add(NiDescribeBool("Active", m_bActive));
}

void NiPSysModifier::FillClone(NiPSysModifier* pkClone, NiCloneContext& kContext) {
    NiObject::FillClone(pkClone, kContext);
    pkClone->SetName(m_pcName);
    pkClone->m_uiOrder = m_uiOrder;
    pkClone->m_bActive = m_bActive;
}

void NiPSysModifier::FinishClone(NiCloneContext& kContext) {
    NiObject::FinishClone(kContext);
    auto* pkClone = static_cast<NiPSysModifier*>(kContext.FindClone(this));
    // A context that gives back this very object must not have the original's system pointer
    // rewritten.
    if (!pkClone || pkClone == this) return;
    // Unlike ClonedObject, this does not fall back to the original when no copy is found: the
    // copied modifier must not point at a system that does not hold it.
    pkClone->m_pkSystem = m_pkSystem ? NiDynamicCast<NiParticleSystem>(kContext.FindClone(m_pkSystem)) : nullptr;
}

float NiPSysModifier::DrawUnit() {
    return static_cast<float>(RandomNumber() / kRandomMax);
}

// A draw of 0 gives -1 and 32767 gives 1. The 2.0 keeps the whole sum in doubles until the final
// cast.
float NiPSysModifier::DrawSigned() {
    return static_cast<float>(2.0 * RandomNumber() / kRandomMax - 1.0);
}

#if defined(__SSE2__) && defined(__GNUC__)
namespace {
// Eight roots at a time where the processor has AVX; the same correctly rounded values.
__attribute__((target("avx"))) std::uint32_t SquareRootsByEight(const float* pfValues, float* pfRoots,
                                                               std::uint32_t uiCount) {
    std::uint32_t i = 0;
    for (; i + 8 <= uiCount; i += 8) _mm256_storeu_ps(pfRoots + i, _mm256_sqrt_ps(_mm256_loadu_ps(pfValues + i)));
    return i;
}
const bool g_bHasAvx = platform::CanRunAvx();
}  // namespace
#endif

// With 15 values and AVX, the first loop does 8, the next 4 and the last 3. Each group is loaded
// before it is stored, which is why working in place is fine; arrays that overlap by an offset
// would read roots as values.
void NiPSysModifier::SquareRoots(const float* pfValues, float* pfRoots, std::uint32_t uiCount) {
    std::uint32_t i = 0;
#if defined(__SSE2__)
#if defined(__GNUC__)
    if (g_bHasAvx) i = SquareRootsByEight(pfValues, pfRoots, uiCount);
#endif
    // The compiler keeps std::sqrt scalar (it may set errno); the packed root gives the
    // same correctly rounded values.
    for (; i + 4 <= uiCount; i += 4) _mm_storeu_ps(pfRoots + i, _mm_sqrt_ps(_mm_loadu_ps(pfValues + i)));
#endif
    for (; i < uiCount; ++i) pfRoots[i] = std::sqrt(pfValues[i]);
}

// With a system at x = 10 and an object at x = 12, neither turned nor scaled, the result is at x =
// 2.
NiXform NiPSysModifier::ObjectTransform(const NiAVObject& kObject) const {
    if (!m_pkSystem) return kObject.GetWorldTransform();
    return NiXform::Compose(m_pkSystem->GetWorldTransform().Invert(), kObject.GetWorldTransform());
}

// Takes the next link of the stream, so call it exactly once for each object link read, in reading
// order. pcModifier goes into the message and must not be null; a long one is cut to fit the
// buffer.
NiAVObject* NiPSysModifier::ResolveObjectLink(NiObjectStream& kStream, const char* pcModifier) {
    NiObject* pkLinked = kStream.NextLinkedObject();
    auto* pkObject = NiDynamicCast<NiAVObject>(pkLinked);
    if (pkLinked && !pkObject) {
        char acReason[160];
        std::snprintf(acReason, sizeof(acReason), "NIF file links a %s to an object that is not a scene object.",
                      pcModifier);
        kStream.ReportDamage(acReason);
    }
    return pkObject;
}

NiAVObject* NiPSysModifier::ClonedObject(NiCloneContext& kContext, NiAVObject* pkObject) {
    if (!pkObject) return nullptr;
    auto* pkCopy = NiDynamicCast<NiAVObject>(kContext.FindClone(pkObject));
    // An object outside the copied set stays shared: the copied modifier goes on following the
    // original.
    return pkCopy ? pkCopy : pkObject;
}

bool NiPSysModifier::EqualObjects(const NiObject* pkA, const NiObject* pkB) {
    return NiEqualLinks(pkA, pkB);
}

// An object that has no name also gives "None". The text still belongs to the object, so it should
// not be kept beyond it.
const char* NiPSysModifier::ObjectName(const NiAVObject* pkObject) {
    return pkObject && pkObject->GetName() ? pkObject->GetName() : "None";
}
