#include "tests/engine/animation/interpolators/KeyTestSupport.h"

namespace key_test {

NI_IMPLEMENT_TYPE(KeyArrayObject, NiObject);

std::string SaveToBytes(NiObject* pkObject) {
    NiObjectStream kWriter;
    kWriter.AddTopLevelObject(pkObject);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    if (!kWriter.SaveToBuffer(pucData, uiSize)) return {};
    std::string kBytes(reinterpret_cast<char*>(pucData), uiSize);
    delete[] pucData;
    return kBytes;
}

}  // namespace key_test
