/*
 * Keeps the time range, control points and basis common to B-spline interpolators, and carries
 * them through loading, saving, comparing and cloning. Derived classes tell how many channels
 * there are, their handles and dimensions, and whether the values are compact; the counts, sizes
 * and checks here follow from those answers. Loading takes two steps: ReadFromStream takes the
 * links and checks their types, and ResolveLinks later checks the channels against the arrays.
 */
#include "engine/animation/bspline/NiBSplineInterpolator.h"

#include "engine/core/object/NiCloneContext.h"
#include "engine/core/object/NiDescribe.h"
#include "engine/core/stream/NiObjectStream.h"

#include <cstdio>

NI_IMPLEMENT_TYPE(NiBSplineInterpolator, NiInterpolator);

std::uint32_t NiBSplineInterpolator::CountControlPoints(std::uint16_t usChannel) const {
    // The channel number is tested before its handle is asked for. A channel without a handle
    // counts 0 points, so GetChannelBytes gives 0 for it too.
    if (usChannel >= CountChannels() || !m_spData || !m_spBasisData) return 0;
    if (GetControlPointHandle(usChannel) == INVALID_HANDLE) return 0;
    return m_spBasisData->GetNumControlPoints();
}

std::uint32_t NiBSplineInterpolator::GetChannelDegree(std::uint16_t usChannel) const {
    return usChannel < CountChannels() ? DEGREE : 0;
}

bool NiBSplineInterpolator::UsesCompactControlPoints() const {
    return false;
}

std::uint32_t NiBSplineInterpolator::GetChannelBytes(std::uint16_t usChannel) const {
    // A channel of 4 values over 10 control points takes 80 bytes when compact and 160 as floats.
    const std::uint32_t uiValueBytes = UsesCompactControlPoints() ? 2 : 4;
    return GetChannelDimension(usChannel) * CountControlPoints(usChannel) * uiValueBytes;
}

void NiBSplineInterpolator::SetTimeRange(float fStart, float fEnd) {
    m_fStartTime = fStart;
    m_fEndTime = fEnd;
}

void NiBSplineInterpolator::GetKeyTimeRange(float& rfStart, float& rfEnd) const {
    // A start of FLT_MAX with an end of -FLT_MAX marks a range that was not set, and is reported
    // as 0 to 0. Both must match; otherwise the pair is returned as it stands, even when inverted.
    if (m_fStartTime == FLT_MAX && m_fEndTime == -FLT_MAX) {
        rfStart = 0.0f;
        rfEnd = 0.0f;
        return;
    }
    rfStart = m_fStartTime;
    rfEnd = m_fEndTime;
}

// Gives null for every range, so a caller must be ready to get no copy.
NiInterpolator* NiBSplineInterpolator::MakeRangeCopy(float, float) {
    return nullptr;
}

void NiBSplineInterpolator::ReadFromStream(NiObjectStream& kStream) {
    NiInterpolator::ReadFromStream(kStream);
    kStream.ReadValue(m_fStartTime);
    kStream.ReadValue(m_fEndTime);
    // Data first, then basis: the order in which WriteToStream writes the links.
    NiPointer<NiObject> spData = kStream.ReadLinkedReference();
    NiPointer<NiObject> spBasis = kStream.ReadLinkedReference();
    // Both links are checked before either is stored, so one of the wrong kind leaves both members
    // as they were. A null link is accepted.
    if ((spData && !NiDynamicCast<NiBSplineData>(spData.Get())) ||
        (spBasis && !NiDynamicCast<NiBSplineBasisData>(spBasis.Get()))) {
        kStream.ReportDamage("NIF file links a B-spline interpolator to data of another kind.");
        return;
    }
    m_spData = NiDynamicCast<NiBSplineData>(std::move(spData));
    m_spBasisData = NiDynamicCast<NiBSplineBasisData>(std::move(spBasis));
}

// Returns the end of a sentence that ResolveLinks starts with the type's name, or null when there
// is no fault. An interpolator lacking data or basis passes, as it has no channel to check.
const char* NiBSplineInterpolator::FindChannelFault() const {
    if (!m_spData || !m_spBasisData) return nullptr;
    const std::uint32_t uiNumPoints = m_spBasisData->GetNumControlPoints();
    // Handles index the array the interpolator evaluates from, so the count must be of that same
    // array.
    const std::uint32_t uiArrayCount =
        UsesCompactControlPoints() ? m_spData->GetCompactControlPointCount() : m_spData->GetControlPointCount();
    for (std::uint16_t usChannel = 0; usChannel < CountChannels(); ++usChannel) {
        const std::uint32_t uiHandle = GetControlPointHandle(usChannel);
        if (uiHandle == INVALID_HANDLE) continue;
        // Tested inside the loop, so a short basis is a fault only when some channel has a handle.
        // A segment weights four consecutive points, and with fewer it would read past the
        // channel.
        if (uiNumPoints < NiBSplineBasisData::MIN_CONTROL_POINTS) return "has a basis of fewer than 4 control points";
        if (!NiBSplineData::ChannelFits(uiHandle, uiNumPoints, GetChannelDimension(usChannel), uiArrayCount)) {
            return "has a channel whose control points lie outside its data";
        }
    }
    return nullptr;
}

void NiBSplineInterpolator::ResolveLinks(NiObjectStream& kStream) {
    NiInterpolator::ResolveLinks(kStream);
    // The data may follow the interpolator in the file, so the channels are checked once
    // every object has been read.
    if (const char* pcFault = FindChannelFault()) {
        char acReason[NiObjectStream::ERROR_TEXT_SIZE];
        std::snprintf(acReason, sizeof(acReason), "%s %s.", GetTypeObject()->GetName(), pcFault);
        kStream.ReportDamage(acReason);
    }
}

bool NiBSplineInterpolator::RegisterForSave(NiObjectStream& kStream) {
    if (!NiInterpolator::RegisterForSave(kStream)) return false;
    if (m_spData) m_spData->RegisterForSave(kStream);
    if (m_spBasisData) m_spBasisData->RegisterForSave(kStream);
    return true;
}

void NiBSplineInterpolator::WriteToStream(NiObjectStream& kStream) {
    NiInterpolator::WriteToStream(kStream);
    kStream.WriteValue(m_fStartTime);
    kStream.WriteValue(m_fEndTime);
    kStream.WriteLink(m_spData.Get());
    kStream.WriteLink(m_spBasisData.Get());
}

bool NiBSplineInterpolator::EqualsObject(const NiObject* pkOther) const {
    if (!NiInterpolator::EqualsObject(pkOther)) return false;
    const auto* pkInterpolator = static_cast<const NiBSplineInterpolator*>(pkOther);
    return m_fStartTime == pkInterpolator->m_fStartTime && m_fEndTime == pkInterpolator->m_fEndTime &&
           NiEqualLinks(m_spData, pkInterpolator->m_spData) &&
           NiEqualLinks(m_spBasisData, pkInterpolator->m_spBasisData);
}

void NiBSplineInterpolator::DescribeFields(NiDescription& kLines) const {
    NiInterpolator::DescribeFields(kLines);
    kLines.Add(NiDescribeHeader(ms_kTypeObject.GetName()));
    kLines.Add(NiDescribeFloat("m_fStartTime", m_fStartTime));
    kLines.Add(NiDescribeFloat("m_fEndTime", m_fEndTime));
    if (m_spData) m_spData->DescribeFields(kLines);
    if (m_spBasisData) m_spBasisData->DescribeFields(kLines);
}

void NiBSplineInterpolator::FillClone(NiBSplineInterpolator* pkClone, NiCloneContext& kContext) {
    NiInterpolator::FillClone(pkClone, kContext);
    pkClone->m_fStartTime = m_fStartTime;
    pkClone->m_fEndTime = m_fEndTime;
    // The clone points to the same control points, so replacing them through either interpolator
    // changes both.
    pkClone->m_spData = m_spData;
    // The basis, unlike the control points, changes during evaluation: ComputeBasis leaves in it
    // the weights that GetValues returns. The clone therefore takes the object the clone context
    // yields, not this pointer directly.
    if (m_spBasisData) pkClone->m_spBasisData = static_cast<NiBSplineBasisData*>(m_spBasisData->CloneIfNew(kContext));
}
