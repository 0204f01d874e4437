#pragma once
// Plays an XML document into a document reader: element starts with their attributes (names
// narrowed to one byte per character, values as wide text), texts and element ends. XML files
// are read from disk, never from a pack.
//
// Before parsing, the text is loaded with its byte-order mark (FF FE: UTF-16LE; EF BB BF:
// UTF-8; none: the ANSI code page) and its include comments are expanded:
//   <!-- #include file="GameData/Shared.xml"
//        <Replace String="$ROOM$" Replacement="GP Office"/> -->
// is replaced by the text of the named file (itself loaded the same way, its own includes
// expanded) after each Replace pair has been substituted throughout it, in order.
// Includes name files under the working directory only (no absolute paths, no ".." above
// it), nest at most kMaxIncludeDepth files deep and never include a file that is already
// being expanded (told apart by their canonical path); a refused or missing include stays
// as the comment it is. A path holding a NUL is refused. A pass whose files together pass
// kMaxExpandedUnits is stopped, and the document is not read.

#include <cstdint>

class BrDocumentEvents;

enum class BrXmlResult {
    Read,       // the whole document was played
    Stopped,    // the reader's stop flag ended the read
    Missing,    // no such file: the "Dummy" element was played instead
    Malformed,  // the parser stopped at an error; what came before it was played
};

class BrXmlReader {
public:
    static constexpr std::uint32_t kMaxReplacements = 10;
    static constexpr std::uint32_t kMaxReplacementUnits = 127;
    static constexpr std::uint32_t kMaxIncludePath = 255;
    static constexpr std::uint32_t kMaxIncludeDepth = 8;
    // The most UTF-16 units all files of one include pass may load together (32 MB).
    static constexpr std::uint32_t kMaxExpandedUnits = 16u * 1024 * 1024;

    static BrXmlResult Read(BrDocumentEvents& kEvents, const char* pcPath);
    // Plays text already loaded (UTF-16, uiLength units); pcPath only names it in messages.
    static BrXmlResult ReadText(BrDocumentEvents& kEvents, const char16_t* pcText, std::uint32_t uiLength,
                                const char* pcPath);
    // The file's text as UTF-16 after include expansion, NUL-terminated, uiLength units
    // without the terminator; from slot (1, 2), where the caller frees it. Null when the
    // file cannot be read.
    static char16_t* LoadText(const char* pcPath, std::uint32_t& ruiLength);
};
