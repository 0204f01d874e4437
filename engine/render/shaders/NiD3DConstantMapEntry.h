#pragma once
// One constant a shader hands to its program: where it goes (start register and register
// count, or a variable name) and what it is (the attribute type in the low byte of the
// flags, the entry's kind in the top four bits).

#include "engine/render/shaders/NiD3DOwnedText.h"

#include <cstdint>

class NiD3DConstantMapEntry {
public:
    // Attribute types.
    enum : std::uint32_t {
        ATTRIB_BOOL = 1,
        ATTRIB_UNSIGNED_INT = 3,
        ATTRIB_FLOAT = 4,
        ATTRIB_POINT2 = 5,
        ATTRIB_POINT3 = 6,
        ATTRIB_POINT4 = 7,
        ATTRIB_MATRIX3 = 8,
        ATTRIB_MATRIX4 = 9,
        ATTRIB_COLOR = 10,
        ATTRIB_COUNT = 14,
    };
    // Entry kinds (top four bits of the flags).
    static constexpr std::uint32_t KIND_SHIFT = 28;
    static constexpr std::uint32_t KIND_OBJECT = 3;
    // Mapping codes whose matrices are stored transposed already.
    static constexpr std::uint32_t FIRST_TRANSPOSED_MAPPING = 33;
    static constexpr std::uint32_t LAST_TRANSPOSED_MAPPING = 36;

    // Codes 0 to 13 stand for themselves; any other type has code 0.
    static std::uint32_t GetAttributeTypeCode(std::uint32_t uiType);

    const char* GetKey() const { return m_kKey.Get(); }
    void SetKey(const char* pcKey) { m_kKey.Set(pcKey); }
    std::uint32_t GetMappingCode() const { return m_uiMapping; }
    void SetMappingCode(std::uint32_t uiMapping) { m_uiMapping = uiMapping; }
    std::uint32_t GetFlags() const { return m_uiFlags; }
    void SetFlags(std::uint32_t uiFlags) { m_uiFlags = uiFlags; }
    std::uint32_t GetAttributeType() const { return m_uiFlags & 0xFF; }
    std::uint32_t GetKind() const { return m_uiFlags >> KIND_SHIFT; }
    std::uint32_t GetStartRegister() const { return m_uiStartRegister; }
    void SetStartRegister(std::uint32_t uiRegister) { m_uiStartRegister = uiRegister; }
    std::uint32_t GetRegisterCount() const { return m_uiRegisterCount; }
    void SetRegisterCount(std::uint32_t uiCount) { m_uiRegisterCount = uiCount; }
    // Null when the key is the variable's name.
    const char* GetVariableName() const { return m_kVariable.Get(); }
    void SetVariableName(const char* pcName) { m_kVariable.Set(pcName); }
    // The variable name, else the key.
    const char* GetLookupName() const { return m_kVariable.Get() ? m_kVariable.Get() : m_kKey.Get(); }
    // The value used when a set is given none; not owned.
    const void* GetData() const { return m_pvData; }
    void SetData(const void* pvData) { m_pvData = pvData; }
    bool IsTransposedAlready() const {
        return m_uiMapping >= FIRST_TRANSPOSED_MAPPING && m_uiMapping <= LAST_TRANSPOSED_MAPPING;
    }

private:
    NiD3DOwnedText m_kKey;
    std::uint32_t m_uiMapping = 0;
    std::uint32_t m_uiFlags = 0;
    std::uint32_t m_uiStartRegister = 0;
    std::uint32_t m_uiRegisterCount = 0;
    NiD3DOwnedText m_kVariable;
    const void* m_pvData = nullptr;
};
