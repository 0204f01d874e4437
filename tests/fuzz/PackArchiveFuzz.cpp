// Opens the input as a pack and looks names up in it: fixed ones and the zero-terminated
// strings the input itself holds (so that names in its own table are found), reading,
// seeking and closing every entry found.

#include "core/pack/BrPackArchive.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void ReadEntry(BrPackArchive& kPack, const char* pcName) {
    BrFileHandle* pkHandle = kPack.Open(pcName, "rb");
    if (pkHandle == nullptr) return;
    char acBuffer[256];
    while (kPack.Read(acBuffer, 1, sizeof(acBuffer), pkHandle) == sizeof(acBuffer)) {
    }
    kPack.Seek(pkHandle, -3, 2);
    kPack.Tell(pkHandle);
    kPack.Read(acBuffer, 2, 7, pkHandle);
    kPack.Seek(pkHandle, 1L << 30, 0);
    kPack.Read(acBuffer, 1, 1, pkHandle);
    kPack.Seek(pkHandle, -5, 1);
    kPack.Close(pkHandle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pucData, std::size_t uiSize) {
    const std::string kPath = fuzz_support::WriteInput("input.pak", pucData, uiSize);
    BrPackArchive kPack;
    if (!kPack.OpenArchive(kPath.c_str(), false)) return 0;

    std::vector<std::string> kNames = {"A", "DATA/ONE.BIN", "data\\one.bin", "./x", "", std::string(600, 'Q')};
    std::string kCurrent;
    for (std::size_t i = 0; i < uiSize && kNames.size() < 64; ++i) {
        if (pucData[i] == 0) {
            if (!kCurrent.empty()) kNames.push_back(kCurrent);
            kCurrent.clear();
        } else if (kCurrent.size() < 600) {
            kCurrent += static_cast<char>(pucData[i]);
        }
    }
    for (const std::string& kName : kNames) {
        kPack.Exists(kName.c_str());
        // Only entries of the pack are opened: other names would fall back to the disk.
        if (const BrPackEntry* pkEntry = kPack.Find(kName.c_str())) {
            kPack.GetEntryName(*pkEntry);
            ReadEntry(kPack, kName.c_str());
        }
    }
    return 0;
}
