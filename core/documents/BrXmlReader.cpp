#include "core/documents/BrXmlReader.h"

#include "core/documents/BrAttributeSlots.h"
#include "core/documents/BrDocumentEvents.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrCodePage.h"
#include "core/text/BrFieldCompare.h"
#include "core/text/BrString.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformMessage.h"
#include "platform/xml/PlatformXmlParser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using WideView = std::u16string_view;
constexpr std::size_t kNotFound = WideView::npos;

// A bigger block from slot (1, 2) holding the old one's bytes; the old one is freed. Null
// (and the old block kept) when the memory is not there.
void* Grow(void* pvOld, std::size_t uiOldBytes, std::size_t uiNewBytes) {
    void* pvNew = BrAlloc(uiNewBytes, 1, 2);
    if (pvNew != nullptr && pvOld != nullptr) {
        std::memcpy(pvNew, pvOld, uiOldBytes);
        BrFree(pvOld, 1, 2);
    }
    return pvNew;
}

void Report(const char* pcFormat, ...) {
    char acMessage[1024];
    std::va_list kArgs;
    va_start(kArgs, pcFormat);
    std::vsnprintf(acMessage, sizeof(acMessage), pcFormat, kArgs);
    va_end(kArgs);
    platform::DebugOutput(acMessage);
}

// A growing UTF-16 text in slot (1, 2), always NUL-terminated once it holds anything.
class WideText {
public:
    WideText() = default;
    ~WideText() { BrFree(m_pcUnits, 1, 2); }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    bool Reserve(std::size_t uiUnits) {
        if (uiUnits + 1 <= m_uiCapacity) {
            return true;
        }
        // Exact for a text read whole, geometric for one that grows by appends.
        std::size_t uiCapacity = 2 * m_uiCapacity;
        if (uiCapacity < uiUnits + 1) uiCapacity = uiUnits + 1;
        auto* pcUnits = static_cast<char16_t*>(
            Grow(m_pcUnits, (m_uiLength + (m_pcUnits != nullptr ? 1 : 0)) * sizeof(char16_t), uiCapacity * sizeof(char16_t)));
        if (pcUnits == nullptr) {
            return false;
        }
        m_pcUnits = pcUnits;
        m_uiCapacity = uiCapacity;
        return true;
    }
    bool Append(WideView kText) {
        if (!Reserve(m_uiLength + kText.size())) {
            return false;
        }
        std::memcpy(m_pcUnits + m_uiLength, kText.data(), kText.size() * sizeof(char16_t));
        m_uiLength += kText.size();
        m_pcUnits[m_uiLength] = u'\0';
        return true;
    }
    // Units written straight into the reserved space.
    void SetLength(std::size_t uiLength) {
        m_uiLength = uiLength;
        m_pcUnits[m_uiLength] = u'\0';
    }
    void Swap(WideText& kOther) {
        std::swap(m_pcUnits, kOther.m_pcUnits);
        std::swap(m_uiLength, kOther.m_uiLength);
        std::swap(m_uiCapacity, kOther.m_uiCapacity);
    }
    char16_t* Release() {
        char16_t* pcUnits = m_pcUnits;
        m_pcUnits = nullptr;
        m_uiLength = m_uiCapacity = 0;
        return pcUnits;
    }

    char16_t* Data() { return m_pcUnits; }
    std::size_t Length() const { return m_uiLength; }
    WideView View() const { return m_pcUnits != nullptr ? WideView(m_pcUnits, m_uiLength) : WideView(); }

private:
    char16_t* m_pcUnits = nullptr;
    std::size_t m_uiLength = 0;
    std::size_t m_uiCapacity = 0;
};

// UTF-16 files are read in pieces of this many bytes, each scanned for '#' while it is still
// in the cache: a document without includes is not read through once more before parsing.
constexpr std::size_t kReadPieceBytes = std::size_t(1) << 18;

// Reads a file's text: UTF-16 straight into the text, other files through a byte buffer.
// ruiSearchFrom is the first unit at which an include may start.
bool LoadFileText(const char* pcPath, WideText& kText, std::size_t& ruiSearchFrom) {
    ruiSearchFrom = 0;
    std::unique_ptr<platform::File> pkFile = platform::File::Open(pcPath, "rb");
    if (pkFile == nullptr) {
        return false;
    }
    const std::int64_t iSize = pkFile->Size();
    if (iSize < 0 || std::uint64_t(iSize) > 0x7FFFFFFFu) {
        return false;
    }
    std::size_t uiSize = static_cast<std::size_t>(iSize);
    unsigned char aucMark[3] = {};
    const std::size_t uiMarkBytes = pkFile->Read(aucMark, uiSize < 3 ? uiSize : 3);
    if (uiMarkBytes >= 2 && aucMark[0] == 0xFF && aucMark[1] == 0xFE) {
        const std::size_t uiUnits = (uiSize - 2) / 2;
        if (!kText.Reserve(uiUnits) || !pkFile->Seek(2, platform::SeekOrigin::Begin)) {
            return false;
        }
        auto* pcBytes = reinterpret_cast<char*>(kText.Data());
        const std::size_t uiBytes = uiUnits * sizeof(char16_t);
        const void* pvFirstHash = nullptr;
        for (std::size_t uiDone = 0; uiDone < uiBytes;) {
            const std::size_t uiPiece = std::min(uiBytes - uiDone, kReadPieceBytes);
            if (pkFile->Read(pcBytes + uiDone, uiPiece) != uiPiece) {
                return false;
            }
            if (pvFirstHash == nullptr) {
                pvFirstHash = std::memchr(pcBytes + uiDone, '#', uiPiece);
            }
            uiDone += uiPiece;
        }
        kText.SetLength(uiUnits);
        ruiSearchFrom = pvFirstHash != nullptr
                            ? static_cast<std::size_t>(static_cast<const char*>(pvFirstHash) - pcBytes) / sizeof(char16_t)
                            : uiUnits;
        return true;
    }
    const bool bUtf8Mark = uiMarkBytes == 3 && aucMark[0] == 0xEF && aucMark[1] == 0xBB && aucMark[2] == 0xBF;
    const std::size_t uiSkip = bUtf8Mark ? 3 : 0;
    uiSize -= uiSkip;
    auto* pcBytes = static_cast<char*>(BrAlloc(uiSize + 1, 1, 2));
    bool bRead = pcBytes != nullptr && pkFile->Seek(static_cast<std::int64_t>(uiSkip), platform::SeekOrigin::Begin) &&
                 pkFile->Read(pcBytes, uiSize) == uiSize && kText.Reserve(uiSize);
    if (bRead) {
        // The mark says UTF-8; a file whose bytes are not UTF-8 after all was written in the
        // code page behind a stray mark, and is read as such.
        const std::ptrdiff_t iUnits = bUtf8Mark ? BrUtf8ToWide(pcBytes, uiSize, kText.Data()) : -1;
        if (iUnits >= 0) {
            kText.SetLength(static_cast<std::size_t>(iUnits));
        } else {
            BrAnsiToWide(pcBytes, uiSize, kText.Data());
            kText.SetLength(uiSize);
        }
    }
    BrFree(pcBytes, 1, 2);
    return bRead;
}

// The first "#include" from uiFrom on. The text is scanned as bytes for '#' (memchr is far
// quicker than a loop over units): a match at an even byte with a zero high byte is the
// character.
std::size_t FindInclude(WideView kText, std::size_t uiFrom) {
    constexpr WideView kMarker = u"#include";
    const auto* pcBytes = reinterpret_cast<const char*>(kText.data());
    const std::size_t uiBytes = kText.size() * sizeof(char16_t);
    for (std::size_t uiAt = uiFrom * sizeof(char16_t); uiAt < uiBytes;) {
        const void* pvHash = std::memchr(pcBytes + uiAt, '#', uiBytes - uiAt);
        if (pvHash == nullptr) {
            return kNotFound;
        }
        const std::size_t uiByte = static_cast<std::size_t>(static_cast<const char*>(pvHash) - pcBytes);
        const std::size_t uiUnit = uiByte / sizeof(char16_t);
        if (uiByte % sizeof(char16_t) == 0 && kText.substr(uiUnit, kMarker.size()) == kMarker) {
            return uiUnit;
        }
        uiAt = uiByte + 1;
    }
    return kNotFound;
}

std::size_t FindIgnoringCase(WideView kText, WideView kWord, std::size_t uiFrom) {
    auto Lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (std::size_t i = uiFrom; i + kWord.size() <= kText.size(); ++i) {
        std::size_t j = 0;
        while (j < kWord.size() && Lower(kText[i + j]) == Lower(kWord[j])) ++j;
        if (j == kWord.size()) return i;
    }
    return kNotFound;
}

// Whether a path from a data file stays inside the working directory.
bool IsConfined(const std::string& kPath) {
    if (kPath.empty() || kPath[0] == '/' || kPath[0] == '\\' || kPath.find(':') != std::string::npos) {
        return false;
    }
    int iDepth = 0;
    std::size_t uiStart = 0;
    while (uiStart <= kPath.size()) {
        std::size_t uiEnd = kPath.find_first_of("/\\", uiStart);
        if (uiEnd == std::string::npos) uiEnd = kPath.size();
        const std::string_view kPart(kPath.data() + uiStart, uiEnd - uiStart);
        if (kPart == "..") {
            if (--iDepth < 0) return false;
        } else if (!kPart.empty() && kPart != ".") {
            ++iDepth;
        }
        uiStart = uiEnd + 1;
    }
    return true;
}

struct Replacement {
    WideView m_kSearch;
    WideView m_kReplacement;
};

// Each search text replaced throughout, pair by pair. The scan goes on after the inserted
// text, so a replacement that contains its own search text cannot loop.
// A result longer than uiMaxLength units is not built: rbTooLarge is set and false returned.
bool ApplyReplacements(WideText& kText, const Replacement* pkPairs, std::uint32_t uiCount, std::size_t uiMaxLength,
                       bool& rbTooLarge) {
    for (std::uint32_t i = 0; i < uiCount; ++i) {
        const WideView kSearch = pkPairs[i].m_kSearch;
        const WideView kSource = kText.View();
        std::size_t uiAt = kSource.find(kSearch);
        if (uiAt == kNotFound) {
            continue;
        }
        if (pkPairs[i].m_kReplacement.size() > kSearch.size()) {
            std::size_t uiLength = kSource.size();
            for (std::size_t uiFound = uiAt; uiFound != kNotFound; uiFound = kSource.find(kSearch, uiFound + kSearch.size())) {
                uiLength += pkPairs[i].m_kReplacement.size() - kSearch.size();
                if (uiLength > uiMaxLength) {
                    rbTooLarge = true;
                    return false;
                }
            }
        }
        WideText kResult;
        std::size_t uiFrom = 0;
        for (; uiAt != kNotFound; uiAt = kSource.find(kSearch, uiFrom)) {
            if (!kResult.Append(kSource.substr(uiFrom, uiAt - uiFrom)) || !kResult.Append(pkPairs[i].m_kReplacement)) {
                return false;
            }
            uiFrom = uiAt + kSearch.size();
        }
        if (!kResult.Append(kSource.substr(uiFrom))) {
            return false;
        }
        kText.Swap(kResult);
    }
    return true;
}

class TextLoader {
public:
    bool Load(const char* pcPath, WideText& kText) {
        // Files are told apart by their canonical path, so "./a.xml", "x/../a.xml" or a
        // link to a.xml are all seen as a.xml.
        const std::optional<std::string> kReal = platform::CanonicalExistingPath(pcPath);
        std::size_t uiSearchFrom = 0;
        if (!kReal || !LoadFileText(kReal->c_str(), kText, uiSearchFrom)) {
            return false;
        }
        if (!Counts(pcPath, std::max(kText.Length(), kOpeningCost))) return false;
        m_akOpen[m_uiDepth++] = *kReal;
        const bool bExpanded = ExpandIncludes(pcPath, kText, uiSearchFrom);
        --m_uiDepth;
        return bExpanded;
    }

private:
    bool IsOpen(const std::string& kReal) const {
        for (std::uint32_t i = 0; i < m_uiDepth; ++i) {
            if (kReal == m_akOpen[i]) return true;
        }
        return false;
    }

    // Adds a loaded file's units, or what replacements added, to the pass's total. A file
    // included many times over at every level grows its text exponentially, so the whole
    // pass has one bound; each file opened counts as at least kOpeningCost units so that
    // many tiny files cannot keep it busy either.
    static constexpr std::size_t kOpeningCost = 256;

    bool Counts(const char* pcPath, std::size_t uiUnits) {
        m_uiLoadedUnits = std::min<std::size_t>(m_uiLoadedUnits + uiUnits, BrXmlReader::kMaxExpandedUnits + 1ull);
        if (m_uiLoadedUnits <= BrXmlReader::kMaxExpandedUnits) return true;
        if (!m_bTooLarge) {
            Report("BrXmlReader: \"%s\": its includes grow the text past %u characters; the document is not read\n",
                   pcPath, BrXmlReader::kMaxExpandedUnits);
        }
        m_bTooLarge = true;
        return false;
    }

    // One include comment: the included path and the replacement pairs, or false when the
    // occurrence of "#include" at uiAt is not inside a well-formed include comment.
    struct Include {
        std::size_t m_uiCommentStart;
        std::size_t m_uiCommentEnd;  // one past "-->"
        std::string m_kPath;
        Replacement m_akPairs[BrXmlReader::kMaxReplacements];
        std::uint32_t m_uiPairCount = 0;
    };

    static bool ParseInclude(const char* pcFile, WideView kText, std::size_t uiAt, Include& rkInclude) {
        const std::size_t uiOpen = uiAt >= 4 ? kText.rfind(u"<!--", uiAt - 4) : kNotFound;
        const std::size_t uiClose = kText.find(u"-->", uiAt + 8);
        if (uiOpen == kNotFound || uiClose == kNotFound) {
            return false;
        }
        // The directive must stand inside that comment, not after one that already ended.
        if (kText.substr(uiOpen + 4, uiAt - (uiOpen + 4)).find(u"-->") != kNotFound) {
            return false;
        }
        const WideView kComment = kText.substr(0, uiClose);
        const std::size_t uiFile = FindIgnoringCase(kComment, u"file", uiAt + 8);
        const std::size_t uiEquals = uiFile == kNotFound ? kNotFound : kComment.find(u'=', uiFile + 4);
        const std::size_t uiQuote = uiEquals == kNotFound ? kNotFound : kComment.find(u'"', uiEquals + 1);
        const std::size_t uiEndQuote = uiQuote == kNotFound ? kNotFound : kComment.find(u'"', uiQuote + 1);
        if (uiEndQuote == kNotFound) {
            return false;
        }
        rkInclude.m_uiCommentStart = uiOpen;
        rkInclude.m_uiCommentEnd = uiClose + 3;
        const WideView kPath = kComment.substr(uiQuote + 1, uiEndQuote - uiQuote - 1);
        if (kPath.size() > BrXmlReader::kMaxIncludePath) {
            Report("BrXmlReader: \"%s\" includes a path longer than 255 characters\n", pcFile);
            return false;
        }
        rkInclude.m_kPath.clear();
        for (char16_t cUnit : kPath) rkInclude.m_kPath += static_cast<char>(cUnit & 0xFF);
        if (rkInclude.m_kPath.find('\0') != std::string::npos) {
            Report("BrXmlReader: \"%s\" includes a path holding a NUL character\n", pcFile);
            return false;
        }

        const WideView kWhole = kText.substr(uiOpen, uiClose + 3 - uiOpen);
        std::size_t uiDirective = kWhole.find(u"<Replace");
        while (uiDirective != kNotFound) {
            const std::size_t uiEnd = kWhole.find(u"/>", uiDirective);
            if (uiEnd == kNotFound) {
                break;
            }
            const WideView kDirective = kWhole.substr(uiDirective, uiEnd - uiDirective);
            auto Quoted = [&](WideView kMarker, WideView& rkValue) {
                const std::size_t uiStart = kDirective.find(kMarker);
                if (uiStart == kNotFound) return false;
                const std::size_t uiValue = uiStart + kMarker.size();
                const std::size_t uiStop = kDirective.find(u'"', uiValue);
                if (uiStop == kNotFound) return false;
                rkValue = kDirective.substr(uiValue, uiStop - uiValue);
                return true;
            };
            Replacement kPair;
            if (Quoted(u"String=\"", kPair.m_kSearch) && Quoted(u"Replacement=\"", kPair.m_kReplacement)) {
                if (rkInclude.m_uiPairCount == BrXmlReader::kMaxReplacements) {
                    Report("BrXmlReader: \"%s\": an include holds more than 10 replacements; the rest are ignored\n", pcFile);
                } else if (kPair.m_kSearch.empty() || kPair.m_kSearch.size() > BrXmlReader::kMaxReplacementUnits ||
                           kPair.m_kReplacement.size() > BrXmlReader::kMaxReplacementUnits) {
                    Report("BrXmlReader: \"%s\": a replacement with an empty text or one past 127 characters is ignored\n",
                           pcFile);
                } else {
                    rkInclude.m_akPairs[rkInclude.m_uiPairCount++] = kPair;
                }
            }
            uiDirective = kWhole.find(u"<Replace", uiEnd + 2);
        }
        return true;
    }

    bool ExpandIncludes(const char* pcFile, WideText& kText, std::size_t uiSearchFrom) {
        std::size_t uiSearch = uiSearchFrom;
        for (;;) {
            const std::size_t uiAt = FindInclude(kText.View(), uiSearch);
            if (uiAt == kNotFound) {
                return true;
            }
            Include kInclude;
            if (!ParseInclude(pcFile, kText.View(), uiAt, kInclude)) {
                uiSearch = uiAt + 8;
                continue;
            }
            // From here on a refused include stays as the comment it is.
            uiSearch = kInclude.m_uiCommentEnd;
            const char* pcInclude = kInclude.m_kPath.c_str();
            if (!IsConfined(kInclude.m_kPath)) {
                Report("BrXmlReader: \"%s\" includes \"%s\", which lies outside the data folder\n", pcFile, pcInclude);
                continue;
            }
            const std::optional<std::string> kReal = platform::CanonicalExistingPath(kInclude.m_kPath);
            if (!kReal) {
                Report("BrXmlReader: \"%s\" includes \"%s\", which does not exist\n", pcFile, pcInclude);
                continue;
            }
            if (IsOpen(*kReal)) {
                Report("BrXmlReader: \"%s\" includes \"%s\", which is already being included\n", pcFile, pcInclude);
                continue;
            }
            if (m_uiDepth == BrXmlReader::kMaxIncludeDepth) {
                Report("BrXmlReader: \"%s\" includes \"%s\" past the deepest nesting of %u files\n", pcFile, pcInclude,
                       BrXmlReader::kMaxIncludeDepth);
                continue;
            }
            WideText kIncluded;
            if (!Load(pcInclude, kIncluded)) {
                if (m_bTooLarge) return false;
                Report("BrXmlReader: \"%s\" includes \"%s\", which cannot be read\n", pcFile, pcInclude);
                continue;
            }
            // The pairs point into this text, which stays unchanged until the splice below.
            const std::size_t uiLoaded = kIncluded.Length();
            bool bTooLarge = false;
            if (!ApplyReplacements(kIncluded, kInclude.m_akPairs, kInclude.m_uiPairCount,
                                   uiLoaded + (BrXmlReader::kMaxExpandedUnits - m_uiLoadedUnits), bTooLarge)) {
                if (bTooLarge) Counts(pcFile, BrXmlReader::kMaxExpandedUnits);
                return false;
            }
            // A text the replacements shortened adds nothing: its loaded units stay counted.
            if (kIncluded.Length() > uiLoaded && !Counts(pcFile, kIncluded.Length() - uiLoaded)) return false;
            const WideView kWhole = kText.View();
            WideText kSpliced;
            if (!kSpliced.Reserve(kWhole.size() + kIncluded.Length()) ||
                !kSpliced.Append(kWhole.substr(0, kInclude.m_uiCommentStart)) || !kSpliced.Append(kIncluded.View()) ||
                !kSpliced.Append(kWhole.substr(kInclude.m_uiCommentEnd))) {
                return false;
            }
            // The included text had its own includes expanded already.
            uiSearch = kInclude.m_uiCommentStart + kIncluded.Length();
            kText.Swap(kSpliced);
        }
    }

    std::string m_akOpen[BrXmlReader::kMaxIncludeDepth + 1];
    std::uint32_t m_uiDepth = 0;
    std::size_t m_uiLoadedUnits = 0;
    bool m_bTooLarge = false;
};

// Turns the parser's events into the document reader's.
class EventBridge final : public platform::XmlHandler {
public:
    EventBridge(BrDocumentEvents& kEvents, const char* pcPath)
        : m_kEvents(kEvents), m_pcPath(pcPath), m_pbEventsStopped(kEvents.StopFlag()) {}
    ~EventBridge() {
        BrFree(m_pcNames, 1, 2);
        BrFree(m_pcAttributeName, 1, 2);
        BrFree(m_pcText, 1, 2);
        BrFree(m_ppkAttributes, 1, 2);
    }
    EventBridge(const EventBridge&) = delete;
    EventBridge& operator=(const EventBridge&) = delete;

    void StartElement(std::string_view kName, const platform::XmlAttribute* pkAttributes,
                      std::size_t uiCount) override {
        Start(kName, pkAttributes, uiCount);
        NoteStop();
    }
    void EndElement(std::string_view) override {
        m_kEvents.EndElement();
        NoteStop();
    }
    void Characters(std::string_view kText) override {
        // Events that take the UTF-8 judge blanks themselves.
        if (!m_kEvents.CharactersUtf8(kText)) CharactersWidened(kText);
        NoteStop();
    }
    void Error(const platform::XmlError& kError) override {
        Report("BrXmlReader: \"%s\" line %llu, column %llu: %s\n", m_pcPath, static_cast<unsigned long long>(kError.line),
               static_cast<unsigned long long>(kError.column), kError.message);
    }
    bool IsStopped() const override { return m_bFailed || m_kEvents.IsStopped(); }
    // Kept as IsStopped would answer after each event.
    const bool* StopFlag() const override { return &m_bStopped; }
    // The events end the element they are in.
    bool TakesEndNames() const override { return false; }
    // Such a text goes to CharactersUtf8, and nothing else here changes with it.
    const bool* BlanksIgnoredFlag() const override { return m_kEvents.BlanksIgnoredFlag(); }
    bool DropsBlanksBeforeTags() const override { return m_kEvents.DropsBlanksBeforeTags(); }

    bool Failed() const { return m_bFailed; }

private:
    void NoteStop() {
        m_bStopped = m_bFailed || (m_pbEventsStopped != nullptr ? *m_pbEventsStopped : m_kEvents.IsStopped());
    }

    void Start(std::string_view kName, const platform::XmlAttribute* pkAttributes, std::size_t uiCount) {
        // A name never narrows to more bytes than its UTF-8.
        BrAttributeList* pkList = uiCount <= 0xFFFFFFFFu ? m_kSlots.ListFor(static_cast<std::uint32_t>(uiCount)) : nullptr;
        if (pkList == nullptr || !ReserveNames(m_pcNames, m_uiNameCapacity, kName.size() + 1)) {
            m_bFailed = true;
            return;
        }
        char* pcNext = m_pcNames;
        const std::string_view kNarrow = Narrow(kName, pcNext);
        if (m_bFailed) return;
        // A name that is not ASCII may narrow to a zero byte: it ends there.
        const char* pcName = kNarrow.data();
        const std::size_t uiNameLength = kNarrow.data() == kName.data() ? kNarrow.size() : std::strlen(pcName);
        if (!ReserveValues(uiCount)) {
            m_bFailed = true;
            return;
        }
        // The list's attributes stay from element to element; those it lacks are made now, and
        // all are named only when the events ask for the list. Values stay UTF-8 here: the
        // events widen those they read as text.
        for (std::size_t i = pkList->GetCount(); i < uiCount; ++i) {
            BrAttribute* pkAttribute = BrNew<BrAttribute>(1, 2, "", u"");
            if (pkAttribute == nullptr || pkList->PushBack(pkAttribute) == nullptr) {
                BrDeleteTyped(1, 2, pkAttribute);
                m_bFailed = true;
                return;
            }
        }
        m_pkUtf8 = pkAttributes;
        ElementAttributes kAttributes(*this, *pkList, static_cast<std::uint32_t>(uiCount));
        m_kEvents.StartElementUtf8(pcName, uiNameLength, kAttributes);
        if (kAttributes.Failed()) m_bFailed = true;
    }

    // A text for events that take only wide texts.
    [[gnu::noinline]] void CharactersWidened(std::string_view kText) {
        // Most texts of a document are the indentation between its elements, which the
        // events mostly drop: such a text is not widened and played for nothing.
        if (IsBlank(kText) && m_kEvents.DropsBlankText()) return;
        // UTF-8 never takes more UTF-16 units than bytes.
        if (!ReserveText(kText.size())) {
            m_bFailed = true;
            return;
        }
        m_pcText[Widen(kText, m_pcText)] = u'\0';
        m_kEvents.Characters(m_pcText);
    }

    // The element's attributes for the events; the list is named on their first asking.
    class ElementAttributes final : public BrUtf8Attributes {
    public:
        ElementAttributes(EventBridge& kBridge, BrAttributeList& kList, std::uint32_t uiCount)
            : BrUtf8Attributes(kList, kBridge.m_ppkAttributes, kBridge.m_pkUtf8, uiCount),
              m_kBridge(kBridge),
              m_kList(kList) {}

    private:
        bool NameAttributes() override { return m_kBridge.NameAttributes(m_kList, GetCount()); }

        EventBridge& m_kBridge;
        BrAttributeList& m_kList;
    };

    // The list's attributes named after the element's, in order, each noted for the events.
    bool NameAttributes(BrAttributeList& kList, std::uint32_t uiCount) {
        auto* pkNode = kList.GetFirst();
        for (std::uint32_t i = 0; i < uiCount; ++i, pkNode = pkNode->m_pkNext) {
            BrAttribute* pkAttribute = pkNode->m_pkValue;
            m_ppkAttributes[i] = pkAttribute;
            const std::string_view kRaw = m_pkUtf8[i].localName;
            // Mostly the name the attribute had for the element before.
            const char* pcField = pkAttribute->GetName();
            if (kRaw.size() < BrAttribute::kNameCapacity && BrSameAsciiName(kRaw.data(), kRaw.size(), pcField)) {
                continue;
            }
            if (IsAscii(kRaw)) {
                pkAttribute->Rename(kRaw);
                continue;
            }
            // Any other is narrowed into a buffer of its own (the element's name stays where
            // the events have it), from which the attribute takes its copy.
            if (!ReserveNames(m_pcAttributeName, m_uiAttributeNameCapacity, kRaw.size() + 1)) {
                m_bFailed = true;
                continue;
            }
            char* pcNext = m_pcAttributeName;
            pkAttribute->Rename(NarrowOther(kRaw, pcNext));
        }
        return !m_bFailed;
    }

    static bool ReserveNames(char*& rpcNames, std::size_t& ruiCapacity, std::size_t uiBytes) {
        if (uiBytes <= ruiCapacity) return true;
        void* pvNames = Grow(rpcNames, 0, uiBytes * 2);
        if (pvNames == nullptr) return false;
        rpcNames = static_cast<char*>(pvNames);
        ruiCapacity = uiBytes * 2;
        return true;
    }

    bool ReserveValues(std::size_t uiCount) {
        if (uiCount <= m_uiValueCapacity) return true;
        const std::size_t uiCapacity = uiCount * 2;
        void* pvAttributes = Grow(m_ppkAttributes, 0, sizeof(BrAttribute*) * uiCapacity);
        if (pvAttributes == nullptr) return false;
        m_ppkAttributes = static_cast<BrAttribute**>(pvAttributes);
        m_uiValueCapacity = uiCapacity;
        return true;
    }

    static bool IsBlank(std::string_view kText) {
        for (char c : kText) {
            if (c != ' ' && c != '\t' && c != '\n') return false;
        }
        return true;
    }

    // Expat's UTF-8 as UTF-16 (it hands on only UTF-8 it has checked).
    static std::size_t Widen(std::string_view kText, char16_t* pcOut) {
        return BrTextToWide(kText.data(), kText.size(), pcOut);
    }

    // A name made narrow by keeping the low byte of each UTF-16 unit, terminated after the
    // view. An ASCII name, as nearly all are, is that already and is used where it stands
    // (expat terminates it); any other is written at rpcNext, which moves past it.
    std::string_view Narrow(std::string_view kName, char*& rpcNext) {
        return IsAscii(kName) ? kName : NarrowOther(kName, rpcNext);
    }

    // Compared with itself, a name shows only whether it is ASCII.
    static bool IsAscii(std::string_view kName) { return BrSameAsciiName(kName.data(), kName.size(), kName.data()); }

    // Narrow for a name that is not ASCII.
    std::string_view NarrowOther(std::string_view kName, char*& rpcNext) {
        if (!ReserveText(kName.size())) {
            m_bFailed = true;
            return "";
        }
        const std::size_t uiUnits = Widen(kName, m_pcText);
        char* pcName = rpcNext;
        for (std::size_t i = 0; i < uiUnits; ++i) *rpcNext++ = static_cast<char>(m_pcText[i] & 0xFF);
        *rpcNext++ = '\0';
        return std::string_view(pcName, uiUnits);
    }

    // Room for uiUnits and a terminator in the text buffer.
    bool ReserveText(std::size_t uiUnits) {
        if (uiUnits < m_uiTextCapacity) return true;
        void* pvText = Grow(m_pcText, 0, sizeof(char16_t) * (2 * uiUnits + 1));
        if (pvText == nullptr) return false;
        m_pcText = static_cast<char16_t*>(pvText);
        m_uiTextCapacity = 2 * uiUnits + 1;
        return true;
    }

    BrDocumentEvents& m_kEvents;
    const char* m_pcPath;
    BrAttributeSlots m_kSlots;
    // The element's name narrowed, and one attribute's.
    char* m_pcNames = nullptr;
    std::size_t m_uiNameCapacity = 0;
    char* m_pcAttributeName = nullptr;
    std::size_t m_uiAttributeNameCapacity = 0;
    char16_t* m_pcText = nullptr;
    std::size_t m_uiTextCapacity = 0;
    // The element's attributes as the parser hands them, which the events read where they
    // stand, and the list's attributes in order once named.
    const BrUtf8Attributes::Utf8* m_pkUtf8 = nullptr;
    BrAttribute** m_ppkAttributes = nullptr;
    std::size_t m_uiValueCapacity = 0;
    bool m_bFailed = false;
    // The events' stop flag when they have one, and the answer IsStopped would give now.
    const bool* m_pbEventsStopped;
    bool m_bStopped = false;
};

// A '#' in every byte of a word, for finding one among eight bytes at once.
constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHashes = kByteOnes * static_cast<unsigned char>('#');

// The UTF-16 units of UTF-8 text whose characters all lie in the basic plane and which holds
// no '#' (where an include may start), or -1 when the bytes are not such text (a '#', a bad
// sequence, an overlong form, a surrogate, or a character beyond the plane, which the UTF-16
// text would hold as a pair). The '#' is looked for in the same pass as the characters, so a
// piece is read through once. The text may come in pieces: ruiChecked is the bytes judged,
// which falls short of the piece only when a piece that is not the last ends inside a
// character (those bytes open the next piece).
std::ptrdiff_t PlainUtf8Units(std::string_view kBytes, bool bLast, std::size_t& ruiChecked) {
    const auto* pucStart = reinterpret_cast<const unsigned char*>(kBytes.data());
    const auto* pucIn = pucStart;
    const unsigned char* pucEnd = pucIn + kBytes.size();
    std::size_t uiUnits = 0;
    while (pucIn != pucEnd) {
        // Runs of ASCII without a '#', most of a data document, 32 bytes at a time, then eight.
#if defined(__SSE2__)
        const __m128i kHash = _mm_set1_epi8('#');
        while (pucEnd - pucIn >= 32) {
            const __m128i kLow = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pucIn));
            const __m128i kHigh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pucIn + 16));
            const __m128i kHashAt = _mm_or_si128(_mm_cmpeq_epi8(kLow, kHash), _mm_cmpeq_epi8(kHigh, kHash));
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(kLow, kHigh), kHashAt)) != 0) break;
            pucIn += 32;
            uiUnits += 32;
        }
#endif
        while (pucEnd - pucIn >= 8) {
            std::uint64_t ullBytes;
            std::memcpy(&ullBytes, pucIn, 8);
            // Among ASCII bytes, a zero byte of the difference from '#' sets its high bit here.
            const std::uint64_t ullFromHash = ullBytes ^ kHashes;
            if (((ullBytes | ((ullFromHash - kByteOnes) & ~ullFromHash)) & 0x8080808080808080ull) != 0) break;
            pucIn += 8;
            uiUnits += 8;
        }
        if (pucIn == pucEnd) break;
        const unsigned char ucLead = *pucIn;
        if (ucLead < 0x80) {
            if (ucLead == '#') return -1;
            ++pucIn;
            ++uiUnits;
            continue;
        }
        const bool bPair = ucLead >= 0xC2 && ucLead <= 0xDF;
        const bool bTriple = ucLead >= 0xE0 && ucLead <= 0xEF;
        if (!bLast && (bPair || bTriple) && pucEnd - pucIn < (bPair ? 2 : 3)) break;
        if (bPair) {
            if (pucEnd - pucIn < 2 || (pucIn[1] & 0xC0) != 0x80) return -1;
            pucIn += 2;
            ++uiUnits;
            continue;
        }
        if (!bTriple || pucEnd - pucIn < 3 || (pucIn[1] & 0xC0) != 0x80 || (pucIn[2] & 0xC0) != 0x80) {
            return -1;
        }
        const unsigned uiCode = ((ucLead & 0x0Fu) << 12) | ((pucIn[1] & 0x3Fu) << 6) | (pucIn[2] & 0x3Fu);
        if (uiCode < 0x800 || (uiCode >= 0xD800 && uiCode <= 0xDFFF)) return -1;
        pucIn += 3;
        ++uiUnits;
    }
    ruiChecked = static_cast<std::size_t>(pucIn - pucStart);
    return static_cast<std::ptrdiff_t>(uiUnits);
}

// Whether little-endian UTF-16 units hold no surrogate (a high byte of D8 to DF) and no byte
// '#' (where an include may start, looked for byte by byte as the loaded text is searched),
// both in one pass.
bool IsPlainUtf16(const char* pcBytes, std::size_t uiUnits) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time.
    const __m128i kMask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i kSurrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    const __m128i kHash = _mm_set1_epi8('#');
    __m128i kFound = _mm_setzero_si128();
    for (; i + 8 <= uiUnits; i += 8) {
        const __m128i kUnits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pcBytes + 2 * i));
        kFound = _mm_or_si128(kFound, _mm_cmpeq_epi16(_mm_and_si128(kUnits, kMask), kSurrogate));
        kFound = _mm_or_si128(kFound, _mm_cmpeq_epi8(kUnits, kHash));
    }
    if (_mm_movemask_epi8(kFound) != 0) return false;
#endif
    unsigned uiFound = 0;
    for (; i < uiUnits; ++i) {
        const auto ucLow = static_cast<unsigned char>(pcBytes[2 * i]);
        const auto ucHigh = static_cast<unsigned char>(pcBytes[2 * i + 1]);
        uiFound |= (ucHigh & 0xF8u) == 0xD8u || ucLow == '#' || ucHigh == '#' ? 1u : 0u;
    }
    return uiFound == 0;
}

// A file that loads to the same characters without any conversion or include: UTF-8 behind
// its mark, plain ASCII without one (which the code page reads the same), or UTF-16 without
// surrogates, within the bound of one pass. Such a file goes to the parser piece by piece
// straight into the parser's buffer (UTF-16 is made UTF-8 there, as a loaded text is); it is
// checked the same way first, so no document is ever held whole.
class PlainFileText final : public platform::XmlTextSource {
public:
    // False for any other file (code page text, UTF-16 with surrogates, includes, a bad or
    // missing file), which is loaded whole.
    bool Open(const char* pcPath) {
        m_pkFile = platform::File::Open(pcPath, "rb");
        if (m_pkFile == nullptr) return false;
        const std::int64_t iSize = m_pkFile->Size();
        if (iSize < 2 || std::uint64_t(iSize) > 0x7FFFFFFFu) return false;
        const auto uiSize = static_cast<std::size_t>(iSize);
        unsigned char aucStart[6] = {};
        const std::size_t uiStart = uiSize < 6 ? uiSize : 6;
        if (m_pkFile->Read(aucStart, uiStart) != uiStart) return false;
        m_bWide = aucStart[0] == 0xFF && aucStart[1] == 0xFE;
        if (m_bWide) {
            // An odd last byte is no unit. A second mark is a leading U+FEFF, which the
            // parser skips; the bound counts it as the loaded text holds it.
            const std::size_t uiUnits = (uiSize - 2) / 2;
            const bool bSecondMark = uiStart >= 4 && aucStart[2] == 0xFF && aucStart[3] == 0xFE;
            m_uiSkip = bSecondMark ? 4 : 2;
            m_uiLeft = 2 * (uiUnits - (bSecondMark ? 1 : 0));
            if (m_uiLeft == 0 || uiUnits > BrXmlReader::kMaxExpandedUnits || !Check(false)) return false;
        } else {
            auto IsMark = [&](std::size_t uiAt) {
                return uiAt + 3 <= uiStart && aucStart[uiAt] == 0xEF && aucStart[uiAt + 1] == 0xBB &&
                       aucStart[uiAt + 2] == 0xBF;
            };
            const bool bMarked = IsMark(0);
            m_uiSkip = bMarked ? (IsMark(3) ? 6 : 3) : 0;
            m_uiLeft = uiSize - m_uiSkip;
            if (m_uiLeft == 0 || !Check(bMarked)) return false;
        }
        return m_pkFile->Seek(static_cast<std::int64_t>(m_uiSkip), platform::SeekOrigin::Begin);
    }

    // UTF-16 units rather than UTF-8 bytes.
    bool IsWide() const { return m_bWide; }

    std::ptrdiff_t Fill(char* pcBuffer, std::size_t uiCapacity) override {
        // Whole units: the capacity the parser gives for UTF-16 is even, as the text is.
        const std::size_t uiPiece = std::min(m_bWide ? uiCapacity & ~std::size_t(1) : uiCapacity, m_uiLeft);
        if (uiPiece != 0 && m_pkFile->Read(pcBuffer, uiPiece) != uiPiece) {
            // The file changed since it was checked.
            m_bFailed = true;
            return -1;
        }
        m_uiLeft -= uiPiece;
        return static_cast<std::ptrdiff_t>(uiPiece);
    }

    bool Failed() const { return m_bFailed; }

private:
    // The text after the marks, piece by piece through a buffer of slot (1, 2).
    bool Check(bool bMarked) {
        if (!m_pkFile->Seek(static_cast<std::int64_t>(m_uiSkip), platform::SeekOrigin::Begin)) return false;
        // Room for the piece and the start of a character cut at the end of the one before.
        auto* pcBuffer = static_cast<char*>(BrAlloc(kReadPieceBytes + 2, 1, 2));
        if (pcBuffer == nullptr) return false;
        std::size_t uiCarried = 0;
        // A second UTF-8 mark is skipped here, but the loaded text holds it as a unit.
        std::size_t uiUnits = m_uiSkip == 6 ? 1 : 0;
        bool bPlain = true;
        for (std::size_t uiLeft = m_uiLeft; uiLeft != 0 && bPlain;) {
            const std::size_t uiPiece = std::min(uiLeft, kReadPieceBytes);
            uiLeft -= uiPiece;
            if (m_pkFile->Read(pcBuffer + uiCarried, uiPiece) != uiPiece) {
                bPlain = false;
            } else if (m_bWide) {
                // Pieces are even, so units are never cut.
                bPlain = IsPlainUtf16(pcBuffer, uiPiece / 2);
            } else {
                // Bytes carried from the piece before open a character, which a '#' would break.
                std::size_t uiChecked = 0;
                const std::ptrdiff_t iUnits =
                    PlainUtf8Units(std::string_view(pcBuffer, uiCarried + uiPiece), uiLeft == 0, uiChecked);
                uiUnits += static_cast<std::size_t>(iUnits);
                bPlain = iUnits >= 0 && uiUnits <= BrXmlReader::kMaxExpandedUnits;
                uiCarried = uiCarried + uiPiece - uiChecked;
                std::memmove(pcBuffer, pcBuffer + uiChecked, uiCarried);
            }
        }
        BrFree(pcBuffer, 1, 2);
        return bPlain && (m_bWide || bMarked || uiUnits == m_uiLeft);
    }

    std::unique_ptr<platform::File> m_pkFile;
    std::size_t m_uiSkip = 0;
    std::size_t m_uiLeft = 0;
    bool m_bWide = false;
    bool m_bFailed = false;
};

BrXmlResult Finish(const EventBridge& kBridge, platform::XmlParseResult eResult, const char* pcName) {
    if (kBridge.Failed()) {
        Report("BrXmlReader: \"%s\": out of memory\n", pcName);
        return BrXmlResult::Malformed;
    }
    switch (eResult) {
        case platform::XmlParseResult::Complete: return BrXmlResult::Read;
        case platform::XmlParseResult::Stopped: return BrXmlResult::Stopped;
        case platform::XmlParseResult::Malformed: return BrXmlResult::Malformed;
    }
    return BrXmlResult::Malformed;
}

}  // namespace

char16_t* BrXmlReader::LoadText(const char* pcPath, std::uint32_t& ruiLength) {
    ruiLength = 0;
    WideText kText;
    TextLoader kLoader;
    if (pcPath == nullptr || !kLoader.Load(pcPath, kText) || kText.Length() > 0xFFFFFFFEu || !kText.Reserve(kText.Length())) {
        return nullptr;
    }
    kText.SetLength(kText.Length());
    ruiLength = static_cast<std::uint32_t>(kText.Length());
    return kText.Release();
}

BrXmlResult BrXmlReader::ReadText(BrDocumentEvents& kEvents, const char16_t* pcText, std::uint32_t uiLength,
                                  const char* pcPath) {
    const char* pcName = pcPath != nullptr ? pcPath : "";
    EventBridge kBridge(kEvents, pcName);
    platform::XmlParser kParser;
    return Finish(kBridge, kParser.Parse(std::u16string_view(pcText, uiLength), kBridge), pcName);
}

BrXmlResult BrXmlReader::Read(BrDocumentEvents& kEvents, const char* pcPath) {
    const bool bExists = pcPath != nullptr && platform::FileExists(pcPath);
    if (bExists) {
        // Most data files have no includes: they go to the parser piece by piece as they are
        // read, UTF-8 and ASCII as their own bytes.
        PlainFileText kPlain;
        if (kPlain.Open(pcPath)) {
            EventBridge kBridge(kEvents, pcPath);
            platform::XmlParser kParser;
            const platform::XmlParseResult eResult =
                kPlain.IsWide() ? kParser.ParseUtf16(kPlain, kBridge) : kParser.ParseUtf8(kPlain, kBridge);
            if (kPlain.Failed()) {
                Report("BrXmlReader: \"%s\" changed while it was read\n", pcPath);
                return BrXmlResult::Malformed;
            }
            return Finish(kBridge, eResult, pcPath);
        }
    }
    std::uint32_t uiLength = 0;
    char16_t* pcText = bExists ? LoadText(pcPath, uiLength) : nullptr;
    if (pcText == nullptr) {
        BrAttributeList kNoAttributes(1, 2);
        kEvents.StartElement("Dummy", kNoAttributes);
        kEvents.EndElement();
        return BrXmlResult::Missing;
    }
    const BrXmlResult eResult = ReadText(kEvents, pcText, uiLength, pcPath);
    BrFree(pcText, 1, 2);
    return eResult;
}
