/*
 * Holds the settings of a stencil test as plain values for a renderer to read. Each setter stores
 * its value and then calls NoteChange, so code that changes a setting should go through the
 * setter. Values are stored as given, with no range check. The enumerations have a fixed 32-bit
 * type because they are streamed as raw values, and their numbers are therefore part of the file
 * format.
 */
#pragma once
// The stencil test: its function, reference and mask, what each outcome does to the
// stencil buffer, and which faces are drawn.

#include "engine/core/properties/NiProperty.h"

class NiStencilProperty : public NiProperty {
public:
    NI_DECLARE_TYPE
    static NiObject* CreateObject();

    // The reverse order of the alpha test's functions.
    enum TestFunction : std::uint32_t {
        TEST_NEVER,
        TEST_LESS,
        TEST_EQUAL,
        TEST_LESSEQUAL,
        TEST_GREATER,
        TEST_NOTEQUAL,
        TEST_GREATEREQUAL,
        TEST_ALWAYS,
        // One past the last function, so it serves as a count and is not a test itself.
        TEST_MAX
    };
    // What happens to the stored stencil value; the same choices apply to each of the three
    // outcomes of the test.
    enum Action : std::uint32_t {
        ACTION_KEEP,
        ACTION_ZERO,
        ACTION_REPLACE,
        ACTION_INCREMENT,
        ACTION_DECREMENT,
        ACTION_INVERT,
        ACTION_MAX
    };
    enum DrawMode : std::uint32_t { DRAW_CCW_OR_BOTH, DRAW_CCW, DRAW_CW, DRAW_BOTH, DRAW_MAX };

    std::uint32_t GetPropertyType() const override { return STENCIL; }

    bool GetStencilOn() const { return m_bEnable; }
    void SetStencilOn(bool bOn) { m_bEnable = bOn; NoteChange(); }
    TestFunction GetStencilFunction() const { return m_eTest; }
    void SetStencilFunction(TestFunction eTest) { m_eTest = eTest; NoteChange(); }
    std::uint32_t GetStencilReference() const { return m_uiRef; }
    void SetStencilReference(std::uint32_t uiRef) { m_uiRef = uiRef; NoteChange(); }
    std::uint32_t GetStencilMask() const { return m_uiMask; }
    void SetStencilMask(std::uint32_t uiMask) { m_uiMask = uiMask; NoteChange(); }
    Action GetStencilFailAction() const { return m_eFailAct; }
    void SetStencilFailAction(Action eAction) { m_eFailAct = eAction; NoteChange(); }
    // Applies when the stencil test passes but the depth test then fails.
    Action GetStencilPassZFailAction() const { return m_eZFailAct; }
    void SetStencilPassZFailAction(Action eAction) { m_eZFailAct = eAction; NoteChange(); }
    Action GetStencilPassAction() const { return m_ePassAct; }
    void SetStencilPassAction(Action eAction) { m_ePassAct = eAction; NoteChange(); }
    DrawMode GetDrawMode() const { return m_eDrawMode; }
    void SetDrawMode(DrawMode eMode) { m_eDrawMode = eMode; NoteChange(); }

    static void CreateDefault();
    static void ReleaseDefault();
    // Null until CreateDefault has run.
    static NiStencilProperty* GetDefault() { return ms_pkDefault; }

    NiObject* MakeClone(NiCloneContext& kContext) override;
    void ReadFromStream(NiObjectStream& kStream) override;
    void WriteToStream(NiObjectStream& kStream) override;
    bool EqualsObject(const NiObject* pkOther) const override;
    void DescribeFields(NiDescription& kLines) const override;

protected:
    void FillClone(NiStencilProperty* pkClone, NiCloneContext& kContext);

private:
    // Off by default, so the other defaults matter only once the test is switched on.
    bool m_bEnable = false;
    TestFunction m_eTest = TEST_GREATER;
    std::uint32_t m_uiRef = 0;
    // All 32 bits set, so the default mask hides no bit.
    std::uint32_t m_uiMask = 0xFFFFFFFF;
    Action m_eFailAct = ACTION_KEEP;
    Action m_eZFailAct = ACTION_KEEP;
    Action m_ePassAct = ACTION_INCREMENT;
    DrawMode m_eDrawMode = DRAW_CCW_OR_BOTH;

    static NiStencilProperty* ms_pkDefault;
};
