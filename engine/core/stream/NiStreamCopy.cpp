/*
 * Clones an object by saving it and loading it back through one local stream, whose first
 * top-level object becomes the copy.
 */
#include "engine/core/stream/NiStreamCopy.h"

#include "engine/core/stream/NiObjectStream.h"

#include <memory>

bool NiStreamCopy(NiObject* pkObject, NiPointer<NiObject>& rspCopy) {
    rspCopy = nullptr;
    if (!pkObject) return false;
    NiObjectStream kStream;
    kStream.AddTopLevelObject(pkObject);
    unsigned char* pucData = nullptr;
    std::uint32_t uiSize = 0;
    const bool bSaved = kStream.SaveToBuffer(pucData, uiSize);
    // Takes ownership before any return, so the buffer is freed even when the save fails.
    const std::unique_ptr<unsigned char[]> pkBuffer(pucData);
    if (!bSaved || !kStream.LoadFromBuffer(pucData, uiSize) || kStream.GetTopLevelObjectCount() == 0) {
        return false;
    }
    rspCopy = kStream.GetTopLevelObjectAt(0);
    return rspCopy != nullptr;
}
