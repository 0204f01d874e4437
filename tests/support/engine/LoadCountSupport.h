#pragma once
// Loads a file with the references a load sets aside for first holders and without, and
// compares every count, the live objects and what the load frees. Graphs are real engine
// objects saved through a writer that can redirect links, so that a file can link an
// object twice or give a slot an object of the wrong class.

#include "engine/core/object/NiObject.h"
#include "engine/core/object/NiPointer.h"
#include "engine/core/stream/NiObjectStream.h"

#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace load_count {

// Writes some links as links to other objects of the same file.
class RedirectingWriter : public NiObjectStream {
public:
    std::vector<std::pair<const NiObject*, const NiObject*>> m_kRedirects;

    void WriteLink(const NiObject* pkObject) override {
        for (const auto& [pkFrom, pkTo] : m_kRedirects) {
            if (pkObject == pkFrom) {
                NiObjectStream::WriteLink(pkTo);
                return;
            }
        }
        NiObjectStream::WriteLink(pkObject);
    }
};

// Every object a save would reach from the loaded objects, in the order it reaches them,
// with its class and its count before the walk held it.
class CountingWalk : public NiObjectStream {
public:
    std::vector<std::pair<std::string, std::uint32_t>> m_kCounts;

    bool RegisterObject(NiObject* pkObject) override {
        const std::uint32_t uiCount = pkObject ? pkObject->GetReferenceCount() : 0;
        if (!NiObjectStream::RegisterObject(pkObject)) return false;
        m_kCounts.emplace_back(pkObject->GetTypeObject()->GetName(), uiCount);
        return true;
    }
};

struct Outcome {
    bool bLoaded = false;
    std::uint32_t uiTopLevel = 0;
    std::vector<std::pair<std::string, std::uint32_t>> kCounts;
    std::uint32_t uiLiveAdded = 0;
    bool bAllFreed = false;

    bool operator==(const Outcome&) const = default;
};

inline Outcome LoadAndCount(const std::string& kBytes, std::size_t uiSize, bool bSetsAside) {
    const std::uint32_t uiLive = NiRefObject::LiveObjectCount();
    Outcome kOutcome;
    {
        NiObjectStream kReader;
        kReader.SetSetsLinkReferencesAside(bSetsAside);
        kOutcome.bLoaded = kReader.LoadFromBuffer(kBytes.data(), static_cast<std::uint32_t>(uiSize));
        kOutcome.uiTopLevel = kReader.GetTopLevelObjectCount();
        kOutcome.uiLiveAdded = NiRefObject::LiveObjectCount() - uiLive;
        CountingWalk kWalk;
        for (std::uint32_t i = 0; i < kOutcome.uiTopLevel; ++i) {
            if (NiObject* pkObject = kReader.GetTopLevelObjectAt(i)) pkObject->RegisterForSave(kWalk);
        }
        kOutcome.kCounts = std::move(kWalk.m_kCounts);
    }
    kOutcome.bAllFreed = NiRefObject::LiveObjectCount() == uiLive;
    return kOutcome;
}

struct Graph {
    std::vector<NiPointer<NiObject>> kTopLevel;
    std::vector<std::pair<NiPointer<NiObject>, NiPointer<NiObject>>> kRedirects;
};

struct GraphCase {
    const char* pcName;
    std::function<Graph()> fnMake;
    // False for a file the load refuses as damaged: it must still free all it made.
    bool bLoads = true;
};

inline std::string Save(const Graph& kGraph) {
    RedirectingWriter kWriter;
    for (const auto& [spFrom, spTo] : kGraph.kRedirects) kWriter.m_kRedirects.emplace_back(spFrom, spTo);
    for (const auto& spObject : kGraph.kTopLevel) kWriter.AddTopLevelObject(spObject);
    return test_support::SavedBytes(kWriter);
}

// The whole file and the file cut at every byte load to the same outcome both ways, and
// free everything.
inline void ExpectSameOutcomeWithReferencesSetAsideOrNot(const GraphCase& kCase) {
    SCOPED_TRACE(kCase.pcName);
    const std::string kBytes = Save(kCase.fnMake());
    ASSERT_FALSE(kBytes.empty());
    const Outcome kHeld = LoadAndCount(kBytes, kBytes.size(), true);
    ASSERT_EQ(kHeld.bLoaded, kCase.bLoads);
    if (kCase.bLoads) {
        ASSERT_FALSE(kHeld.kCounts.empty());
    }
    EXPECT_EQ(kHeld, LoadAndCount(kBytes, kBytes.size(), false));
    EXPECT_TRUE(kHeld.bAllFreed);
    for (std::size_t uiCut = 1; uiCut < kBytes.size(); ++uiCut) {
        const Outcome kCutHeld = LoadAndCount(kBytes, uiCut, true);
        ASSERT_EQ(kCutHeld, LoadAndCount(kBytes, uiCut, false)) << "cut at " << uiCut;
        ASSERT_TRUE(kCutHeld.bAllFreed) << "cut at " << uiCut;
    }
}

}  // namespace load_count
