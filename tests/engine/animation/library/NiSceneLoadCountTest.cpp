/*
 * Builds small scene graphs in which engine objects hold one another in many ways, and compares
 * how their reference counts come out after loading. Each case is a name and a lambda that returns
 * a Graph: first the top-level objects to save, then pairs of objects, where links to the first
 * are made to point at the second in the file. The helpers at the top build fresh parts, so an
 * object is shared only where a case keeps it in a variable and hands it to several holders. One
 * loop at the end sends every case through the same comparison.
 */
#include "engine/animation/blend/NiBlendTransformInterpolator.h"
#include "engine/animation/bspline/NiBSplineBasisData.h"
#include "engine/animation/bspline/NiBSplineData.h"
#include "engine/animation/bspline/NiBSplineTransformInterpolator.h"
#include "engine/animation/controllers/NiBoneLODController.h"
#include "engine/animation/controllers/NiFlipController.h"
#include "engine/animation/controllers/NiGeomMorpherController.h"
#include "engine/animation/controllers/NiTransformController.h"
#include "engine/animation/controllers/NiUVController.h"
#include "engine/animation/controllers/NiVisController.h"
#include "engine/animation/data/NiBoolData.h"
#include "engine/animation/data/NiFloatData.h"
#include "engine/animation/data/NiMorphData.h"
#include "engine/animation/data/NiPosData.h"
#include "engine/animation/data/NiTransformData.h"
#include "engine/animation/data/NiUVData.h"
#include "engine/animation/interpolators/NiBoolInterpolator.h"
#include "engine/animation/interpolators/NiFloatInterpolator.h"
#include "engine/animation/interpolators/NiLookAtInterpolator.h"
#include "engine/animation/interpolators/NiPathInterpolator.h"
#include "engine/animation/interpolators/NiTransformInterpolator.h"
#include "engine/animation/sequences/NiSequence.h"
#include "engine/core/extradata/NiIntegerExtraData.h"
#include "engine/core/extradata/NiStringExtraData.h"
#include "engine/core/geometry/NiTriShape.h"
#include "engine/core/geometry/NiTriShapeData.h"
#include "engine/core/pixels/NiPalette.h"
#include "engine/core/pixels/NiPixelData.h"
#include "engine/core/properties/NiMaterialProperty.h"
#include "engine/core/properties/NiTexturingProperty.h"
#include "engine/core/screen/NiScreenTexture.h"
#include "engine/core/scene/NiLODNode.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/scene/NiRangeLODData.h"
#include "engine/core/scene/NiSwitchNode.h"
#include "engine/core/skin/NiSkinData.h"
#include "engine/core/skin/NiSkinInstance.h"
#include "engine/core/stream/NiObjectStream.h"
#include "engine/core/texture/NiSourceTexture.h"

#include "tests/engine/animation/sequences/SequenceTestRig.h"
#include "tests/support/engine/LoadCountSupport.h"
#include "tests/support/engine/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using load_count::Graph;
using load_count::GraphCase;

// Builds the smallest usable mesh, one triangle over three vertices. Every call returns a new
// shape with its own data that nothing holds yet, so the caller must pass it to a parent or a
// smart pointer.
NiTriShape* MakeShape() {
    return new NiTriShape(new NiTriShapeData(3, new NiVec3[3]{NiVec3(0, 0, 0), NiVec3(1, 0, 0), NiVec3(0, 1, 0)},
                                             nullptr, nullptr, nullptr, 0, 0, 1, new std::uint16_t[3]{0, 1, 2}));
}

// Makes a new property on each call, even for the same texture. Two calls with one texture
// therefore give that texture two holders.
NiTexturingProperty* MakeTexturing(NiTexture* pkTexture) {
    auto* pkTexturing = new NiTexturingProperty();
    pkTexturing->SetBaseTexture(pkTexture);
    return pkTexturing;
}

// Gives the controller an interpolator and key data of its own, so nothing below it is shared.
// Callers may ignore the result, because the target's chain holds the controller once it is
// attached.
NiTimeController* MakeTransformController(NiObjectNET* pkTarget) {
    auto* pkController = new NiTransformController();
    pkController->SetInterpolator(new NiTransformInterpolator(new NiTransformData()));
    pkController->AttachTo(pkTarget);
    return pkController;
}

// Takes the interpolator from the caller, unlike the helper above, so that several controllers can
// be given the same one.
NiTimeController* MakeVisController(NiObjectNET* pkTarget, NiInterpolator* pkInterpolator) {
    auto* pkController = new NiVisController();
    pkController->SetInterpolator(pkInterpolator);
    pkController->AttachTo(pkTarget);
    return pkController;
}

class NiSceneLoadCountTest : public test_support::EngineStreamTest {};

// The engine's holders take the reference a load sets aside for each object's first
// holder. Over real scene graphs, and over every cut of their files, every count, the
// live objects and what the load frees come out as when every holder adds its own.
TEST_F(NiSceneLoadCountTest, HoldersTakingSetAsideReferencesLeaveEveryCountAsHoldersAddingTheirOwn) {
    // The lambdas capture nothing, so each call builds a new graph and no counts carry over from
    // one case to another.
    const GraphCase akCases[] = {
        {"a node with children and their data",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             spRoot->AddChild(MakeShape());
             spRoot->AddChild(MakeShape());
             // The inner node adds a second level, so that a shape's holder is itself an object
             // held by another loaded object.
             NiPointer<NiNode> spInner = new NiNode();
             spInner->AddChild(MakeShape());
             spRoot->AddChild(spInner);
             spRoot->AttachProperty(new NiMaterialProperty());
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a child linked by two nodes",
         [] {
             // Each inner node starts with a shape of its own. The pair then turns the link to
             // spOther into a second link to spShared, which ends up with two holders while
             // spOther has none.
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
             // The shape is reached in two ways, as the root's child and as an entry in the file's
             // top-level list, and both have to be counted.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiAVObject> spShape = MakeShape();
             spRoot->AddChild(spShape);
             return Graph{{spRoot.Get(), spShape.Get()}, {}};
         }},
        {"properties and a texture shared by shapes",
         [] {
             // Sharing happens on two levels here: two shapes hold the same two properties, and
             // two texturing properties hold the same texture.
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
             // The third shape gets a texturing property of its own around the shared texture. The
             // texture thus has two holders, not three, since the first two shapes share one
             // property.
             NiTriShape* pkThird = MakeShape();
             pkThird->AttachProperty(MakeTexturing(spTexture));
             spRoot->AddChild(pkThird);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"nodes in a switch node",
         [] {
             // Index 1 selects the empty node, so the shape hangs under child 0, which is not the
             // current one. Its references must come out right all the same.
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
             // Every object that takes part in a wrong link also has a proper place in the graph,
             // so its count must reflect just the links whose class fits.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiAVObject> spChild = MakeShape();
             NiPointer<NiProperty> spMaterial = new NiMaterialProperty();
             NiPointer<NiProperty> spAlone = new NiMaterialProperty();
             spRoot->AddChild(spChild);
             spRoot->AddChild(new NiNode());
             spRoot->AttachProperty(spMaterial);
             // Held in a variable because the pairs below need the shape's data object, which is
             // the third link to be redirected.
             NiPointer<NiTriShape> spShape = MakeShape();
             spShape->AttachProperty(spAlone);
             // GetAt(1) is the empty node, the second child added to the root.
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
             // The shared string is stored under the name "a" on both the node and the shape, so
             // it has two holders, while the integer and the string "own" have one each.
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
             // One interpolator serves two visibility controllers on different objects. The two
             // chains are also filled in opposite orders, so the shared object is met at different
             // places in them.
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
             // All three handles are left invalid, so the spline interpolators refer to no control
             // points and their default-built data is enough.
             constexpr std::uint32_t NO_HANDLE = NiBSplineInterpolator::INVALID_HANDLE;
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiInterpolator> spShared = new NiTransformInterpolator(new NiTransformData());
             // Both spline interpolators share this basis but bring separate spline data, which
             // gives the basis two holders and each data object one.
             NiPointer<NiBSplineBasisData> spBasis = new NiBSplineBasisData(4);
             // A blend interpolator holds other interpolators as its items. spShared is one of
             // these and is also the whole interpolator of pkPlain further down, so its two
             // holders are of different classes.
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
             // The sequence is saved by itself with no scene around it, so its targets remain
             // names that nothing in the file resolves.
             NiPointer<NiControllerSequence> spSequence =
                 sequence_test::TransformSequence("walk", {"bone0", "bone1"}, 0.0f, 2.0f);
             spSequence->SetTextKeys(sequence_test::TextKeys({{0.0f, "start"}, {2.0f, "end"}}));
             return Graph{{spSequence.Get()}, {}};
         }},
        {"a model whose manager holds a bound sequence",
         [] {
             // Attaching binds the sequence to the rig's two bones before the save. Only the root
             // is listed as top-level, because the manager hangs in the root's controller chain
             // and holds the sequence.
             sequence_test::Rig kRig(2);
             kRig.pkManager->AttachSequence(sequence_test::TransformSequence("walk", kRig.BoneNames()));
             return Graph{{kRig.spRoot.Get()}, {}};
         }},
        {"a flip controller's textures, one also a texturing property's",
         [] {
             // The texture in slot 0 is also the property's base texture and so has two holders,
             // while the one in slot 1 belongs to the flip controller alone.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiSourceTexture> spTexture =
                 NiSourceTexture::CreateFromPixelData(new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8));
             NiTriShape* pkShape = MakeShape();
             NiTexturingProperty* pkTexturing = MakeTexturing(spTexture);
             pkShape->AttachProperty(pkTexturing);
             auto* pkFlip = new NiFlipController();
             pkFlip->SetTexture(spTexture, 0);
             pkFlip->SetTexture(NiSourceTexture::CreateFromPixelData(new NiPixelData(2, 2, NiTexelFormat::R8G8B8A8)), 1);
             // The controller goes on the property and not on the shape, so this chain starts at
             // an object that is neither a node nor geometry.
             pkFlip->AttachTo(pkTexturing);
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"texture-coordinate data, and a morpher's data with a shared weight interpolator",
         [] {
             NiPointer<NiNode> spRoot = new NiNode();
             NiTriShape* pkShape = MakeShape();
             auto* pkUV = new NiUVController();
             pkUV->SetUVData(new NiUVData());
             pkUV->AttachTo(pkShape);
             NiPointer<NiMorphData> spMorph = new NiMorphData();
             // Two targets of three vertices each, to match the three vertices of the shape from
             // MakeShape.
             spMorph->SetTargets(2, 3);
             auto* pkMorpher = new NiGeomMorpherController();
             pkMorpher->SetMorphData(spMorph, false);
             // The same interpolator fills both weight slots, so a single holder accounts for two
             // references to it.
             NiPointer<NiInterpolator> spWeight = new NiFloatInterpolator(new NiFloatData());
             pkMorpher->SetInterpolatorAt(spWeight, 0);
             pkMorpher->SetInterpolatorAt(spWeight, 1);
             pkMorpher->AttachTo(pkShape);
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"path and look-at interpolators sharing their parts",
         [] {
             // The float data has three holders: both path interpolators and spPart. spPart in
             // turn sits in two slots of the one look-at interpolator.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiFloatData> spPercent = new NiFloatData();
             NiPointer<NiInterpolator> spPath = new NiPathInterpolator(new NiPosData(), spPercent);
             NiPointer<NiInterpolator> spOther = new NiPathInterpolator(new NiPosData(), spPercent);
             NiPointer<NiInterpolator> spPart = new NiFloatInterpolator(spPercent);
             NiPointer<NiLookAtInterpolator> spLookAt =
                 new NiLookAtInterpolator(spRoot, NiLookAtInterpolator::X_AXIS, false);
             spLookAt->SetSubInterpolator(NiLookAtInterpolator::ROLL, spPart);
             spLookAt->SetSubInterpolator(NiLookAtInterpolator::SCALE, spPart);
             spLookAt->SetSubInterpolator(NiLookAtInterpolator::TRANSLATION, new NiFloatInterpolator());
             // No controller links these interpolators to the root, so they must be listed as
             // top-level to be saved at all. The look-at interpolator, which names the root as its
             // target, stands between the two paths.
             return Graph{{spRoot.Get(), spPath.Get(), spLookAt.Get(), spOther.Get()}, {}};
         }},
        {"a legacy sequence with text keys and controllers",
         [] {
             // The first controller is held both by the root's chain and by the sequence's entry.
             // The second has no target, so its entry is the only holder.
             NiPointer<NiNode> spRoot = new NiNode();
             NiTimeController* pkChained = MakeTransformController(spRoot);
             NiPointer<NiSequence> spSequence = new NiSequence("idle");
             spSequence->SetTextKeys(sequence_test::TextKeys({{0.0f, "start"}, {1.0f, "end"}}));
             spSequence->AddEntry("bone0", pkChained);
             spSequence->AddEntry("bone1", new NiVisController());
             return Graph{{spRoot.Get(), spSequence.Get()}, {}};
         }},
        {"an LOD node's range data",
         [] {
             // The node's children and its range data are separate links, and the range count of 2
             // matches the two shapes added below.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiLODNode> spLOD = new NiLODNode();
             NiPointer<NiRangeLODData> spRanges = new NiRangeLODData();
             spRanges->SetRangeCount(2);
             spLOD->SetLODData(spRanges);
             spLOD->AddChild(MakeShape());
             spLOD->AddChild(MakeShape());
             spRoot->AddChild(spLOD);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a palette, and a screen texture sharing a shape's texturing property",
         [] {
             // The shape and the screen texture hold the same property. Below it runs a chain of
             // single holders, from source texture to pixel data to palette.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiPixelData> spPixels = new NiPixelData(4, 4, NiTexelFormat::R8G8B8A8);
             spPixels->SetPalette(new NiPalette());
             NiPointer<NiTexturingProperty> spTexturing = MakeTexturing(NiSourceTexture::CreateFromPixelData(spPixels));
             NiTriShape* pkShape = MakeShape();
             pkShape->AttachProperty(spTexturing);
             spRoot->AddChild(pkShape);
             NiPointer<NiScreenTexture> spScreen = new NiScreenTexture(spTexturing);
             // Nothing under the root links the screen texture, so it needs a top-level entry of
             // its own.
             return Graph{{spRoot.Get(), spScreen.Get()}, {}};
         }},
        {"a bone level-of-detail controller's skin pairs",
         [] {
             // The shape occurs three times in the controller: in both skin pairs and in the list
             // of shapes.
             NiPointer<NiNode> spRoot = new NiNode();
             NiPointer<NiNode> spBone = new NiNode();
             spRoot->AddChild(spBone);
             NiTriShape* pkShape = MakeShape();
             pkShape->SetSkinInstance(new NiSkinInstance(new NiSkinData(), spRoot, nullptr));
             spRoot->AddChild(pkShape);
             auto* pkLOD = new NiBoneLODController();
             pkLOD->SetNumberOfBoneLODs(1);
             pkLOD->AddBone(0, spBone);
             // This pair uses the shape's own skin instance, which then has two holders. The
             // instance in the next pair is held by that pair alone.
             pkLOD->AddSkinPair(0, pkShape, NiDynamicCast<NiSkinInstance>(pkShape->GetSkinInstance()));
             pkLOD->AddSkinPair(0, pkShape, new NiSkinInstance(new NiSkinData(), spRoot, nullptr));
             pkLOD->AddShape(pkShape);
             pkLOD->AttachTo(spRoot);
             return Graph{{spRoot.Get()}, {}};
         }},
        {"a skinned shape",
         [] {
             // The skin instance is given the root, so a link runs from an object deep in the
             // graph back up to the node above it.
             NiPointer<NiNode> spRoot = new NiNode();
             NiTriShape* pkShape = MakeShape();
             pkShape->SetSkinInstance(new NiSkinInstance(new NiSkinData(), spRoot, nullptr));
             spRoot->AddChild(pkShape);
             return Graph{{spRoot.Get()}, {}};
         }},
    };
    // A new case needs only an entry in the array, since the comparison looks at nothing but the
    // Graph it builds.
    for (const GraphCase& kCase : akCases) load_count::ExpectSameOutcomeWithReferencesSetAsideOrNot(kCase);
}

}  // namespace
