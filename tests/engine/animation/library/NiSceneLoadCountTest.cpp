#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/controllers/NiVisController.h"
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiSwitchNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/engine/animation/sequences/SequenceTestRig.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Writes some links as links to other objects of the same file, so that a file can link an
// object twice or give a slot an object of the wrong class.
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

Outcome LoadAndCount(const std::string& kBytes, std::size_t uiSize, bool bSetsAside) {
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

NiTriShape* MakeShape() {
    return new NiTriShape(new NiTriShapeData(3, new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)},
                                             nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2}));
}

NiTexturingProperty* MakeTexturing(NiTexture* pkTexture) {
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseTexture(pkTexture);
    return pkTexturing;
}

NiTimeController* MakeTransformController(NiObjectNET* pkTarget) {
    auto* pkController = new NiTransformController();
    pkController->SetInterpolator(new NiTransformInterpolator(new NiTransformData()));
    pkController->AttachTo(pkTarget);
    return pkController;
}

NiTimeController* MakeVisController(NiObjectNET* pkTarget, NiInterpolator* pkInterpolator) {
    auto* pkController = new NiVisController();
    pkController->SetInterpolator(pkInterpolator);
    pkController->AttachTo(pkTarget);
    return pkController;
}

struct Graph {
    std::vector<NiPointer<NiObject>> kTopLevel;
    std::vector<std::pair<NiPointer<NiObject>, NiPointer<NiObject>>> kRedirects;
};

struct GraphCase {
    const char* pcName;
    std::function<Graph()> fnMake;
};

std::string Save(const Graph& kGraph) {
    RedirectingWriter kWriter;
    for (const auto& [spFrom, spTo] : kGraph.kRedirects) kWriter.m_kRedirects.emplace_back(spFrom, spTo);
    for (const auto& spObject : kGraph.kTopLevel) kWriter.AddTopLevelObject(spObject);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    if (!kWriter.SaveToBuffer(pucData, uiSize)) {
        ADD_FAILURE() << "save failed: " << kWriter.GetErrorText();
        return std::string();
    }
    std::string kBytes(reinterpret_cast<const char*>(pucData), uiSize);
    delete[] pucData;
    return kBytes;
}

class NiSceneLoadCountTest : public test_support::EngineStreamTest {};

// The engine's holders take the reference a load sets aside for each object's first
// holder. Over real scene graphs, and over every cut of their files, every count, the
// live objects and what the load frees come out as when every holder adds its own.
TEST_F(NiSceneLoadCountTest, HoldersTakingSetAsideReferencesLeaveEveryCountAsHoldersAddingTheirOwn) {
    const GraphCase akCases[] = {
        {"a node with children and their data",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             spRoot->AddChild(MakeShape());
             spRoot->AddChild(MakeShape());
             NiPointer<NiNode> spInner = new NiNode();
             spInner->AddChild(MakeShape());
             spRoot->AddChild(spInner);
             spRoot->AttachProperty(new NiMaterialProperty());
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a child linked by two nodes",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiNode> spA = new NiNode();
             NiPointer<NiNode> spB = new NiNode();
             NiPointer<NiAVObject> spShared = MakeShape();
             NiPointer<NiAVObject> spOther = MakeShape();
             spA->AddChild(spShared);
             spB->AddChild(spOther);
             spRoot->AddChild(spA);
             spRoot->AddChild(spB);
             // The other shape is still saved, and nothing links it.
             return Graph{{spRoot.Get()}, {{spOther.Get(), spShared.Get()}}};
         }},
        {"a child that is also top-level",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiAVObject> spShape = MakeShape();
             spRoot->AddChild(spShape);
             return Graph{{spRoot.Get(), spShape.Get()}, {}};
         }},
        {"properties and a texture shared by shapes",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiProperty> spMaterial = new NiMaterialProperty();
             NiPointer<NiSourceTexture> spTexture =
                 NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8));
             NiPointer<NiProperty> spTexturing = MakeTexturing(spTexture);
             for (int i = 0; i < 2; ++i) {
                 NiTriShape* pkShape = MakeShape();
                 pkShape->AttachProperty(spMaterial);
                 pkShape->AttachProperty(spTexturing);
                 spRoot->AddChild(pkShape);
             }
             NiTriShape* pkThird = MakeShape();
             pkThird->AttachProperty(MakeTexturing(spTexture));
             spRoot->AddChild(pkThird);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"nodes in a switch node",
         [] {
             NiPointer<NiSwitchNode> spSwitch = new NiSwitchNode();
             NiPointer<NiNode> spFirst = new NiNode();
             spFirst->AddChild(MakeShape());
             spSwitch->AddChild(spFirst);
             spSwitch->AddChild(new NiNode());
             spSwitch->SetIndex(1);
             NiPointer<NiNode> spRoot = new NiNode();
             spRoot->AddChild(spSwitch);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"links that fail their class check",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiAVObject> spChild = MakeShape();
             NiPointer<NiProperty> spMaterial = new NiMaterialProperty();
             NiPointer<NiProperty> spAlone = new NiMaterialProperty();
             spRoot->AddChild(spChild);
             spRoot->AddChild(new NiNode());
             spRoot->AttachProperty(spMaterial);
             NiPointer<NiTriShape> spShape = MakeShape();
             spShape->AttachProperty(spAlone);
             spRoot->AddChild(spShape);
             // A child slot given a property, a property slot given a shape, and a
             // geometry's data slot given a node.
             return Graph{{spRoot.Get()},
                          {{spChild.Get(), spMaterial.Get()},
                           {spAlone.Get(), spChild.Get()},
                           {spShape->GetModelData(), spRoot->GetAt(1)}}};
         }},
        {"extra data, one shared by two objects",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiExtraData> spShared = new NiStringExtraData("shared");
             spRoot->AddExtraDataWithName("a", spShared);
             spRoot->AddExtraDataWithName("b", new NiIntegerExtraData(7));
             NiTriShape* pkShape = MakeShape();
             pkShape->AddExtraDataWithName("a", spShared);
             pkShape->AddExtraDataWithName("c", new NiStringExtraData("own"));
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"controller chains, interpolators and their data",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiInterpolator> spShared = new NiBoolInterpolator(new NiBoolData());
             MakeTransformController(spRoot);
             MakeVisController(spRoot, spShared);
             NiTriShape* pkShape = MakeShape();
             MakeVisController(pkShape, spShared);
             MakeTransformController(pkShape);
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"blended and B-spline interpolators",
         [] {
             constexpr std::uint32_t NO_HANDLE = NiBSplineInterpolator::INVALID_HANDLE;
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiInterpolator> spShared = new NiTransformInterpolator(new NiTransformData());
             NiPointer<NiBSplineBasisData> spBasis = new NiBSplineBasisData(4);
             auto* pkBlend = new NiBlendTransformInterpolator();
             pkBlend->AddBlendItem(spShared, 1.0f, 0, 1.0f);
             pkBlend->AddBlendItem(
                 new NiBSplineTransformInterpolator(new NiBSplineData(), NO_HANDLE, NO_HANDLE, NO_HANDLE, spBasis), 1.0f,
                 0, 1.0f);
             auto* pkBlended = new NiTransformController();
             pkBlended->SetInterpolator(pkBlend);
             pkBlended->AttachTo(spRoot);
             NiTriShape* pkShape = MakeShape();
             spRoot->AddChild(pkShape);
             auto* pkSpline = new NiTransformController();
             pkSpline->SetInterpolator(
                 new NiBSplineTransformInterpolator(new NiBSplineData(), NO_HANDLE, NO_HANDLE, NO_HANDLE, spBasis));
             pkSpline->AttachTo(pkShape);
             auto* pkPlain = new NiTransformController();
             pkPlain->SetInterpolator(spShared);
             pkPlain->AttachTo(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a sequence with text keys",
         [] {
             NiPointer<NiControllerSequence> spSequence =
                 sequence_test::TransformSequence("walk", {"bone0", "bone1"}, 0.0f, 2.0f);
             spSequence->SetTextKeys(sequence_test::TextKeys({{0.0f, "start"}, {2.0f, "end"}}));
             return Graph{{spSequence.Get()}, {}};
         }},
        {"a model whose manager holds a bound sequence",
         [] {
             sequence_test::Rig kRig(2);
             kRig.pkManager->AttachSequence(sequence_test::TransformSequence("walk", kRig.BoneNames()));
             return Graph{{kRig.spRoot.Get()}, {}};
         }},
        {"a skinned shape",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiTriShape* pkShape = MakeShape();
             pkShape->SetSkinInstance(new NiSkinInstance(new NiSkinData(), spRoot, nullptr));
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
    };
    for (const GraphCase& kCase : akCases) {
        SCOPED_TRACE(kCase.pcName);
        const std::string kBytes = Save(kCase.fnMake());
        ASSERT_FALSE(kBytes.empty());
        const Outcome kHeld = LoadAndCount(kBytes, kBytes.size(), true);
        ASSERT_TRUE(kHeld.bLoaded);
        ASSERT_FALSE(kHeld.kCounts.empty());
        EXPECT_EQ(kHeld, LoadAndCount(kBytes, kBytes.size(), false));
        EXPECT_TRUE(kHeld.bAllFreed);
        for (std::size_t uiCut = 1; uiCut < kBytes.size(); ++uiCut) {
            const Outcome kCutHeld = LoadAndCount(kBytes, uiCut, true);
            ASSERT_EQ(kCutHeld, LoadAndCount(kBytes, uiCut, false)) << "cut at " << uiCut;
            ASSERT_TRUE(kCutHeld.bAllFreed) << "cut at " << uiCut;
        }
    }
}

}  // namespace
