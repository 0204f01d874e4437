#pragma once
// What a document format reader plays a document into: element starts with their
// attributes, element texts and element ends, in document order. The document reader
// implements it; its stop flag ends a read at the next record.

#include "core/values/BrAttribute.h"

class BrDocumentEvents {
public:
    virtual void StartElement(const char* pcName, BrAttributeList& kAttributes) = 0;
    virtual void Characters(const char16_t* pcText) = 0;
    virtual void EndElement() = 0;
    virtual bool IsStopped() const { return false; }
    // True while a text of blanks alone (spaces, tabs and line feeds) would change nothing
    // here, so that a format reader may leave it out.
    virtual bool DropsBlankText() const { return false; }

protected:
    ~BrDocumentEvents() = default;
};
