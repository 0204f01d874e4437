#pragma once
// The element index the two floats extra-data controllers share, with the key text
// "<name>[<index>]" that tells their controllers apart on one object. The key is made on
// the first request and kept; changing the index or the name makes it again.
//
// File form: i32 index.

#include <cstdint>
#include <memory>

class NiExtraData;
class NiObjectStream;
template <class T>
class NiTArray;

class NiFloatsExtraDataIndex {
public:
    // -1: no element.
    static constexpr std::int32_t NO_INDEX = -1;

    std::int32_t Get() const { return m_iIndex; }
    void Set(std::int32_t iIndex);
    // Null for a controller without a name.
    const char* GetKey(const char* pcName) const;

    // Element iIndex of a floats extra data; 0 for a negative index, one past the end or
    // other extra data.
    static float ElementAt(const NiExtraData* pkExtraData, std::int64_t iIndex);
    // Nothing happens for such an element.
    static void SetElement(NiExtraData* pkExtraData, std::int64_t iIndex, float fValue);

    void Read(NiObjectStream& kStream);
    void Write(NiObjectStream& kStream) const;
    // "m_iFloatsExtraDataIndex = <index>".
    void Describe(NiTArray<char*>& kLines) const;

private:
    std::int32_t m_iIndex = NO_INDEX;
    mutable std::unique_ptr<char[]> m_pcKey;
};
