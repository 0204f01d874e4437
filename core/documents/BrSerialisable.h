#pragma once
// What every object read from or written to a data document implements. Reading is
// declarative: the object fills the schema node it is handed with its bound attributes,
// child creators and sub-elements; everything the schema does not cover reaches the
// operations below, whose base versions ignore it.

class BrAttributeList;
class BrSchemaNode;
class BrSerialiser;
class BrVariant;

class BrSerialisable {
public:
    virtual ~BrSerialisable() = default;

    virtual void DeclareSchema(BrSchemaNode& /*kSchema*/) {}
    // The new child, attached to this object by this object; null skips the element and
    // everything inside it.
    virtual BrSerialisable* CreateChild(const char* /*pcTag*/, BrAttributeList& /*kAttributes*/) { return nullptr; }
    virtual void OnElementEnd(const char* /*pcTag*/) {}
    // Values live only for the call: an object that keeps one copies it. They are not const
    // because reading a text as a bool turns the value into that bool.
    virtual void SetAttribute(const char* /*pcName*/, BrVariant& /*kValue*/) {}
    // The element's text, trimmed, as wide text.
    virtual void SetText(const char* /*pcTag*/, BrVariant& /*kValue*/) {}
    // Attributes first, then text, then children.
    virtual void SaveElement(const char* /*pcName*/, BrSerialiser& /*kSerialiser*/) {}
    virtual void OnLoaded(BrSerialisable* /*pkParent*/) {}
};
