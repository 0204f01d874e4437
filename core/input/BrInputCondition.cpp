/*
 * Decides whether one device's buttons and optional axis are in the state an input asks for. While
 * a document is read, the attribute callbacks turn names into codes through g_pkInputManager, so
 * the key names have to be loaded before any condition is read. The codes go into two lists whose
 * entries the condition owns. IsMet then picks the test for the device, which checks the buttons
 * first and the axis after them, against either this update's state or the previous one's.
 */
#include "core/input/BrInputCondition.h"

#include <cmath>
#include <string>

#include "core/documents/BrSchemaNode.h"
#include "core/input/BrGamepad.h"
#include "core/input/BrInputDevices.h"
#include "core/input/BrInputManager.h"
#include "core/input/BrInputNames.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "core/values/BrVariant.h"
#include "platform/PlatformMessage.h"

namespace {

// The slot the button lists and their codes come from: the input manager's.
constexpr std::uint32_t kSlotCategory = 1;
constexpr std::uint32_t kSlotSub = 6;

// The axis numbers past the sticks that a gamepad condition reads from the triggers.
constexpr std::int32_t kAxisLeftTrigger = 4;
constexpr std::int32_t kAxisRightTrigger = 5;
constexpr std::int32_t kAxisTriggerDifference = 6;
// The gamepad's trigger numbers.
constexpr std::int32_t kLeftTrigger = 0;
constexpr std::int32_t kRightTrigger = 1;

// The codes are signed and come from a file, so both ends are checked before a caller casts one to
// unsigned.
bool IsMouseButton(std::int32_t iCode) {
    return iCode >= 0 && iCode < static_cast<std::int32_t>(BrMouseDevice::kButtonCount);
}

bool IsMouseAxis(std::int32_t iCode) {
    return iCode >= 0 && iCode < static_cast<std::int32_t>(BrMouseDevice::kAxisCount);
}

// A gamepad axis: the sticks' own numbers, then the two triggers and their difference.
float GamepadAxis(const BrGamepad& kPad, bool bPrevious, std::int32_t iAxis) {
    // Picks the update once, so that both triggers of a difference come from the same one.
    auto Trigger = [&kPad, bPrevious](std::int32_t iTrigger) {
        return bPrevious ? kPad.GetPreviousTrigger(iTrigger) : kPad.GetTrigger(iTrigger);
    };
    switch (iAxis) {
        case kAxisLeftTrigger:
            return Trigger(kLeftTrigger);
        case kAxisRightTrigger:
            return Trigger(kRightTrigger);
        case kAxisTriggerDifference:
            // Left 0.25 and right 0.75 give 0.5; two triggers pulled equally cancel to 0, which
            // the axis test takes for no movement.
            return Trigger(kRightTrigger) - Trigger(kLeftTrigger);
        default:
            return bPrevious ? kPad.GetPreviousAxis(iAxis) : kPad.GetAxis(iAxis);
    }
}

// Every must-be-down code reads down and no must-be-up code does.
template <class IsDown>
bool ButtonsMatch(const BrList<std::int32_t>& kMustBeDown, const BrList<std::int32_t>& kMustBeUp, IsDown&& isDown) {
    // Two empty lists match, so a condition with nothing but an axis goes straight on to its axis
    // test.
    for (auto* pkNode = kMustBeDown.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (!isDown(*pkNode->m_pkValue)) {
            return false;
        }
    }
    for (auto* pkNode = kMustBeUp.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (isDown(*pkNode->m_pkValue)) {
            return false;
        }
    }
    return true;
}

// The code of the key name the attribute holds; false, reported, for a name the key-name file
// lacks (a button or axis that does not exist must not stand in for button or axis 0).
bool CodeOfName(const BrVariant& kValue, const char* pcElement, const char* pcConsequence, std::int32_t& riCode) {
    br_input::Name acName;
    kValue.ToText(acName, br_input::kNameCapacity);
    // FindKeyCode is used because GetKeyCode answers 0 for an unknown name as well, and 0 is a
    // real mouse button and axis.
    if (g_pkInputManager != nullptr && g_pkInputManager->FindKeyCode(acName, &riCode)) {
        return true;
    }
    platform::DebugOutput(std::string("BrInputManager: ") + pcElement + " \"" + acName +
                          "\" names no key of the key-name file; " + pcConsequence + "\n");
    return false;
}

}  // namespace

// A device number above 3 is stored as NoDevice, so 7 becomes 3 and IsMet answers false for it.
BrInputCondition::BrInputCondition(std::uint32_t uiDevice)
    : m_uiDevice(uiDevice <= NoDevice ? uiDevice : NoDevice), m_kMustBeDown(kSlotCategory, kSlotSub), m_kMustBeUp(kSlotCategory, kSlotSub) {}

// The lists hold pointers to codes allocated one by one in AddCode, so the codes are freed here.
BrInputCondition::~BrInputCondition() {
    ClearCodes(m_kMustBeDown);
    ClearCodes(m_kMustBeUp);
}

std::uint32_t BrInputCondition::DeviceOfType(const char* pcType) {
    if (BrString::EqualsIgnoreCase(pcType, "KEYBOARD")) {
        return Keyboard;
    }
    if (BrString::EqualsIgnoreCase(pcType, "MOUSE")) {
        return Mouse;
    }
    if (BrString::EqualsIgnoreCase(pcType, "GAMEPAD")) {
        return Gamepad;
    }
    return NoDevice;
}

// Binds the callbacks only for sub-elements the schema knows. Each callback casts its object to
// BrInputCondition, so they may be bound only where that is the object being read.
void BrInputCondition::DeclareSchema(BrSchemaNode& kSchema) {
    if (BrSchemaNode* pkButton = kSchema.GetChildSchema("BUTTON")) {
        pkButton->BindCallback("id", &ReadButton);
    }
    if (BrSchemaNode* pkNoButton = kSchema.GetChildSchema("NOBUTTON")) {
        pkNoButton->BindCallback("id", &ReadNoButton);
    }
    if (BrSchemaNode* pkAxis = kSchema.GetChildSchema("AXIS")) {
        pkAxis->BindCallback("id", &ReadAxis);
        pkAxis->BindCallback("scale", &ReadAxisScale);
    }
}

void BrInputCondition::ReadButton(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    auto* pkCondition = static_cast<BrInputCondition*>(pkObject);
    std::int32_t iCode = 0;
    // A code is added only once its name was found. Both failures end in never met, because
    // dropping a required button would make the input easier to trigger.
    if (!CodeOfName(kValue, "BUTTON", "the input is never met", iCode) || !pkCondition->AddMustBeDown(iCode)) {
        pkCondition->MarkNeverMet();
    }
}

void BrInputCondition::ReadNoButton(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    std::int32_t iCode = 0;
    // A NOBUTTON that is lost only lifts a restriction, so unlike ReadButton this leaves the rest
    // of the condition working.
    if (CodeOfName(kValue, "NOBUTTON", "it is left out", iCode)) {
        static_cast<BrInputCondition*>(pkObject)->AddMustBeUp(iCode);
    }
}

// A second AXIS replaces the code of the first, but a never-met mark set by either one stays.
void BrInputCondition::ReadAxis(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    auto* pkCondition = static_cast<BrInputCondition*>(pkObject);
    std::int32_t iCode = 0;
    if (CodeOfName(kValue, "AXIS", "the input is never met", iCode)) {
        pkCondition->SetAxis(iCode);
    } else {
        pkCondition->MarkNeverMet();
    }
}

// The scale is stored apart from the axis code, so it does not matter which of the two attributes
// is read first.
void BrInputCondition::ReadAxisScale(BrSerialisable* pkObject, const char*, BrVariant& kValue) {
    float fScale = 1.0f;
    kValue.ToFloat(fScale);
    static_cast<BrInputCondition*>(pkObject)->SetAxisScale(fScale);
}

// Gives each code its own allocation, which belongs to the list once PushBack succeeds; otherwise
// it is freed here. Duplicates are kept and merely tested twice.
bool BrInputCondition::AddCode(BrList<std::int32_t>& rkList, std::int32_t iCode) {
    std::int32_t* piCode = BrNew<std::int32_t>(kSlotCategory, kSlotSub, iCode);
    if (piCode == nullptr) {
        return false;
    }
    if (rkList.PushBack(piCode) == nullptr) {
        BrFree(piCode, kSlotCategory, kSlotSub);
        return false;
    }
    return true;
}

// Frees the codes while the nodes are still there to step along, and only then clears the list,
// which leaves no freed pointers behind in it.
void BrInputCondition::ClearCodes(BrList<std::int32_t>& rkList) {
    for (auto* pkNode = rkList.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrFree(pkNode->m_pkValue, kSlotCategory, kSlotSub);
    }
    rkList.Clear();
}

bool BrInputCondition::AddMustBeDown(std::int32_t iCode) { return AddCode(m_kMustBeDown, iCode); }
bool BrInputCondition::AddMustBeUp(std::int32_t iCode) { return AddCode(m_kMustBeUp, iCode); }

void BrInputCondition::SetAxis(std::int32_t iCode) {
    m_iAxisCode = iCode;
    // The flag is separate because code 0 is a valid axis and cannot stand for "no axis".
    m_bHasAxis = 1;
}

bool BrInputCondition::IsMet(const Inputs& kInputs, float& rfValue) const {
    // Comes before the device is looked at, so one unreadable name rules the condition out
    // whatever is pressed.
    if (m_bNeverMet) {
        return false;
    }
    switch (m_uiDevice) {
        case Keyboard:
            return IsKeyboardMet(kInputs);
        case Mouse:
            return IsMouseMet(kInputs, rfValue);
        case Gamepad:
            return IsGamepadMet(kInputs, rfValue);
        default:
            return false;
    }
}

// Tests buttons only: an axis given to a keyboard condition has no effect, and no value is
// written.
bool BrInputCondition::IsKeyboardMet(const Inputs& kInputs) const {
    if (kInputs.m_pkKeyboard == nullptr) {
        return false;
    }
    const std::uint8_t* pucKeys =
        kInputs.m_bPrevious ? kInputs.m_pkKeyboard->GetPreviousKeys() : kInputs.m_pkKeyboard->GetKeys();
    // Code 0 is never down: a must-be-down 0 fails, a must-be-up 0 never stands in the way.
    return ButtonsMatch(m_kMustBeDown, m_kMustBeUp,
                        [pucKeys](std::int32_t iCode) { return BrKeyboardDevice::IsKeyDown(pucKeys, iCode); });
}

bool BrInputCondition::IsMouseMet(const Inputs& kInputs, float& rfValue) const {
    const BrMouseDevice* pkMouse = kInputs.m_pkMouse;
    if (pkMouse == nullptr) {
        return false;
    }
    const bool bPrevious = kInputs.m_bPrevious;
    // A code past the mouse's buttons is never down.
    auto IsDown = [pkMouse, bPrevious](std::int32_t iButton) {
        // Checked before the cast, which would turn -1 into a huge unsigned number.
        if (!IsMouseButton(iButton)) {
            return false;
        }
        const auto uiButton = static_cast<std::uint32_t>(iButton);
        return bPrevious ? pkMouse->WasButtonDown(uiButton) : pkMouse->IsButtonDown(uiButton);
    };
    if (!ButtonsMatch(m_kMustBeDown, m_kMustBeUp, IsDown)) {
        return false;
    }
    float fAxis = 0.0f;
    if (m_bHasAxis) {
        std::int32_t iMovement = 0;
        // An axis code outside 0-2 leaves the movement at 0, so the condition fails the test
        // below.
        if (IsMouseAxis(m_iAxisCode)) {
            const auto uiAxis = static_cast<std::uint32_t>(m_iAxisCode);
            iMovement = bPrevious ? pkMouse->GetPreviousAxis(uiAxis) : pkMouse->GetAxis(uiAxis);
        }
        // A movement of 50 gives 2.0, and a scale of 0.5 then makes the value 1.0. A single unit
        // already gives 0.04, far above kMinimumAxis, so only a movement of 0 fails.
        fAxis = static_cast<float>(iMovement) / kMouseAxisDivisor;
        if (std::fabs(fAxis) < kMinimumAxis) {
            return false;
        }
    }
    // Without an axis this still writes, replacing what an earlier condition of the same input
    // left in rfValue.
    rfValue = m_fAxisScale * fAxis;
    return true;
}

bool BrInputCondition::IsGamepadMet(const Inputs& kInputs, float& rfValue) const {
    const BrGamepad* pkPad = kInputs.m_pkGamepad;
    if (pkPad == nullptr) {
        return false;
    }
    const bool bPrevious = kInputs.m_bPrevious;
    // Button codes go to the pad as they are; there is no range check here as there is for the
    // mouse.
    auto IsDown = [pkPad, bPrevious](std::int32_t iButton) {
        return bPrevious ? pkPad->WasButtonDown(iButton) : pkPad->IsButtonDown(iButton);
    };
    if (!ButtonsMatch(m_kMustBeDown, m_kMustBeUp, IsDown)) {
        return false;
    }
    float fAxis = 0.0f;
    if (m_bHasAxis) {
        fAxis = GamepadAxis(*pkPad, bPrevious, m_iAxisCode);
        // Tests the axis before scaling, so a scale of 0 does not stop the condition from being
        // met; its value is then 0.
        if (std::fabs(fAxis) < kMinimumAxis) {
            return false;
        }
    }
    rfValue = m_fAxisScale * fAxis;
    return true;
}
