#pragma once
// Reads a sound document into its root object and tells whether the document was there and
// read to its end. The document reader plays a "Dummy" element in place of a document it
// cannot find or decode, and a document broken midway never ends its top element; the root
// object reports its top element's end through TopElementEnded (from its OnElementEnd).

#include <cstdint>

class BrSerialisable;

class BrSoundDocument {
public:
    // False for a missing, undecodable or broken document, after the developer output has
    // been told the path.
    bool Read(const char* pcPath, BrSerialisable* pkRoot, const char* pcReader);
    void TopElementEnded(const char* pcTag);

private:
    enum State : std::uint8_t { IDLE, READING, WHOLE, STAND_IN };

    State m_eState = IDLE;
};
