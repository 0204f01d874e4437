/*
 * Drives the gamepad ports with virtual SDL controllers and checks the state each slot reports. A
 * test plugs in a pad, sets its buttons and axes, calls Update on the ports and then reads a slot;
 * without that update the ports still show the earlier state. The ports belong to the fixture and
 * the pads to the test bodies, so pads are detached before the ports are destroyed.
 */
#include "platform/input/PlatformGamepads.h"

#include "tests/support/HeadlessDisplay.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using platform::GamepadPorts;
using platform::GamepadState;

// A controller plugged in through the system's virtual joysticks: buttons and axes in the
// system's standard controller order.
class VirtualPad {
public:
    VirtualPad() {
        // Attaching returns a device index, or a negative number on failure, in which case the
        // joystick stays null and IsPlugged answers false.
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                     SDL_CONTROLLER_BUTTON_MAX, 0);
        if (device >= 0) {
            // Device indexes shift as joysticks come and go, so the instance id is kept to find
            // this pad again later.
            m_iInstance = SDL_JoystickGetDeviceInstanceID(device);
            m_pkJoystick = SDL_JoystickOpen(device);
        }
    }
    ~VirtualPad() { Unplug(); }

    bool IsPlugged() const { return m_pkJoystick != nullptr; }
    void Press(SDL_GameControllerButton eButton, bool bDown = true) {
        // SDL holds a virtual value back until its next joystick update, so a press or move shows
        // only after the ports are updated.
        SDL_JoystickSetVirtualButton(m_pkJoystick, eButton, bDown ? 1 : 0);
    }
    void Move(SDL_GameControllerAxis eAxis, Sint16 sValue) { SDL_JoystickSetVirtualAxis(m_pkJoystick, eAxis, sValue); }
    void Unplug() {
        // The null check makes a second call do nothing, which matters because the destructor
        // calls this too.
        if (!m_pkJoystick) return;
        SDL_JoystickClose(m_pkJoystick);
        m_pkJoystick = nullptr;
        // Detaching needs the current device index, so the list is searched for the instance id
        // kept at attach time.
        for (int device = 0; device < SDL_NumJoysticks(); ++device) {
            if (SDL_JoystickGetDeviceInstanceID(device) == m_iInstance) SDL_JoystickDetachVirtual(device);
        }
    }

private:
    SDL_Joystick* m_pkJoystick = nullptr;
    SDL_JoystickID m_iInstance = -1;
};

class GamepadPortsTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::HideDesktopDisplays();
        ASSERT_TRUE(m_kPorts.IsAvailable());
    }

    GamepadPorts m_kPorts;
};

TEST_F(GamepadPortsTest, ReadsButtonsTriggersAndSticksInTheGamesLayout) {
    VirtualPad kPad;
    ASSERT_TRUE(kPad.IsPlugged());
    m_kPorts.Update();
    kPad.Press(SDL_CONTROLLER_BUTTON_A);
    kPad.Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
    kPad.Press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    kPad.Move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    kPad.Move(SDL_CONTROLLER_AXIS_LEFTX, 1000);
    kPad.Move(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed fully up
    kPad.Move(SDL_CONTROLLER_AXIS_RIGHTY, 200);
    m_kPorts.Update();

    GamepadState kState;
    ASSERT_TRUE(m_kPorts.Read(0, &kState));
    // One bit for each of the three held buttons, 0x1201 together.
    EXPECT_EQ(kState.buttons, 0x1000 | 0x0001 | 0x0200);
    EXPECT_EQ(kState.leftTrigger, 255);
    EXPECT_EQ(kState.rightTrigger, 0);
    EXPECT_EQ(kState.leftStickX, 1000);
    // SDL counts downwards as positive and the ports count upwards, so the sign is turned: 200
    // becomes -200, while -32768 would become 32768, which does not fit 16 bits, and is held at
    // 32767.
    EXPECT_EQ(kState.leftStickY, 32767);
    EXPECT_EQ(kState.rightStickY, -200);
    EXPECT_FALSE(m_kPorts.IsConnected(1));
}

TEST_F(GamepadPortsTest, PacketNumberMovesOnlyWhenTheStateChanges) {
    VirtualPad kPad;
    m_kPorts.Update();
    GamepadState kFirst;
    ASSERT_TRUE(m_kPorts.Read(0, &kFirst));

    m_kPorts.Update();
    GamepadState kSame;
    m_kPorts.Read(0, &kSame);
    EXPECT_EQ(kSame.packetNumber, kFirst.packetNumber);

    kPad.Press(SDL_CONTROLLER_BUTTON_B);
    m_kPorts.Update();
    GamepadState kChanged;
    m_kPorts.Read(0, &kChanged);
    EXPECT_NE(kChanged.packetNumber, kFirst.packetNumber);
    EXPECT_EQ(kChanged.buttons, 0x2000);
}

TEST_F(GamepadPortsTest, PadsKeepTheirSlotsAndAReturningPadTakesTheFirstFreeOne) {
    // Held by pointer so that this pad can be unplugged in the middle of the test while the second
    // stays.
    auto pkFirst = std::make_unique<VirtualPad>();
    VirtualPad kSecond;
    m_kPorts.Update();
    ASSERT_TRUE(m_kPorts.IsConnected(0));
    ASSERT_TRUE(m_kPorts.IsConnected(1));

    pkFirst.reset();
    m_kPorts.Update();
    EXPECT_FALSE(m_kPorts.IsConnected(0));
    GamepadState kState;
    EXPECT_FALSE(m_kPorts.Read(0, &kState));
    EXPECT_EQ(kState, GamepadState{});
    EXPECT_TRUE(m_kPorts.IsConnected(1));

    // Slot 0 is free and slot 1 is taken, so the new pad must appear in slot 0.
    VirtualPad kReturning;
    kReturning.Press(SDL_CONTROLLER_BUTTON_Y);
    m_kPorts.Update();
    ASSERT_TRUE(m_kPorts.Read(0, &kState));
    EXPECT_EQ(kState.buttons, 0x8000);
}

TEST_F(GamepadPortsTest, SlotsOutsideTheFourAreNeverConnected) {
    VirtualPad kPad;
    m_kPorts.Update();
    GamepadState kState;
    // A value left in the state beforehand shows that a refused read clears it and does not merely
    // leave it alone.
    kState.buttons = 7;
    EXPECT_FALSE(m_kPorts.Read(GamepadPorts::kSlotCount, &kState));
    EXPECT_EQ(kState, GamepadState{});
}

}  // namespace
