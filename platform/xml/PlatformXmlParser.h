#pragma once
// The XML parser under the document layer. It takes a document already decoded (UTF-16, or
// UTF-8 checked by the caller), whole or in pieces, and plays it, in document order, as
// element starts (local names and attributes), character data and element ends, all as
// UTF-8. Namespace prefixes are dropped from element and attribute names, and namespace
// declarations are not delivered as attributes. Parsing stops at the first error, which is
// reported with its line and column; what was played before it stays played.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace platform {

// An attribute value, NUL-terminated; its length is measured only when asked for (most
// readers of numbers never need it).
class XmlValue {
public:
    explicit XmlValue(const char* text) : m_text(text) {}
    const char* data() const { return m_text; }
    std::size_t size() const { return std::strlen(m_text); }
    operator std::string_view() const { return std::string_view(m_text); }

private:
    const char* m_text;
};

// Expat names a namespaced element or attribute "uri<separator>local"; the separator cannot
// occur in a name or a namespace URI.
inline constexpr char kXmlNamespaceSeparator = '\x01';

// The part of such a name after the last separator; the scan finds the name's end on the way.
// The terminator and the separator are the only bytes below 2, so one compare a byte passes
// over everything else.
inline std::string_view XmlLocalPart(const char* name) {
    static_assert(kXmlNamespaceSeparator == '\x01');
    const char* local = name;
    const char* c = name;
    for (;;) {
        while (static_cast<unsigned char>(*c) > 1) ++c;
        if (*c == '\0') break;
        local = ++c;
    }
    return std::string_view(local, static_cast<std::size_t>(c - local));
}

// An attribute's local name, NUL-terminated; it is found in the parser's name only when asked
// for (a reader that knows the names to expect compares them with SpelledAs instead).
class XmlName {
public:
    explicit XmlName(const char* parsed) : m_parsed(parsed) {}
    std::string_view view() const { return XmlLocalPart(m_parsed); }
    const char* data() const { return view().data(); }
    std::size_t size() const { return view().size(); }
    operator std::string_view() const { return view(); }
    // Whether the name has no namespace and is the bytes - 1 characters at text, which end
    // there with a terminator and hold no separator (as no XML name does). A name has a first
    // character, so its first two bytes are compared at once; every later byte only once the
    // one before it has matched a character, so neither text is read past its end.
    bool SpelledAs(const char* text, std::size_t bytes) const {
        if (bytes < 2) return false;
        std::uint16_t first;
        std::uint16_t firstOfText;
        std::memcpy(&first, m_parsed, 2);
        std::memcpy(&firstOfText, text, 2);
        if (first != firstOfText) return false;
        for (std::size_t i = 2; i < bytes; ++i) {
            if (m_parsed[i] != text[i]) return false;
        }
        return true;
    }

private:
    const char* m_parsed;
};

// Every text is UTF-8 and lives only for the call; names and attribute values are
// NUL-terminated at their length.
struct XmlAttribute {
    XmlName localName;
    XmlValue value;
};

struct XmlError {
    std::uint64_t line = 0;    // from 1
    std::uint64_t column = 0;  // from 1, in characters
    const char* message = "";  // the parser's own words, e.g. "mismatched tag"
};

class XmlHandler {
public:
    virtual void StartElement(std::string_view localName, const XmlAttribute* attributes,
                              std::size_t attributeCount) = 0;
    // localName is empty for a handler that takes no names at ends (TakesEndNames).
    virtual void EndElement(std::string_view localName) = 0;
    // Character data may arrive in several pieces, not terminated; line ends arrive as LF alone.
    virtual void Characters(std::string_view text) = 0;
    // The document is malformed there; nothing follows.
    virtual void Error(const XmlError& error) = 0;
    // Asked after every event: true ends the parse where it is.
    virtual bool IsStopped() const { return false; }
    // A handler whose IsStopped answers with one flag, set by the end of each event, may give
    // the flag's address (asked once a parse): the parser reads it instead of asking.
    virtual const bool* StopFlag() const { return nullptr; }
    // False for a handler that has no use for an element's name at its end (asked once a
    // parse): the parser then does not look for it.
    virtual bool TakesEndNames() const { return true; }
    // A handler to which character data of spaces, tabs and line feeds alone makes no
    // difference while a flag of its own is set may give the flag's address (asked once a
    // parse): the parser then leaves such data out, unplayed, while the flag is set.
    virtual const bool* BlanksIgnoredFlag() const { return nullptr; }
    // True for a handler to which character data of spaces, tabs and line feeds alone makes
    // no difference when an element's start or end (or the end of the parse) comes next
    // (asked once a parse): the parser then holds such data back and plays it only when other
    // character data follows first.
    virtual bool DropsBlanksBeforeTags() const { return false; }

protected:
    ~XmlHandler() = default;
};

enum class XmlParseResult { Complete, Stopped, Malformed };

// UTF-8 text the caller has checked, handed to the parser piece by piece: each piece is written
// straight into the parser's own buffer, so a document read from a file is never held whole.
class XmlTextSource {
public:
    // Writes the next piece, at most capacity bytes, at buffer and returns its size: 0 once the
    // text has ended, -1 when it cannot go on (the parse then ends as stopped).
    virtual std::ptrdiff_t Fill(char* buffer, std::size_t capacity) = 0;

protected:
    ~XmlTextSource() = default;
};

class XmlParser {
public:
    XmlParser();
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // The text is Unicode already, so an encoding named by its declaration is not applied;
    // a leading byte-order mark (U+FEFF) is skipped. The parser's buffers are kept for the
    // next parse.
    XmlParseResult Parse(std::u16string_view text, XmlHandler& handler);
    // The same for UTF-8 text the caller has checked (no byte-order mark); it goes to the
    // parser as it stands.
    XmlParseResult ParseUtf8(std::string_view text, XmlHandler& handler);
    // The same for text that arrives in pieces; pieces may split characters and tokens.
    XmlParseResult ParseUtf8(XmlTextSource& source, XmlHandler& handler);
    // UTF-16 text in pieces of whole little-endian units, which the caller has checked holds
    // no surrogate (and no byte-order mark): each piece is read into the parser's own buffer
    // and goes on as UTF-8 from there, as Parse sends such a text. A piece of an odd number of
    // bytes cannot go on.
    XmlParseResult ParseUtf16(XmlTextSource& source, XmlHandler& handler);

    // Checks the bytes of a file without delivering anything: FF FE starts UTF-16LE,
    // EF BB BF UTF-8, anything else is read as its declaration says (UTF-8 by default).
    // Tools use it to vet a document; it is also the parser's bare speed.
    static bool IsWellFormed(const void* bytes, std::size_t size, XmlError* error = nullptr);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform
