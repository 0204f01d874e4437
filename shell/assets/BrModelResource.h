#pragma once
// One model file, loaded once and shared: its scene graph cleaned up for the game, its
// locators and its state. Every use of the model takes a copy through a model node. The
// asset manager creates and owns resources for the whole run.
//
// As a data object it reads the model's locator document: LOCATOR elements (attribute
// "name") each start a locator, their POSITION and DIRECTION children ("x", "y", "z",
// 0.0 when missing) set it.

#include "core/documents/BrSerialisable.h"
#include "core/text/BrString.h"
#include "engine/core/math/NiVec3.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/scene/NiAVObject.h"

#include <cstdint>

class NiObjectStream;

struct BrModelLocator {
    BrString m_kName;
    NiVec3 m_kPosition = NiVec3::ZERO;
    NiVec3 m_kDirection = NiVec3::ZERO;
};

class BrModelResource : public BrSerialisable {
public:
    static constexpr std::uint32_t kMaxLocators = 20;
    static constexpr std::uint32_t kMessageSize = 256;

    using LoadedCallback = void (*)(void* pvUserValue, BrModelResource* pkResource);

    explicit BrModelResource(const char* pcName);
    ~BrModelResource() override;
    BrModelResource(const BrModelResource&) = delete;
    BrModelResource& operator=(const BrModelResource&) = delete;

    const char* GetName() const { return m_kName.GetText(); }
    bool IsLoaded() const { return m_bLoaded; }
    // Whether the loaded scene holds an object of that name; false before loading.
    bool HasObject(const char* pcName) const;
    // The loaded root, null before loading.
    NiAVObject* GetNode() const { return m_spNode; }

    std::uint32_t GetLocatorCount() const { return m_uiLocatorCount; }
    // Null for an index not below the count.
    const BrModelLocator* GetLocator(std::uint32_t uiIndex) const;

    // Called at once (and forgotten) when the model is loaded; otherwise kept, replacing
    // any earlier callback, and called when the load finishes.
    void WhenLoaded(LoadedCallback pfnCallback, void* pvUserValue);

    // A deep copy of the loaded scene with its property state refreshed; null before loading.
    NiPointer<NiAVObject> GetNodeCopy() const;

    // Takes the first top-level object of a loaded stream as the model and cleans it up
    // for the game. A stream without one leaves the resource unloaded ("Model not valid").
    void FinishLoad(NiObjectStream& kStream);

    bool GetFullDetail() const { return m_bFullDetail; }
    void SetFullDetail(bool bFullDetail) { m_bFullDetail = bFullDetail; }
    // The reason the last load left the resource unloaded; empty otherwise.
    const char* GetLoadMessage() const { return m_acMessage; }

    // Reads the locator document at the path into this resource.
    void ReadLocatorFile(const char* pcPath);
    BrSerialisable* CreateChild(const char* pcTag, BrAttributeList& kAttributes) override;

private:
    BrModelLocator* CurrentLocator(const char* pcTag);

    // True when the model was first requested without the reduce flag.
    bool m_bFullDetail = false;
    bool m_bLoaded = false;
    NiPointer<NiAVObject> m_spNode;
    BrString m_kName;
    std::uint32_t m_uiLocatorCount = 0;
    BrModelLocator m_akLocators[kMaxLocators];
    LoadedCallback m_pfnLoadedCallback = nullptr;
    void* m_pvLoadedUserValue = nullptr;
    char m_acMessage[kMessageSize] = {};
};
