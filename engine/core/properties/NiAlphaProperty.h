/*
 * Packs the blend switch, two blend factors, the test switch, the test function and a sorter hint
 * into one 16-bit word, with the test reference value in a byte of its own. The accessors go
 * through the bit and field helpers of NiProperty, whose setters also move the change stamp that
 * tells the renderer its earlier work may be stale. The whole word is what files store, so masks,
 * shifts and enum values are part of the file format.
 */
#pragma once
// Blending and alpha testing.

#include "engine/core/properties/NiProperty.h"

class NiAlphaProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The values are stored in four-bit fields of the flags word and written to files, so
    // reordering them would change what saved objects mean.
    enum AlphaFunction : std::uint16_t {
        ALPHA_ONE,
        ALPHA_ZERO,
        ALPHA_SRCCOLOR,
        ALPHA_INVSRCCOLOR,
        ALPHA_DESTCOLOR,
        ALPHA_INVDESTCOLOR,
        ALPHA_SRCALPHA,
        ALPHA_INVSRCALPHA,
        ALPHA_DESTALPHA,
        ALPHA_INVDESTALPHA,
        ALPHA_SRCALPHASAT,
        ALPHA_MAX_MODES
    };
    // Also the depth test functions of NiZBufferProperty.
    enum TestFunction : std::uint16_t {
        TEST_ALWAYS,
        TEST_LESS,
        TEST_EQUAL,
        TEST_LESSEQUAL,
        TEST_GREATER,
        TEST_NOTEQUAL,
        TEST_GREATEREQUAL,
        // The value 7 is the largest that the three-bit test field can hold.
        TEST_NEVER,
        TEST_MAX_MODES
    };

    static constexpr std::uint16_t ALPHA_BLEND_MASK = 0x0001;
    // Bits 1 to 4. In the default 0x00EC they give 0x000C, shifted down by 1 to 6, ALPHA_SRCALPHA.
    static constexpr std::uint16_t SRC_BLEND_MASK = 0x001E;
    static constexpr unsigned int SRC_BLEND_POS = 1;
    // Bits 5 to 8. In the default 0x00EC they give 0x00E0, shifted down by 5 to 7,
    // ALPHA_INVSRCALPHA.
    static constexpr std::uint16_t DEST_BLEND_MASK = 0x01E0;
    static constexpr unsigned int DEST_BLEND_POS = 5;
    static constexpr std::uint16_t TEST_ENABLE_MASK = 0x0200;
    static constexpr std::uint16_t TEST_FUNC_MASK = 0x1C00;
    static constexpr unsigned int TEST_FUNC_POS = 10;
    static constexpr std::uint16_t ALPHA_NOSORTER_MASK = 0x2000;
    // Blending off from source alpha to inverse source alpha, testing off with TEST_ALWAYS.
    static constexpr std::uint16_t DEFAULT_FLAGS = 0x00EC;

    std::uint32_t GetPropertyType() const override { return ALPHA; }

    bool GetAlphaBlending() const { return GetBit(m_usFlags, ALPHA_BLEND_MASK); }
    void SetAlphaBlending(bool bBlend) { SetBit(m_usFlags, bBlend, ALPHA_BLEND_MASK); }
    AlphaFunction GetSrcBlendMode() const {
        return static_cast<AlphaFunction>(GetField(m_usFlags, SRC_BLEND_MASK, SRC_BLEND_POS));
    }
    // The mode must fit in four bits, because SetField does not mask it: 16 shifted by 1 would
    // land in bit 5, the lowest bit of the destination factor.
    void SetSrcBlendMode(AlphaFunction eMode) { SetField(m_usFlags, eMode, SRC_BLEND_MASK, SRC_BLEND_POS); }
    AlphaFunction GetDestBlendMode() const {
        return static_cast<AlphaFunction>(GetField(m_usFlags, DEST_BLEND_MASK, DEST_BLEND_POS));
    }
    void SetDestBlendMode(AlphaFunction eMode) { SetField(m_usFlags, eMode, DEST_BLEND_MASK, DEST_BLEND_POS); }
    bool GetAlphaTesting() const { return GetBit(m_usFlags, TEST_ENABLE_MASK); }
    void SetAlphaTesting(bool bTest) { SetBit(m_usFlags, bTest, TEST_ENABLE_MASK); }
    TestFunction GetTestMode() const {
        return static_cast<TestFunction>(GetField(m_usFlags, TEST_FUNC_MASK, TEST_FUNC_POS));
    }
    void SetTestMode(TestFunction eMode) { SetField(m_usFlags, eMode, TEST_FUNC_MASK, TEST_FUNC_POS); }
    // An accumulator that observes the hint draws a blended object with it at once.
    bool GetNoSorter() const { return GetBit(m_usFlags, ALPHA_NOSORTER_MASK); }
    // EqualsObject leaves this bit out, so two properties that differ just here still compare
    // equal.
    void SetNoSorter(bool bNoSorter) { SetBit(m_usFlags, bNoSorter, ALPHA_NOSORTER_MASK); }
    std::uint8_t GetTestRef() const { return m_ucTestRef; }
    // Stores directly instead of through SetBit or SetField, so it has to note the change itself.
    void SetTestRef(std::uint8_t ucRef) { m_ucTestRef = ucRef; NoteChange(); }
    std::uint16_t GetFlags() const { return m_usFlags; }
    void SetFlags(std::uint16_t usFlags) { m_usFlags = usFlags; NoteChange(); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiAlphaProperty* GetDefault() { return ms_pkDefault; }

    // The names viewers show for the test functions, by value.
    static const char* const ms_apcTestFunctionNames[TEST_MAX_MODES];

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    // Not virtual: it takes the concrete class, calls the base version and then copies the fields
    // added here.
    void FillClone(NiAlphaProperty* pkClone, NiCloneContext& kContext);

private:
    std::uint16_t m_usFlags = DEFAULT_FLAGS;
    std::uint8_t m_ucTestRef = 0;

    static NiAlphaProperty* ms_pkDefault;
};
