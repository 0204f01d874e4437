#pragma once
// Plays a binary document (.brx) into a document reader: element starts with their
// attributes, texts and element ends. The whole file is checked before the first event:
// a truncated or crafted file gives an error and no events.

#include "core/documents/BrBrxFormat.h"

#include <cstddef>
#include <cstdint>

class BrDocumentEvents;

enum class BrBrxResult {
    Read,       // every record was played
    Stopped,    // the reader's stop flag ended the read
    Missing,    // no such file: the "Dummy" element was played instead
    Malformed,  // the file breaks the format; nothing was played
};

class BrBrxReader {
public:
    static constexpr std::uint32_t kMaxNames = BrBrxFormat::kMaxNames;
    static constexpr std::uint32_t kMaxStrings = BrBrxFormat::kMaxStrings;
    static constexpr std::uint32_t kMaxNameLength = BrBrxFormat::kMaxNameLength;
    static constexpr std::size_t kErrorChars = 256;

    // Finds the file in the open pack archive (which falls back to the disk) or on disk.
    static BrBrxResult Read(BrDocumentEvents& kEvents, const char* pcPath);
    // pcError (when given, kErrorChars long) receives the reason for Malformed.
    static BrBrxResult ReadBuffer(BrDocumentEvents& kEvents, const void* pvBytes, std::size_t uiSize,
                                  char* pcError = nullptr);
};
