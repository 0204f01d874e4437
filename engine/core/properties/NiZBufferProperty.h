/*
 * Packs the depth-test and depth-write switches into one flags word and keeps the comparison
 * function beside it. The switch accessors go through masks on that word, while SetFlags replaces
 * it whole. The function is a plain 32-bit number that borrows its meanings from NiAlphaProperty.
 */
#pragma once
// The depth test and depth writes.

#include "engine/core/properties/NiAlphaProperty.h"
#include "engine/core/properties/NiProperty.h"

class NiZBufferProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    static constexpr std::uint16_t ZBUFFERTEST_MASK = 0x0001;
    static constexpr std::uint16_t ZBUFFERWRITE_MASK = 0x0002;
    // Both switches on: 0x0001 | 0x0002.
    static constexpr std::uint16_t DEFAULT_FLAGS = 0x0003;
    // Older files have no test function; the default stays.
    static constexpr std::uint32_t TEST_FUNCTION_VERSION = 0x04010005;  // 4.1.0.5

    using TestFunction = NiAlphaProperty::TestFunction;

    std::uint32_t GetPropertyType() const override { return ZBUFFER; }

    bool GetZBufferTest() const { return GetBit(m_usFlags, ZBUFFERTEST_MASK); }
    // Touches bit 0 only; with flags 0x0003, switching the test off leaves 0x0002, so writes stay
    // on.
    void SetZBufferTest(bool bTest) { SetBit(m_usFlags, bTest, ZBUFFERTEST_MASK); }
    bool GetZBufferWrite() const { return GetBit(m_usFlags, ZBUFFERWRITE_MASK); }
    void SetZBufferWrite(bool bWrite) { SetBit(m_usFlags, bWrite, ZBUFFERWRITE_MASK); }
    // Returned as a raw number, so a value read from a file need not be a named TestFunction.
    std::uint32_t GetTestFunction() const { return m_eTest; }
    void SetTestFunction(std::uint32_t eTest) { m_eTest = eTest; NoteChange(); }
    std::uint16_t GetFlags() const { return m_usFlags; }
    // Stores bits beyond the two masks as well; EqualsObject ignores them, but they are cloned and
    // written.
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; NoteChange(); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiZBufferProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiZBufferProperty* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    // A NiAlphaProperty::TestFunction, stored as the file gives it.
    std::uint32_t m_eTest = NiAlphaProperty::TEST_LESSEQUAL;

    static NiZBufferProperty* ms_pkDefault;
};
