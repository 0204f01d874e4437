#include "platform/xml/PlatformXmlParser.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform {
namespace {

// Expat names a namespaced element "uri<separator>local"; the separator cannot occur in a
// name or a namespace URI.
constexpr char kNamespaceSeparator = '\x01';

// Expat copies what it is given into a buffer of its own before parsing, so a document goes
// in pieces that stay in the cache rather than as one block as big as the file.
constexpr std::size_t kFeedBytes = std::size_t(1) << 18;

// The part after the last separator; the scan finds the name's end on the way.
std::string_view LocalPart(const char* name) {
    const char* local = name;
    const char* c = name;
    for (; *c != '\0'; ++c) {
        if (*c == kNamespaceSeparator) local = c + 1;
    }
    return std::string_view(local, static_cast<std::size_t>(c - local));
}

// The converted texts of one event, each NUL-terminated, in one buffer that is kept from
// event to event.
class UnitBuffer {
public:
    void Clear() { m_size = 0; }
    const char16_t* Data() const { return m_units.get(); }

    // Appends UTF-8 (which expat has already checked) as UTF-16 and a terminator; returns
    // where the text begins. ASCII, the bulk of every data document, goes one unit per byte.
    std::size_t Append(const char* text, std::size_t length) {
        // UTF-8 never takes fewer bytes than the UTF-16 units it becomes.
        Reserve(m_size + length + 1);
        const std::size_t start = m_size;
        char16_t* out = m_units.get() + m_size;
        const auto* in = reinterpret_cast<const unsigned char*>(text);
        const unsigned char* end = in + length;
        while (in != end) {
            const unsigned char lead = *in;
            if (lead < 0x80) {
                *out++ = lead;
                ++in;
                continue;
            }
            char32_t code;
            std::size_t extra;
            if (lead >= 0xF0) {
                code = lead & 0x07;
                extra = 3;
            } else if (lead >= 0xE0) {
                code = lead & 0x0F;
                extra = 2;
            } else {
                code = lead & 0x1F;
                extra = 1;
            }
            if (std::size_t(end - in) <= extra) break;
            for (std::size_t i = 1; i <= extra; ++i) code = (code << 6) | (in[i] & 0x3F);
            in += extra + 1;
            if (code >= 0x10000) {
                code -= 0x10000;
                *out++ = static_cast<char16_t>(0xD800 + (code >> 10));
                *out++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
            } else {
                *out++ = static_cast<char16_t>(code);
            }
        }
        *out++ = u'\0';
        m_size = static_cast<std::size_t>(out - m_units.get());
        return start;
    }
    std::size_t Append(const char* text) { return Append(text, std::strlen(text)); }
    std::size_t Append(std::string_view text) { return Append(text.data(), text.size()); }

    std::size_t Size() const { return m_size; }
    // The text from `start` up to the terminator just before `end`.
    std::u16string_view View(std::size_t start, std::size_t end) const {
        return std::u16string_view(m_units.get() + start, end - start - 1);
    }

private:
    void Reserve(std::size_t units) {
        if (units <= m_capacity) return;
        const std::size_t capacity = std::max(units, 2 * m_capacity);
        std::unique_ptr<char16_t[]> grown(new char16_t[capacity]);
        if (m_size != 0) std::memcpy(grown.get(), m_units.get(), m_size * sizeof(char16_t));
        m_units = std::move(grown);
        m_capacity = capacity;
    }

    std::unique_ptr<char16_t[]> m_units;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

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

// UTF-16 without surrogates as UTF-8; returns the bytes written (at most three per unit).
std::size_t ToUtf8(const char16_t* in, std::size_t count, char* out) {
    char* start = out;
    std::size_t i = 0;
    while (i < count) {
        // Runs of ASCII, the bulk of every data document, eight units at a time.
        while (i + 8 <= count) {
            std::uint64_t low;
            std::uint64_t high;
            std::memcpy(&low, in + i, 8);
            std::memcpy(&high, in + i + 4, 8);
            if (((low | high) & 0xFF80FF80FF80FF80ull) != 0) break;
            for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(in[i + k]);
            out += 8;
            i += 8;
        }
        if (i == count) break;
        const char16_t unit = in[i++];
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
        const std::size_t bytes = ToUtf8(text.data(), units, buffer);
        text.remove_prefix(units);
        if (XML_ParseBuffer(parser, static_cast<int>(bytes), text.empty() ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return false;
        }
    } while (!text.empty());
    return true;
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
    XML_Parser parser = nullptr;
    XmlHandler* handler = nullptr;
    bool stopped = false;
    // Converted texts; reused from event to event and parse to parse.
    UnitBuffer units;
    std::vector<std::size_t> offsets;
    std::vector<XmlAttribute> attributes;

    bool Live() const { return !stopped; }
    void CheckStop() {
        if (handler->IsStopped()) {
            stopped = true;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    static void OnStart(void* user, const XML_Char* name, const XML_Char** attributes) {
        auto* state = static_cast<State*>(user);
        if (!state->Live()) return;
        UnitBuffer& units = state->units;
        std::vector<std::size_t>& offsets = state->offsets;
        units.Clear();
        offsets.clear();
        // Element name, then name and value of each attribute; the views are made once every
        // text is in place, since the buffer may move as it grows.
        offsets.push_back(units.Append(LocalPart(name)));
        for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
            offsets.push_back(units.Append(LocalPart(attribute[0])));
            offsets.push_back(units.Append(attribute[1]));
        }
        offsets.push_back(units.Size());
        std::vector<XmlAttribute>& views = state->attributes;
        views.clear();
        for (std::size_t i = 1; i + 2 < offsets.size(); i += 2) {
            views.push_back(XmlAttribute{units.View(offsets[i], offsets[i + 1]), units.View(offsets[i + 1], offsets[i + 2])});
        }
        state->handler->StartElement(units.View(0, offsets[1]), views.data(), views.size());
        state->CheckStop();
    }

    static void OnEnd(void* user, const XML_Char* name) {
        auto* state = static_cast<State*>(user);
        if (!state->Live()) return;
        state->units.Clear();
        state->units.Append(LocalPart(name));
        state->handler->EndElement(state->units.View(0, state->units.Size()));
        state->CheckStop();
    }

    static void OnCharacters(void* user, const XML_Char* text, int length) {
        auto* state = static_cast<State*>(user);
        if (!state->Live() || length <= 0) return;
        state->units.Clear();
        state->units.Append(text, static_cast<std::size_t>(length));
        state->handler->Characters(state->units.View(0, state->units.Size()));
        state->CheckStop();
    }
};

XmlParser::XmlParser() : m_state(std::make_unique<State>()) {}

XmlParser::~XmlParser() = default;

XmlParseResult XmlParser::Parse(std::u16string_view text, XmlHandler& handler) {
    if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
    const bool utf8 = !HasSurrogates(text);
    // Naming the encoding here makes expat ignore the one the declaration names.
    XML_Parser parser = XML_ParserCreateNS(utf8 ? "UTF-8" : "UTF-16LE", kNamespaceSeparator);
    if (parser == nullptr) {
        XmlError error;
        error.message = "out of memory";
        handler.Error(error);
        return XmlParseResult::Malformed;
    }
    State& state = *m_state;
    state.parser = parser;
    state.handler = &handler;
    state.stopped = false;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, &State::OnStart, &State::OnEnd);
    XML_SetCharacterDataHandler(parser, &State::OnCharacters);

    // The units are little-endian in memory on every machine this runs on.
    static_assert(sizeof(char16_t) == 2);
    XmlParseResult result = XmlParseResult::Complete;
    const bool fed = utf8 ? FeedAsUtf8(parser, text)
                          : Feed(parser, reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    if (!fed) {
        if (state.stopped) {
            result = XmlParseResult::Stopped;
        } else {
            result = XmlParseResult::Malformed;
            handler.Error(ErrorOf(parser));
        }
    }
    XML_ParserFree(parser);
    state.parser = nullptr;
    state.handler = nullptr;
    return result;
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
    XML_Parser parser = XML_ParserCreateNS(encoding, kNamespaceSeparator);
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
