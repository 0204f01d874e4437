// Writes the asset manager's fallback files into a game folder:
// "GameData/EngineData/MissingTexture.dds" (a 32 x 32 magenta and black checkerboard in
// 32-bit colour), "GameData/EngineData/MissingModel.nif" (an empty node "MissingModel") and
// "GameData/EngineData/MissingAnimation.kf" (a sequence "MissingAnimation" that moves
// nothing).
//
//   make_engine_data [game folder, default "."]

#include "engine/animation/sequences/NiControllerSequence.h"
#include "engine/core/library/NiStaticData.h"
#include "engine/core/scene/NiNode.h"
#include "engine/core/stream/NiObjectStream.h"
#include "platform/PlatformReplacingFile.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kSide = 32;
constexpr std::uint32_t kSquare = 8;

void PutU32(std::vector<char>& rkBytes, std::uint32_t uiValue) {
    for (int i = 0; i < 4; ++i) rkBytes.push_back(static_cast<char>((uiValue >> (8 * i)) & 0xFF));
}

std::vector<char> CheckerboardDds() {
    std::vector<char> kBytes;
    PutU32(kBytes, 0x20534444);  // "DDS "
    PutU32(kBytes, 124);         // header size
    PutU32(kBytes, 0x100F);      // caps, height, width, pitch, pixel format
    PutU32(kBytes, kSide);
    PutU32(kBytes, kSide);
    PutU32(kBytes, kSide * 4);   // pitch
    PutU32(kBytes, 0);           // depth
    PutU32(kBytes, 0);           // mipmap count
    for (int i = 0; i < 11; ++i) PutU32(kBytes, 0);
    PutU32(kBytes, 32);          // pixel format size
    PutU32(kBytes, 0x41);        // RGB with alpha
    PutU32(kBytes, 0);           // no FourCC
    PutU32(kBytes, 32);
    PutU32(kBytes, 0x00FF0000);
    PutU32(kBytes, 0x0000FF00);
    PutU32(kBytes, 0x000000FF);
    PutU32(kBytes, 0xFF000000);
    PutU32(kBytes, 0x1000);      // texture
    for (int i = 0; i < 4; ++i) PutU32(kBytes, 0);
    for (std::uint32_t y = 0; y < kSide; ++y) {
        for (std::uint32_t x = 0; x < kSide; ++x) {
            const bool bMagenta = ((x / kSquare) + (y / kSquare)) % 2 == 0;
            PutU32(kBytes, bMagenta ? 0xFFFF00FF : 0xFF000000);
        }
    }
    return kBytes;
}

// The bytes go to a file beside the target that takes its place only once it is whole: a
// write that fails part way (a full disk) leaves the target as it was and no cut file.
bool WriteWhole(const std::filesystem::path& kPath, const char* pcBytes, std::size_t uiSize) {
    std::unique_ptr<platform::ReplacingFile> pkFile = platform::ReplacingFile::Create(kPath.string());
    if (pkFile && pkFile->Write(pcBytes, uiSize) && pkFile->Commit()) return true;
    std::fprintf(stderr, "make_engine_data: cannot write %s\n", kPath.filename().c_str());
    return false;
}

// One object saved as a stream's only top-level object.
bool SaveAsStream(NiObject* pkObject, const std::filesystem::path& kPath) {
    NiObjectStream kStream;
    kStream.AddTopLevelObject(pkObject);
    unsigned char* pucBytes = nullptr;
    std::uint32_t uiSize = 0;
    const bool bSaved = kStream.SaveToBuffer(pucBytes, uiSize);
    const std::unique_ptr<unsigned char[]> spBytes(pucBytes);
    if (!bSaved) {
        std::fprintf(stderr, "make_engine_data: cannot write %s\n", kPath.filename().c_str());
        return false;
    }
    return WriteWhole(kPath, reinterpret_cast<const char*>(spBytes.get()), uiSize);
}

bool WriteTexture(const std::filesystem::path& kPath) {
    const std::vector<char> kTexture = CheckerboardDds();
    return WriteWhole(kPath, kTexture.data(), kTexture.size());
}

}  // namespace

int main(int argc, char** argv) {
    // A second argument is most likely the rest of an unquoted folder name: writing into the
    // first part would put the files where they were not asked for.
    if (argc > 2) {
        std::fprintf(stderr, "usage: make_engine_data [game folder]\n");
        return 1;
    }
    const std::filesystem::path kFolder = std::filesystem::path(argc > 1 ? argv[1] : ".") / "GameData" / "EngineData";
    std::error_code kError;
    std::filesystem::create_directories(kFolder, kError);
    if (kError) {
        std::fprintf(stderr, "make_engine_data: cannot create %s: %s\n", kFolder.c_str(), kError.message().c_str());
        return 1;
    }
    if (!WriteTexture(kFolder / "MissingTexture.dds")) return 1;

    NiStaticData::Startup();
    bool bSaved = false;
    {
        NiPointer<NiNode> spNode = new NiNode();
        spNode->SetName("MissingModel");
        NiPointer<NiControllerSequence> spSequence = new NiControllerSequence("MissingAnimation");
        spSequence->SetKeyRange(0.0f, 0.0f);
        const bool bModelSaved = SaveAsStream(spNode, kFolder / "MissingModel.nif");
        const bool bAnimationSaved = SaveAsStream(spSequence, kFolder / "MissingAnimation.kf");
        bSaved = bModelSaved && bAnimationSaved;
    }
    NiStaticData::Shutdown();
    return bSaved ? 0 : 1;
}
