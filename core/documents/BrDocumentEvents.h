#pragma once
// What a document format reader plays a document into: element starts with their
// attributes, element texts and element ends, in document order. The document reader
// implements it; its stop flag ends a read at the next record.

#include "core/values/BrAttribute.h"
#include "platform/xml/PlatformXmlParser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// An element's attributes as a reader of UTF-8 text holds them: each name and value stays
// UTF-8 until something asks for it. Most values are numbers and bools, which read the same
// from the UTF-8 as from the wide text (BrVariant::ReadInteger and its kin), and most names
// are the ones the element before had at the same place, which the UTF-8 shows as well as the
// narrowed name: so the list of named attributes is filled only when it is asked for, and
// most values are never widened (nor their lengths measured).
class BrUtf8Attributes {
public:
    // An attribute as the XML parser hands it on: the name as the document spells it (its
    // local part) and the value, each NUL-terminated at its end.
    using Utf8 = platform::XmlAttribute;

    BrUtf8Attributes(const BrUtf8Attributes&) = delete;
    BrUtf8Attributes& operator=(const BrUtf8Attributes&) = delete;

    std::uint32_t GetCount() const { return m_uiCount; }
    std::string_view GetUtf8Name(std::uint32_t uiIndex) const { return m_pkUtf8[uiIndex].localName; }
    const char* GetUtf8Value(std::uint32_t uiIndex) const { return m_pkUtf8[uiIndex].value.data(); }
    // All GetCount() of them, as the parser handed them on.
    const Utf8* GetUtf8() const { return m_pkUtf8; }

    // The attributes, named as StartElement's list would be; a value not yet asked for holds
    // whatever it held before.
    BrAttributeList& GetNamed() {
        Name();
        return m_kList;
    }
    // The list's uiIndex-th attribute, named.
    BrAttribute& GetAttribute(std::uint32_t uiIndex) {
        Name();
        return *m_ppkAttributes[uiIndex];
    }
    // The uiIndex-th value as the wide text it holds from now on.
    BrVariant& Widen(std::uint32_t uiIndex) {
        BrAttribute& kAttribute = GetAttribute(uiIndex);
        if (!m_bWidened) WidenValue(kAttribute, m_pkUtf8[uiIndex].value.data());
        return kAttribute.GetValue();
    }
    // Every value widened: the list as StartElement takes it.
    BrAttributeList& Widened() {
        if (!m_bWidened) {
            for (std::uint32_t i = 0; i < m_uiCount; ++i) Widen(i);
            m_bWidened = true;
        }
        return m_kList;
    }
    bool IsWidened() const { return m_bWidened; }
    // A name or value could not be made (its memory was not there, or a value is longer than
    // a wide text can be): the reader ends the read.
    bool Failed() const { return m_bFailed; }

protected:
    // The list holds uiCount attributes at least, to be named from the UTF-8 by NameAttributes,
    // which also notes each in ppkAttributes (room for uiCount).
    BrUtf8Attributes(BrAttributeList& kList, BrAttribute** ppkAttributes, const Utf8* pkUtf8, std::uint32_t uiCount)
        : m_kList(kList), m_ppkAttributes(ppkAttributes), m_pkUtf8(pkUtf8), m_uiCount(uiCount) {}
    ~BrUtf8Attributes() = default;
    // Names the list's first GetCount() attributes in order and notes them; false when a name
    // could not be made (the attributes are noted all the same).
    virtual bool NameAttributes() = 0;

private:
    void Name() {
        if (!m_bNamed) {
            m_bNamed = true;
            if (!NameAttributes()) m_bFailed = true;
        }
    }
    // The most UTF-8 bytes a value may hold: its wide text's length and terminator must be
    // counted in 32 bits.
    static constexpr std::size_t kLongestValueBytes = 0xFFFFFFFEu;

    void WidenValue(BrAttribute& kAttribute, const char* pcValue) {
        const std::size_t uiBytes = std::strlen(pcValue);
        if (uiBytes > kLongestValueBytes) {
            m_bFailed = true;
            return;
        }
        kAttribute.GetValue().AssignUtf8AsWideText(1, 2, pcValue, static_cast<std::uint32_t>(uiBytes));
    }

    BrAttributeList& m_kList;
    BrAttribute** m_ppkAttributes;
    const Utf8* m_pkUtf8;
    std::uint32_t m_uiCount;
    bool m_bNamed = false;
    bool m_bWidened = false;
    bool m_bFailed = false;
};

// An element's attributes as a reader of a binary document holds them: names from the
// document's name table, each followed by zeros to a multiple of eight bytes, and values
// already typed. A binding that stores a value as it is takes it from here, so the list of
// named attributes is filled only when something asks for it.
class BrBinaryAttributes {
public:
    struct Entry {
        const char* m_pcName;
        std::uint32_t m_uiNameBytes;  // with the terminator
        // The type of the value as the filled list holds it: VariantFloat, VariantUInt64,
        // VariantInt64, VariantPointer or VariantWideText.
        BrVariant::Type m_eType;
        union {
            float m_fValue;
            std::uint64_t m_ullValue;  // also an Int64's bits and a pointer's
            const char16_t* m_pcText;  // borrowed from the reader
        };
        // A text's ASCII, when it is ASCII: bindings read it as they read the wide text
        // (BrMemberBinding::ApplyReading). Null otherwise.
        const char* m_pcAscii;

        // A value other than a text set into kValue, in place.
        void SetNumberInto(BrVariant& kValue) const {
            switch (m_eType) {
                case BrVariant::VariantFloat: kValue.SetFloat(m_fValue); break;
                case BrVariant::VariantUInt64: kValue.SetUInt64(m_ullValue); break;
                case BrVariant::VariantInt64: kValue.SetInt64(static_cast<std::int64_t>(m_ullValue)); break;
                default: kValue.SetPointer(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(m_ullValue))); break;
            }
        }
        // The value as a variant, the text borrowed.
        BrVariant Value() const {
            if (m_eType == BrVariant::VariantWideText) return BrVariant::Borrowed(m_pcText);
            BrVariant kValue;
            SetNumberInto(kValue);
            return kValue;
        }
    };

    BrBinaryAttributes(const BrBinaryAttributes&) = delete;
    BrBinaryAttributes& operator=(const BrBinaryAttributes&) = delete;

    std::uint32_t GetCount() const { return m_uiCount; }
    Entry& GetEntry(std::uint32_t uiIndex) { return m_pkEntries[uiIndex]; }
    // The attributes as StartElement's list, filled on the first call.
    BrAttributeList& Filled() {
        if (m_pkList == nullptr) m_pkList = &Fill();
        return *m_pkList;
    }
    bool IsFilled() const { return m_pkList != nullptr; }

protected:
    BrBinaryAttributes(Entry* pkEntries, std::uint32_t uiCount) : m_pkEntries(pkEntries), m_uiCount(uiCount) {}
    ~BrBinaryAttributes() = default;
    // The list of the GetCount() attributes, named and valued, in order.
    virtual BrAttributeList& Fill() = 0;

private:
    Entry* m_pkEntries;
    std::uint32_t m_uiCount;
    BrAttributeList* m_pkList = nullptr;
};

class BrDocumentEvents {
public:
    virtual void StartElement(const char* pcName, BrAttributeList& kAttributes) = 0;
    // The same element from a reader of UTF-8: events that read values straight from it say
    // so here; all others get the widened list. The name's terminator is uiNameLength bytes in.
    virtual void StartElementUtf8(const char* pcName, std::size_t /*uiNameLength*/, BrUtf8Attributes& kAttributes) {
        StartElement(pcName, kAttributes.Widened());
    }
    // The same element from a reader of a binary document: events that store values straight
    // from it say so here; all others get the filled list. The name's terminator is
    // uiNameLength bytes in.
    virtual void StartElementBinary(const char* pcName, std::size_t /*uiNameLength*/, BrBinaryAttributes& kAttributes) {
        StartElement(pcName, kAttributes.Filled());
    }
    virtual void Characters(const char16_t* pcText) = 0;
    // A text from a reader of UTF-8 (not terminated), for events that take it so, blanks and
    // all (DropsBlankText is not asked first); false when it is to be widened and played
    // through Characters.
    virtual bool CharactersUtf8(std::string_view /*kText*/) { return false; }
    virtual void EndElement() = 0;
    virtual bool IsStopped() const { return false; }
    // Events whose IsStopped answers with one flag may give its address (asked once a read):
    // a format reader then reads the flag after each event instead of asking.
    virtual const bool* StopFlag() const { return nullptr; }
    // True while a text of blanks alone (spaces, tabs and line feeds) would change nothing
    // here, so that a format reader may leave it out.
    virtual bool DropsBlankText() const { return false; }
    // Events to which such a text given to CharactersUtf8 makes no difference while a flag of
    // theirs is set may give its address (asked once a read): a format reader may then leave
    // the text out without asking, while the flag is set.
    virtual const bool* BlanksIgnoredFlag() const { return nullptr; }
    // True for events to which a text of blanks alone makes no difference when an element's
    // start or end (or the end of the read) comes next (asked once a read): a format reader
    // may then hold such a text back and play it only when another text follows first.
    virtual bool DropsBlanksBeforeTags() const { return false; }
    // The format reader stopped at an error in the document, or could not load a document
    // that is there: what it played before stays played, the rest is not read.
    virtual void OnMalformed() {}

protected:
    ~BrDocumentEvents() = default;
};
