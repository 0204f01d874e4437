#include "platform/xml/PlatformXmlParser.h"

#include <expat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Expat copies what it is given into a buffer of its own before parsing, so a document goes
// in pieces that stay in the cache rather than as one block as big as the file.
constexpr std::size_t kFeedBytes = std::size_t(1) << 18;

// A blank, as a handler that drops blank data counts one: a space, a tab or a line feed
// (expat hands on every line end as a line feed).
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Whether the text is blanks alone.
bool IsBlanks(const char* text, int length) {
    for (int i = 0; i < length; ++i) {
        if (!IsBlank(text[i])) return false;
    }
    return true;
}

bool Feed(XML_Parser parser, const char* bytes, std::size_t size) {
    do {
        const std::size_t piece = std::min(size, kFeedBytes);
        size -= piece;
        if (XML_Parse(parser, bytes, static_cast<int>(piece), size == 0 ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return false;
        }
        bytes += piece;
    } while (size != 0);
    return true;
}

// Units of UTF-16 handed to expat per piece when the text goes in as UTF-8 (each becomes at
// most three bytes).
constexpr std::size_t kFeedUnits = kFeedBytes / 2;

// Whether the text holds a surrogate unit. Without one, every unit is a character of its own
// and the text can go to expat as UTF-8, which it reads with less work than UTF-16 and hands
// to the callbacks as it stands. Texts with surrogates keep expat's own UTF-16 reading, so
// pairs and stray halves are judged as they always were.
bool HasSurrogates(std::u16string_view text) {
    constexpr std::size_t kBlock = 4096;
    for (std::size_t at = 0; at < text.size(); at += kBlock) {
        const std::size_t end = std::min(text.size(), at + kBlock);
        unsigned found = 0;
        for (std::size_t i = at; i < end; ++i) {
            found |= static_cast<std::uint16_t>(text[i] - 0xD800) < 0x800 ? 1u : 0u;
        }
        if (found != 0) return true;
    }
    return false;
}

// Little-endian UTF-16 units without surrogates as UTF-8; returns the bytes written (at most
// three per unit). The output may lie over the units when it starts at least one byte per
// unit ahead of them: a unit is always read before anything is written over it.
std::size_t ToUtf8(const char* in, std::size_t count, char* out) {
    char* start = out;
    std::size_t i = 0;
    while (i < count) {
        // Runs of ASCII, the bulk of every data document, sixteen or eight units at a time.
#if defined(__SSE2__)
        const __m128i outsideAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
        while (i + 16 <= count) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
            const __m128i outside = _mm_and_si128(_mm_or_si128(low, high), outsideAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
            out += 16;
            i += 16;
        }
#endif
        while (i + 8 <= count) {
            std::uint64_t low;
            std::uint64_t high;
            std::memcpy(&low, in + 2 * i, 8);
            std::memcpy(&high, in + 2 * i + 8, 8);
            if (((low | high) & 0xFF80FF80FF80FF80ull) != 0) break;
            for (int k = 0; k < 4; ++k) {
                out[k] = static_cast<char>(low >> (16 * k));
                out[k + 4] = static_cast<char>(high >> (16 * k));
            }
            out += 8;
            i += 8;
        }
        if (i == count) break;
        const unsigned unit = static_cast<unsigned char>(in[2 * i]) | (static_cast<unsigned>(static_cast<unsigned char>(in[2 * i + 1])) << 8);
        ++i;
        if (unit < 0x80) {
            *out++ = static_cast<char>(unit);
        } else if (unit < 0x800) {
            *out++ = static_cast<char>(0xC0 | (unit >> 6));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (unit >> 12));
            *out++ = static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return static_cast<std::size_t>(out - start);
}

// The text as UTF-8, piece by piece, written straight into expat's own buffer.
bool FeedAsUtf8(XML_Parser parser, std::u16string_view text) {
    if (text.empty()) return XML_Parse(parser, "", 0, XML_TRUE) == XML_STATUS_OK;
    do {
        const std::size_t units = std::min(text.size(), kFeedUnits);
        auto* buffer = static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(units * 3)));
        if (buffer == nullptr) return false;
        const std::size_t bytes = ToUtf8(reinterpret_cast<const char*>(text.data()), units, buffer);
        text.remove_prefix(units);
        if (XML_ParseBuffer(parser, static_cast<int>(bytes), text.empty() ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return false;
        }
    } while (!text.empty());
    return true;
}

// Each piece filled into expat's buffer; the text's end is told by an empty final piece.
// UTF-16 pieces are filled behind room for one byte a unit and made UTF-8 in place, which
// never overtakes the units still to be read. `failed` is set when the source could not go on.
bool FeedFrom(XML_Parser parser, XmlTextSource& source, bool utf16, bool& failed) {
    const std::size_t capacity = utf16 ? 2 * kFeedUnits : kFeedBytes;
    const std::size_t room = utf16 ? kFeedUnits * 3 : kFeedBytes;
    for (;;) {
        auto* buffer = static_cast<char*>(XML_GetBuffer(parser, static_cast<int>(room)));
        if (buffer == nullptr) return false;
        char* piece = utf16 ? buffer + kFeedUnits : buffer;
        const std::ptrdiff_t filled = source.Fill(piece, capacity);
        if (filled < 0 || static_cast<std::size_t>(filled) > capacity || (utf16 && filled % 2 != 0)) {
            failed = true;
            return false;
        }
        const std::size_t bytes =
            utf16 ? ToUtf8(piece, static_cast<std::size_t>(filled) / 2, buffer) : static_cast<std::size_t>(filled);
        if (XML_ParseBuffer(parser, static_cast<int>(bytes), filled == 0 ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return false;
        }
        if (filled == 0) return true;
    }
}

XmlError ErrorOf(XML_Parser parser) {
    XmlError error;
    error.line = XML_GetCurrentLineNumber(parser);
    error.column = XML_GetCurrentColumnNumber(parser) + 1;
    error.message = XML_ErrorString(XML_GetErrorCode(parser));
    return error;
}

}  // namespace

struct XmlParser::State {
    // Blank data held back at most; more is played as it comes.
    static constexpr std::size_t kHeldBlanks = 256;

    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    const bool* stopFlag = nullptr;
    const bool* blanksIgnored = nullptr;
    bool endNames = true;
    bool stopped = false;
    bool holdBlanks = false;
    // Blank data since the last event, for a handler that drops it before a tag.
    std::size_t heldLength = 0;
    char held[kHeldBlanks];
    // One element's attributes; reused from element to element and parse to parse.
    std::vector<XmlAttribute> attributes;

    bool Live() const { return !stopped; }
    void CheckStop() {
        if (stopFlag != nullptr ? *stopFlag : handler->IsStopped()) {
            stopped = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    // Holds the data back when it is blanks alone and there is room for it.
    bool HoldBlanks(const char* text, int length) {
        const std::size_t at = heldLength;
        if (static_cast<std::size_t>(length) > kHeldBlanks - at) return false;
        for (int i = 0; i < length; ++i) {
            const char c = text[i];
            if (!IsBlank(c)) return false;
            held[at + static_cast<std::size_t>(i)] = c;
        }
        heldLength = at + static_cast<std::size_t>(length);
        return true;
    }

    void PlayHeld() {
        const std::size_t length = heldLength;
        heldLength = 0;
        handler->Characters(std::string_view(held, length));
        CheckStop();
    }

    // Expat hands on UTF-8 whatever it was fed, and its names and values are terminated: the
    // views point straight into its buffers.
    static void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        auto* state = static_cast<State*>(user);
        if (!state->Live()) return;
        state->heldLength = 0;
        std::vector<XmlAttribute>& views = state->attributes;
        views.clear();
        for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            views.push_back(XmlAttribute{XmlName(attribute[0]), XmlValue(attribute[1])});
        }
        state->handler->StartElement(XmlLocalPart(name), views.data(), views.size());
        state->CheckStop();
    }

    static void OnEnd(void* user, const XML_Char* name) {
        auto* state = static_cast<State*>(user);
        if (!state->Live()) return;
        state->heldLength = 0;
        state->handler->EndElement(state->endNames ? XmlLocalPart(name) : std::string_view());
        state->CheckStop();
    }

    static void OnCharacters(void* user, const XML_Char* text, int length) {
        auto* state = static_cast<State*>(user);
        if (!state->Live() || length <= 0) return;
        // Indentation, mostly: expat hands on each line end as a piece of its own. Blanks
        // after other text are held until it is known whether a tag or more text follows.
        if (state->blanksIgnored != nullptr && *state->blanksIgnored) {
            if (IsBlanks(text, length)) return;
        } else if (state->holdBlanks && state->HoldBlanks(text, length)) {
            return;
        }
        if (state->heldLength != 0) {
            state->PlayHeld();
            if (!state->Live()) return;
        }
        state->handler->Characters(std::string_view(text, static_cast<std::size_t>(length)));
        state->CheckStop();
    }

    template <typename FeedText>
    XmlParseResult Run(const char* encoding, XmlHandler& target, FeedText feed) {
        // Naming the encoding here makes expat ignore the one the declaration names.
        XML_Parser created = XML_ParserCreateNS(encoding, kXmlNamespaceSeparator);
        if (created == nullptr) {
            XmlError error;
            error.message = "out of memory";
            target.Error(error);
            return XmlParseResult::Malformed;
        }
        parser = created;
        handler = &target;
        stopFlag = target.StopFlag();
        blanksIgnored = target.BlanksIgnoredFlag();
        endNames = target.TakesEndNames();
        holdBlanks = target.DropsBlanksBeforeTags();
        heldLength = 0;
        stopped = false;
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &State::OnStart, &State::OnEnd);
        XML_SetCharacterDataHandler(parser, &State::OnCharacters);
        XmlParseResult result = XmlParseResult::Complete;
        if (!feed(parser)) {
            if (stopped) {
                result = XmlParseResult::Stopped;
            } else {
                result = XmlParseResult::Malformed;
                target.Error(ErrorOf(parser));
            }
        }
        XML_ParserFree(parser);
        parser = nullptr;
        handler = nullptr;
        stopFlag = nullptr;
        blanksIgnored = nullptr;
        return result;
    }

    // Run over a source's pieces, UTF-8 or UTF-16 (which goes on as UTF-8).
    XmlParseResult RunFrom(XmlTextSource& source, bool utf16, XmlHandler& target) {
        return Run("UTF-8", target, [this, &source, utf16](XML_Parser expat) {
            bool failed = false;
            const bool fed = FeedFrom(expat, source, utf16, failed);
            // A source that cannot go on ends the parse as a stop does: no error is reported.
            if (failed) stopped = true;
            return fed;
        });
    }
};

XmlParser::XmlParser() : m_state(std::make_unique<State>()) {}

XmlParser::~XmlParser() = default;

XmlParseResult XmlParser::Parse(std::u16string_view text, XmlHandler& handler) {
    if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
    // The units are little-endian in memory on every machine this runs on.
    static_assert(sizeof(char16_t) == 2);
    if (!HasSurrogates(text)) {
        return m_state->Run("UTF-8", handler, [text](XML_Parser parser) { return FeedAsUtf8(parser, text); });
    }
    return m_state->Run("UTF-16LE", handler, [text](XML_Parser parser) {
        return Feed(parser, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    });
}

XmlParseResult XmlParser::ParseUtf8(std::string_view text, XmlHandler& handler) {
    return m_state->Run("UTF-8", handler, [text](XML_Parser parser) { return Feed(parser, text.data(), text.size()); });
}

XmlParseResult XmlParser::ParseUtf8(XmlTextSource& source, XmlHandler& handler) {
    return m_state->RunFrom(source, false, handler);
}

XmlParseResult XmlParser::ParseUtf16(XmlTextSource& source, XmlHandler& handler) {
    return m_state->RunFrom(source, true, handler);
}

bool XmlParser::IsWellFormed(const void* bytes, std::size_t size, XmlError* error) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    const char* encoding = nullptr;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        encoding = "UTF-16LE";
        data += 2;
        size -= 2;
    } else if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        encoding = "UTF-8";
        data += 3;
        size -= 3;
    }
    XML_Parser parser = XML_ParserCreateNS(encoding, kXmlNamespaceSeparator);
    if (parser == nullptr) {
        if (error != nullptr) error->message = "out of memory";
        return false;
    }
    const bool wellFormed = Feed(parser, reinterpret_cast<const char*>(data), size);
    if (!wellFormed && error != nullptr) *error = ErrorOf(parser);
    XML_ParserFree(parser);
    return wellFormed;
}

}  // namespace platform
