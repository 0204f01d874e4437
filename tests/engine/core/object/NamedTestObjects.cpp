/*
 * Defines the type objects that link the test classes to their bases, and registers their create
 * functions with the object stream under the class names.
 */
#include "tests/engine/core/object/NamedTestObjects.h"

#include "engine/core/stream/NiObjectStream.h"

namespace named_test {

NI_IMPLEMENT_TYPE(TestNamed, NiObjectNET);
NI_IMPLEMENT_TYPE(TestController, NiTimeController);
NI_IMPLEMENT_TYPE(OtherController, TestController);

void RegisterCreators() {
    NiObjectStream::RegisterCreator("TestNamed", &TestNamed::Create);
    NiObjectStream::RegisterCreator("TestController", &TestController::Create);
    NiObjectStream::RegisterCreator("OtherController", &OtherController::Create);
}

}  // namespace named_test
