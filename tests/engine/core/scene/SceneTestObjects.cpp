/*
 * The test kinds get their type records here, and the creators that let a stream build them by
 * class name. A test registers the creators before it loads and unregisters them afterwards.
 */
#include "tests/engine/core/scene/SceneTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

namespace scene_test {

NI_IMPLEMENT_TYPE(TestLeaf, NiAVObject);
NI_IMPLEMENT_TYPE(TestCollision, NiCollisionObject);
NI_IMPLEMENT_TYPE(TestController, NiTimeController);
NI_IMPLEMENT_TYPE(TestProperty, NiProperty);

// Reading must take the fields in the order WriteToStream puts them: the base part, the type, then
// the value.
void TestProperty::ReadFromStream(NiObjectStream& kStream) {
    NiProperty::ReadFromStream(kStream);
    kStream.ReadValue(m_uiType);
    kStream.ReadValue(m_iValue);
}

void TestProperty::WriteToStream(NiObjectStream& kStream) {
    NiProperty::WriteToStream(kStream);
    kStream.WriteValue(m_uiType);
    kStream.WriteValue(m_iValue);
}

// The returned pointer owns nothing, and a log passed in must outlive the controller's updates.
TestController* AddController(NiObjectNET& kTarget, bool bMoves, std::vector<const TestController*>* pkLog) {
    auto* pkController = new TestController(pkLog, bMoves);
    pkController->AttachTo(&kTarget);
    return pkController;
}

void RegisterCreators() {
    NiObjectStream::RegisterCreator("TestLeaf", &TestLeaf::Create);
    NiObjectStream::RegisterCreator("NiCollisionData", &TestCollision::Create);
    NiObjectStream::RegisterCreator("TestCollision", &TestCollision::Create);
    NiObjectStream::RegisterCreator("TestController", &TestController::Create);
    NiObjectStream::RegisterCreator("TestProperty", &TestProperty::Create);
}

// Names registered above are taken back one by one, so a name added there needs its line here.
void UnregisterCreators() {
    NiObjectStream::UnregisterCreator("TestLeaf");
    NiObjectStream::UnregisterCreator("NiCollisionData");
    NiObjectStream::UnregisterCreator("TestCollision");
    NiObjectStream::UnregisterCreator("TestController");
    NiObjectStream::UnregisterCreator("TestProperty");
}

}  // namespace scene_test
