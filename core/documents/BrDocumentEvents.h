#pragma once
// What a document format reader plays a document into: element starts with their
// attributes, element texts and element ends, in document order. The document reader
// implements it; its stop flag ends a read at the next record.

#include "core/values/BrAttribute.h"

#include <cstdint>
#include <string_view>

// An element's attributes as a reader of UTF-8 text holds them: the list has every attribute,
// named, in order, and each value stays UTF-8 until something asks for it as a value. Most
// values are numbers and bools, which read the same from the UTF-8 as from the wide text
// (BrVariant::ReadInteger and its kin), so most are never widened.
class BrUtf8Attributes {
public:
    // One value for each attribute of the list, in its order, each NUL-terminated at its end.
    BrUtf8Attributes(BrAttributeList& kList, const std::string_view* pkValues) : m_kList(kList), m_pkValues(pkValues) {}
    BrUtf8Attributes(const BrUtf8Attributes&) = delete;
    BrUtf8Attributes& operator=(const BrUtf8Attributes&) = delete;

    // The attributes; a value not yet asked for holds whatever it held before.
    BrAttributeList& GetNamed() { return m_kList; }
    std::string_view GetUtf8(std::uint32_t uiIndex) const { return m_pkValues[uiIndex]; }
    // The value of the list's uiIndex-th attribute, kAttribute, as the wide text it holds from
    // now on.
    BrVariant& Widen(BrAttribute& kAttribute, std::uint32_t uiIndex) {
        if (!m_bWidened) {
            const std::string_view kValue = m_pkValues[uiIndex];
            kAttribute.GetValue().AssignUtf8AsWideText(1, 2, kValue.data(), static_cast<std::uint32_t>(kValue.size()));
        }
        return kAttribute.GetValue();
    }
    // Every value widened: the list as StartElement takes it.
    BrAttributeList& Widened() {
        if (!m_bWidened) {
            std::uint32_t i = 0;
            for (auto* pkNode = m_kList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
                Widen(*pkNode->m_pkValue, i++);
            }
            m_bWidened = true;
        }
        return m_kList;
    }
    bool IsWidened() const { return m_bWidened; }

private:
    BrAttributeList& m_kList;
    const std::string_view* m_pkValues;
    bool m_bWidened = false;
};

class BrDocumentEvents {
public:
    virtual void StartElement(const char* pcName, BrAttributeList& kAttributes) = 0;
    // The same element from a reader of UTF-8: events that read values straight from it say
    // so here; all others get the widened list.
    virtual void StartElementUtf8(const char* pcName, BrUtf8Attributes& kAttributes) {
        StartElement(pcName, kAttributes.Widened());
    }
    virtual void Characters(const char16_t* pcText) = 0;
    // A text from a reader of UTF-8 (not terminated), for events that take it so, blanks and
    // all (DropsBlankText is not asked first); false when it is to be widened and played
    // through Characters.
    virtual bool CharactersUtf8(std::string_view /*kText*/) { return false; }
    virtual void EndElement() = 0;
    virtual bool IsStopped() const { return false; }
    // True while a text of blanks alone (spaces, tabs and line feeds) would change nothing
    // here, so that a format reader may leave it out.
    virtual bool DropsBlankText() const { return false; }

protected:
    ~BrDocumentEvents() = default;
};
