#pragma once
// One device's part of an input (element "INPUTDEVICE"): buttons that must be down, buttons
// that must be up and an optional axis with its scale. Button and axis names are turned into
// codes through the input manager's key names while the file is read.

#include <cstdint>

#include "core/containers/BrList.h"
#include "core/documents/BrSerialisable.h"

class BrGamepad;
class BrKeyboardDevice;
class BrMouseDevice;

class BrInputCondition final : public BrSerialisable {
public:
    enum Device : std::uint32_t { Keyboard = 0, Mouse = 1, Gamepad = 2, NoDevice = 3 };

    // The device states one test reads: this update's, or the previous update's for the edges.
    struct Inputs {
        const BrKeyboardDevice* m_pkKeyboard = nullptr;
        const BrMouseDevice* m_pkMouse = nullptr;
        const BrGamepad* m_pkGamepad = nullptr;
        bool m_bPrevious = false;
    };

    // Mouse axis movement is divided by this; a smaller axis result than kMinimumAxis counts
    // as no movement.
    static constexpr float kMouseAxisDivisor = 25.0f;
    static constexpr float kMinimumAxis = 1.1920929e-7f;

    explicit BrInputCondition(std::uint32_t uiDevice = NoDevice);
    ~BrInputCondition() override;

    // "KEYBOARD", "MOUSE" or "GAMEPAD" in any letter case; NoDevice for anything else.
    static std::uint32_t DeviceOfType(const char* pcType);

    void DeclareSchema(BrSchemaNode& kSchema) override;

    // A met mouse or gamepad condition writes its value (scale times the axis, or scale times 0
    // without an axis); everything else leaves rfValue alone.
    bool IsMet(const Inputs& kInputs, float& rfValue) const;

    // What the sub-elements add; false when the memory for a code was not there.
    bool AddMustBeDown(std::int32_t iCode);
    bool AddMustBeUp(std::int32_t iCode);
    void SetAxis(std::int32_t iCode);
    void SetAxisScale(float fScale) { m_fAxisScale = fScale; }
    // For a button or axis that could not be read (its name is not in the key-name file): the
    // condition is then never met.
    void MarkNeverMet() { m_bNeverMet = true; }

    std::uint32_t GetDevice() const { return m_uiDevice; }
    const BrList<std::int32_t>& GetMustBeDown() const { return m_kMustBeDown; }
    const BrList<std::int32_t>& GetMustBeUp() const { return m_kMustBeUp; }
    std::int32_t GetAxisCode() const { return m_iAxisCode; }
    float GetAxisScale() const { return m_fAxisScale; }
    bool HasAxis() const { return m_bHasAxis != 0; }
    bool IsNeverMet() const { return m_bNeverMet; }

private:
    bool IsKeyboardMet(const Inputs& kInputs) const;
    bool IsMouseMet(const Inputs& kInputs, float& rfValue) const;
    bool IsGamepadMet(const Inputs& kInputs, float& rfValue) const;
    static bool AddCode(BrList<std::int32_t>& rkList, std::int32_t iCode);
    static void ClearCodes(BrList<std::int32_t>& rkList);

    static void ReadButton(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void ReadNoButton(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void ReadAxis(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);
    static void ReadAxisScale(BrSerialisable* pkObject, const char* pcName, BrVariant& kValue);

    std::uint32_t m_uiDevice;
    BrList<std::int32_t> m_kMustBeDown;
    BrList<std::int32_t> m_kMustBeUp;
    std::int32_t m_iAxisCode = 0;
    float m_fAxisScale = 1.0f;
    std::uint8_t m_bHasAxis = 0;
    bool m_bNeverMet = false;
};
