#include "tests/engine/core/scene/SceneTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

namespace scene_test {

NI_IMPLEMENT_TYPE(TestLeaf, NiAVObject);
NI_IMPLEMENT_TYPE(TestCollision, NiCollisionObject);
NI_IMPLEMENT_TYPE(TestController, NiTimeController);
NI_IMPLEMENT_TYPE(TestProperty, NiProperty);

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

std::string Save(const std::vector<NiObject*>& kTop) {
    NiObjectStream kWriter;
    for (NiObject* pkObject : kTop) kWriter.AddTopLevelObject(pkObject);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    if (!kWriter.SaveToBuffer(pucData, uiSize)) return std::string();
    std::string kSaved(reinterpret_cast<char*>(pucData), uiSize);
    delete[] pucData;
    return kSaved;
}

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

void UnregisterCreators() {
    NiObjectStream::UnregisterCreator("TestLeaf");
    NiObjectStream::UnregisterCreator("NiCollisionData");
    NiObjectStream::UnregisterCreator("TestCollision");
    NiObjectStream::UnregisterCreator("TestController");
    NiObjectStream::UnregisterCreator("TestProperty");
}

}  // namespace scene_test
