/*
 * Turns a loaded stream into a shared model and hands out deep copies of it. FinishLoad takes the
 * root, strips its lights, marks the resource loaded, runs the waiting callback and then adjusts
 * detail. GetNodeCopy duplicates that root, so it gives null until a load has succeeded. Locators
 * are filled separately: ReadLocatorFile passes this object to the document reader, and
 * CreateChild handles the elements, with the newest locator as the one being set.
 */
#include "shell/assets/BrModelResource.h"

#include "core/documents/BrDocumentReader.h"
#include "core/values/BrAttribute.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformMessage.h"
#include "shell/assets/BrAssetManager.h"
#include "shell/assets/BrDisplayDetail.h"
#include "shell/assets/BrModelCleanup.h"

#include <cstdio>
#include <string>

namespace {

float ReadCoordinate(BrAttributeList& kAttributes, const char* pcName) {
    float fValue = 0.0f;
    // A missing attribute leaves the 0.0 set above.
    if (const BrVariant* pkValue = BrAttributeList::Find(kAttributes, pcName)) pkValue->ToFloat(fValue);
    return fValue;
}

NiVec3 ReadVector(BrAttributeList& kAttributes) {
    return NiVec3(ReadCoordinate(kAttributes, "x"), ReadCoordinate(kAttributes, "y"),
                  ReadCoordinate(kAttributes, "z"));
}

}  // namespace

BrModelResource::BrModelResource(const char* pcName) : m_kName(pcName) {}

BrModelResource::~BrModelResource() = default;

bool BrModelResource::HasObject(const char* pcName) const {
    return m_spNode && m_spNode->FindByName(pcName) != nullptr;
}

const BrModelLocator* BrModelResource::GetLocator(std::uint32_t uiIndex) const {
    return uiIndex < m_uiLocatorCount ? &m_akLocators[uiIndex] : nullptr;
}

void BrModelResource::WhenLoaded(LoadedCallback pfnCallback, void* pvUserValue) {
    // A loaded resource answers before this call returns and keeps no callback. A null callback is
    // allowed on both paths.
    if (m_bLoaded) {
        if (pfnCallback) pfnCallback(pvUserValue, this);
        m_pfnLoadedCallback = nullptr;
        m_pvLoadedUserValue = nullptr;
        return;
    }
    m_pfnLoadedCallback = pfnCallback;
    m_pvLoadedUserValue = pvUserValue;
}

NiPointer<NiAVObject> BrModelResource::GetNodeCopy() const {
    if (!m_spNode) return nullptr;
    NiPointer<NiAVObject> spCopy = NiDynamicCast<NiAVObject>(m_spNode->Duplicate());
    if (spCopy) spCopy->RefreshProperties();
    return spCopy;
}

void BrModelResource::FinishLoad(NiObjectStream& kStream) {
    NiAVObject* pkRoot =
        kStream.GetTopLevelObjectCount() > 0 ? NiDynamicCast<NiAVObject>(kStream.GetTopLevelObjectAt(0)) : nullptr;
    // A failed load returns before the loaded flag is set, so a registered callback stays stored
    // and is not called.
    if (!pkRoot) {
        std::snprintf(m_acMessage, kMessageSize, "Model not valid: %s", GetName());
        platform::DebugOutput(std::string(m_acMessage) + "\n");
        return;
    }
    m_acMessage[0] = '\0';
    BrModelCleanup::StripLights(pkRoot);
    m_spNode = pkRoot;
    m_spNode->RefreshProperties();

    // Set before the callback runs, so code called from it already sees IsLoaded as true and can
    // take a copy of the node.
    m_bLoaded = true;
    if (m_pfnLoadedCallback) m_pfnLoadedCallback(m_pvLoadedUserValue, this);

    if (BrAssetManager::GetReducedModelDetail()) {
        BrModelCleanup::ReduceDetail(m_spNode, !m_bFullDetail);
        m_spNode->RefreshProperties();
        m_spNode->RefreshEffects();
    }
    // Maps the display detail linearly so that a setting of 0.0 still leaves a quarter: 0.0 gives
    // 0.25, 0.5 gives 0.625 and 1.0 gives 1.0.
    const float fDetailScale = BrDisplayDetailSource::GetCurrentDetail() * 0.75f + 0.25f;
    BrModelCleanup::ScaleDetail(m_spNode, 1.0f, fDetailScale, m_bFullDetail);
}

void BrModelResource::ReadLocatorFile(const char* pcPath) {
    BrDocumentReader kReader(pcPath, this);
}

BrModelLocator* BrModelResource::CurrentLocator(const char* pcTag) {
    // The count doubles as the cursor: the last slot started is the one that POSITION and
    // DIRECTION set.
    if (m_uiLocatorCount > 0) return &m_akLocators[m_uiLocatorCount - 1];
    platform::DebugOutput("Locators of \"" + std::string(GetName()) + "\": " + pcTag +
                          " before any LOCATOR is ignored\n");
    return nullptr;
}

BrSerialisable* BrModelResource::CreateChild(const char* pcTag, BrAttributeList& kAttributes) {
    if (BrString::EqualsIgnoreCase(pcTag, "LOCATOR")) {
        if (m_uiLocatorCount == kMaxLocators) {
            platform::DebugOutput("Locators of \"" + std::string(GetName()) + "\": more than " +
                                  std::to_string(kMaxLocators) + " LOCATORs, the rest are ignored\n");
            return nullptr;
        }
        // The slot is claimed before its name is read, so a LOCATOR without a name still counts
        // and keeps an empty one.
        BrModelLocator& kLocator = m_akLocators[m_uiLocatorCount++];
        kLocator = BrModelLocator();
        if (BrVariant* pkName = BrAttributeList::Find(kAttributes, "name")) {
            pkName->ToString(kLocator.m_kName);
        }
        // Returning this object sends the children of LOCATOR back into this method, where the
        // branch below stores their vectors.
        return this;
    }
    const bool bPosition = BrString::EqualsIgnoreCase(pcTag, "POSITION");
    if (bPosition || BrString::EqualsIgnoreCase(pcTag, "DIRECTION")) {
        if (BrModelLocator* pkLocator = CurrentLocator(pcTag)) {
            (bPosition ? pkLocator->m_kPosition : pkLocator->m_kDirection) = ReadVector(kAttributes);
        }
    }
    // POSITION and DIRECTION are fully read from their attributes, so no object is offered for
    // children of their own; unknown tags end here too.
    return nullptr;
}
