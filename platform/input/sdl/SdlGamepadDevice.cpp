/*
 * Polls one controller and turns changes in its controls into records. SetActionFormat chooses how
 * many positions of the action map are read and the range of the sticks, and Acquire sets the last
 * data of the positions to their rest values. Poll then compares fresh readings with that last
 * data and buffers what differs, for GetRecords to hand out. The calls that configure, acquire or
 * read the device check IsPresent, since the controller can go at any time; once it has, they
 * answer Unplugged for the rest of the device's life.
 */
#include "platform/input/sdl/SdlGamepadDevice.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// The upper 32 bits mark an id as a gamepad's; the lower 32 are left free for SDL's joystick
// instance id.
constexpr InputInstanceId kGamepadIdBase = InputInstanceId{3} << 32;

// What each position of the action map reads.
enum class Source { None, Axis, Pov, Button, Trigger };

struct ActionSource {
    Source m_eSource;
    int m_iControl;  // SDL_GameControllerAxis or SDL_GameControllerButton
};

// The index is the position in the action map and also the offset written into the records, so the
// order must not change. Positions 4 to 7 have no control behind them and give no records. The
// D-pad entry's control number is unused, since ReadControl asks for the four direction buttons
// itself.
constexpr std::array<ActionSource, kGamepadActionCount> kActionSources = {{
    {Source::Axis, SDL_CONTROLLER_AXIS_LEFTX},
    {Source::Axis, SDL_CONTROLLER_AXIS_LEFTY},
    {Source::Axis, SDL_CONTROLLER_AXIS_RIGHTX},
    {Source::Axis, SDL_CONTROLLER_AXIS_RIGHTY},
    {Source::None, 0},
    {Source::None, 0},
    {Source::None, 0},
    {Source::None, 0},
    {Source::Pov, 0},
    {Source::Button, SDL_CONTROLLER_BUTTON_Y},  // north
    {Source::Button, SDL_CONTROLLER_BUTTON_A},  // south
    {Source::Button, SDL_CONTROLLER_BUTTON_X},  // west
    {Source::Button, SDL_CONTROLLER_BUTTON_B},  // east
    {Source::Button, SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {Source::Button, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {Source::Button, SDL_CONTROLLER_BUTTON_START},
    {Source::Button, SDL_CONTROLLER_BUTTON_BACK},
    {Source::Trigger, SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {Source::Trigger, SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
    {Source::Button, SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {Source::Button, SDL_CONTROLLER_BUTTON_RIGHTSTICK},
}};

// Triggers read 0 to 32767; one pressed past half way reads as a held button.
constexpr std::int16_t kTriggerHalfTravel = 16384;

bool IsHeld(SDL_GameController* pkController, int iButton) {
    return SDL_GameControllerGetButton(pkController, static_cast<SDL_GameControllerButton>(iButton)) != 0;
}

std::int16_t AxisReading(SDL_GameController* pkController, int iAxis) {
    return SDL_GameControllerGetAxis(pkController, static_cast<SDL_GameControllerAxis>(iAxis));
}

// What the control behind one position of the action map reads now, in the records' terms.
std::int32_t ReadControl(SDL_GameController* pkController, const ActionSource& kSource, std::uint32_t uiDeadZone,
                         std::int32_t iAxisLow, std::int32_t iAxisHigh) {
    switch (kSource.m_eSource) {
        case Source::Axis:
            return SdlGamepadDevice::ScaleStick(AxisReading(pkController, kSource.m_iControl), uiDeadZone, iAxisLow,
                                                iAxisHigh);
        case Source::Pov:
            return SdlGamepadDevice::PovFromDpad(IsHeld(pkController, SDL_CONTROLLER_BUTTON_DPAD_UP),
                                                 IsHeld(pkController, SDL_CONTROLLER_BUTTON_DPAD_DOWN),
                                                 IsHeld(pkController, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
                                                 IsHeld(pkController, SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
        case Source::Button:
            return IsHeld(pkController, kSource.m_iControl) ? kRecordButtonDown : 0;
        // A trigger is an axis to SDL but a button in the records: 16383 reads as released, 16384
        // as down.
        case Source::Trigger:
            return AxisReading(pkController, kSource.m_iControl) >= kTriggerHalfTravel ? kRecordButtonDown : 0;
        case Source::None:
            break;
    }
    return 0;
}

}  // namespace

SdlGamepadDevice::SdlGamepadDevice(std::shared_ptr<SdlInputHub> spHub, SdlControllerHandle hController,
                                   InputDeviceInfo kInfo)
    : SdlInputDevice(std::move(spHub), std::move(kInfo)), m_hController(hController) {}

// By now the handle may be stale or none, if the controller was unplugged; the list ignores such a
// handle, so no check is needed.
SdlGamepadDevice::~SdlGamepadDevice() { SdlControllerList::Get().Close(m_hController); }

// The controls listed are the same for every controller and are not asked of SDL. Guide is among
// them although no position of the action map reads it.
InputDeviceInfo SdlGamepadDevice::Describe(std::int32_t iInstanceId, const std::string& kName) {
    InputDeviceInfo kInfo = InputDeviceInfo::Named(InputDeviceKind::Gamepad, InstanceIdOf(iInstanceId),
                                                   kName.empty() ? std::string("Game Controller") : kName);
    // Every controller SDL knows is presented in the one standard layout.
    for (const char* pcAxis : {"Left Stick X", "Left Stick Y", "Right Stick X", "Right Stick Y", "Left Trigger",
                               "Right Trigger"}) {
        kInfo.m_kControls.push_back({pcAxis, InputControlKind::Axis, 0});
    }
    for (const char* pcButton : {"North", "South", "West", "East", "Left Shoulder", "Right Shoulder", "Start", "Back",
                                 "Left Stick", "Right Stick", "Guide"}) {
        kInfo.m_kControls.push_back({pcButton, InputControlKind::Button, 0});
    }
    kInfo.m_kControls.push_back({"D-Pad", InputControlKind::Pov, 0});
    return kInfo;
}

// The cast to unsigned keeps a negative id from extending its sign into the upper half and
// destroying the mark. Joystick 5 becomes (3 << 32) + 5 = 12884901893.
InputInstanceId SdlGamepadDevice::InstanceIdOf(std::int32_t iJoystickInstanceId) {
    return kGamepadIdBase | static_cast<std::uint32_t>(iJoystickInstanceId);
}

// Undoes InstanceIdOf: the upper half must match the mark, then the lower half is the joystick id,
// so 12884901893 gives 5 again.
std::int32_t SdlGamepadDevice::JoystickInstanceOf(InputInstanceId uiInstanceId) {
    if ((uiInstanceId >> 32) != (kGamepadIdBase >> 32)) return -1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(uiInstanceId));
}

// Lookup has already closed the entry of an unplugged controller, so the Close that follows finds
// a stale handle and does nothing. Clearing the handle makes later calls answer false without
// asking the list.
bool SdlGamepadDevice::IsPresent() {
    if (m_hController.IsNone()) return false;
    if (SdlControllerList::Get().Lookup(m_hController) != nullptr) return true;
    SdlControllerList::Get().Close(m_hController);
    m_hController = {};
    return false;
}

// Refused while acquired, so the buffer is not resized between polls that fill it.
InputResult SdlGamepadDevice::SetBufferSize(std::uint32_t uiRecords) {
    if (!IsPresent()) return InputResult::Unplugged;
    if (Acquisition().IsAcquired() || uiRecords > kMaxRecordBufferSize) return InputResult::Failed;
    m_kBuffer.SetCapacity(uiRecords);
    return InputResult::Ok;
}

// Unlike the buffer size and the action format, this may change while the device is acquired. A
// stick held off centre can then give a record at the next poll without having moved, because its
// scaled value differs.
InputResult SdlGamepadDevice::SetDeadZone(std::uint32_t uiTenThousandths) {
    if (!IsPresent()) return InputResult::Unplugged;
    if (uiTenThousandths > kDeadZoneScale) return InputResult::Failed;
    m_uiDeadZone = uiTenThousandths;
    return InputResult::Ok;
}

// All checks come before the first assignment, so a refused format leaves the previous one whole.
// The number of actions is bounded by the arrays they are copied into, and an empty or reversed
// axis range is refused because ScaleStick clamps to it. The device must not be acquired, since
// the last data was worked out with the old range.
InputResult SdlGamepadDevice::SetActionFormat(const GamepadActionFormat& kFormat) {
    if (!IsPresent()) return InputResult::Unplugged;
    if (Acquisition().IsAcquired() || kFormat.m_kActions.size() > kGamepadActionCount ||
        kFormat.m_iAxisLow >= kFormat.m_iAxisHigh || kFormat.m_uiBufferSize > kMaxRecordBufferSize) {
        return InputResult::Failed;
    }
    m_uiActionCount = static_cast<std::uint32_t>(kFormat.m_kActions.size());
    for (std::uint32_t i = 0; i < m_uiActionCount; ++i) {
        m_auiApplicationValues[i] = kFormat.m_kActions[i].m_uiApplicationValue;
    }
    m_iAxisLow = kFormat.m_iAxisLow;
    m_iAxisHigh = kFormat.m_iAxisHigh;
    m_kBuffer.SetCapacity(kFormat.m_uiBufferSize);
    return InputResult::Ok;
}

InputResult SdlGamepadDevice::Acquire() {
    if (!IsPresent()) return InputResult::Unplugged;
    return SdlInputDevice::Acquire();
}

// Starting from rest rather than from the current readings means that a button already held when
// the device is acquired gives a record at the first poll, while controls at rest give none.
void SdlGamepadDevice::OnAcquired() {
    for (std::uint32_t i = 0; i < kGamepadActionCount; ++i) m_aiLastData[i] = RestData(i);
}

// Records not yet read are dropped, so they do not turn up in the next acquisition.
void SdlGamepadDevice::OnUnacquired() { m_kBuffer.Clear(); }

// Must agree with what ReadControl gives for an untouched control, or the first poll would report
// a change nobody made. A stick's rest depends on the range: in 0 to 255 the centre is 127.5,
// which rounds to 128.
std::int32_t SdlGamepadDevice::RestData(std::uint32_t uiPosition) const {
    switch (kActionSources[uiPosition].m_eSource) {
        case Source::Axis:
            return ScaleStick(0, m_uiDeadZone, m_iAxisLow, m_iAxisHigh);
        case Source::Pov:
            return kPovCentred;
        default:
            return 0;
    }
}

InputResult SdlGamepadDevice::Poll() {
    if (!IsPresent()) return InputResult::Unplugged;
    const InputResult eResult = Acquisition().CheckRead();
    if (eResult != InputResult::Ok) return eResult;
    // Takes in what the controller reported since the last call (also for virtual controllers).
    SDL_GameControllerUpdate();
    // The update above may have found the controller unplugged, so the pointer is fetched only
    // now. On null, IsPresent also drops the handle.
    SDL_GameController* pkController = SdlControllerList::Get().Lookup(m_hController);
    if (pkController == nullptr) return IsPresent() ? InputResult::Failed : InputResult::Unplugged;

    for (std::uint32_t i = 0; i < m_uiActionCount; ++i) {
        const ActionSource& kSource = kActionSources[i];
        if (kSource.m_eSource == Source::None) continue;
        const std::int32_t iData = ReadControl(pkController, kSource, m_uiDeadZone, m_iAxisLow, m_iAxisHigh);
        // Only changes are recorded: a button held over ten polls gives one record when it goes
        // down and one when it comes up.
        if (iData == m_aiLastData[i]) continue;
        m_aiLastData[i] = iData;
        if (m_kBuffer.GetCapacity() == 0) continue;
        InputRecord kRecord;
        kRecord.m_uiOffset = i;
        kRecord.m_iData = iData;
        // The number comes from the hub, which also numbers the mouse records, so records of
        // different devices can be put in order.
        kRecord.m_uiSequence = Hub().NextSequence();
        kRecord.m_uiApplicationValue = m_auiApplicationValues[i];
        m_kBuffer.Push(kRecord);
    }
    return InputResult::Ok;
}

// On a failure found here the count is set to 0, so a caller that loops over it reads no records.
// A device without a buffer answers Failed, not an empty success.
InputResult SdlGamepadDevice::GetRecords(InputRecord* pkRecords, std::uint32_t* puiCount) {
    if (puiCount == nullptr) return InputResult::Failed;
    InputResult eResult = IsPresent() ? Acquisition().CheckRead() : InputResult::Unplugged;
    if (eResult == InputResult::Ok && m_kBuffer.GetCapacity() == 0) eResult = InputResult::Failed;
    if (eResult != InputResult::Ok) {
        *puiCount = 0;
        return eResult;
    }
    return m_kBuffer.Take(pkRecords, puiCount);
}

// The part of the travel beyond the dead zone is stretched over the whole half range, so the value
// leaves the centre smoothly and still reaches the ends. With a dead zone of a fifth of the scale
// and a range of -100 to 100, a reading of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 and lands on 50; a
// reading of 0.2 or less stays at 0.
std::int32_t SdlGamepadDevice::ScaleStick(std::int16_t sRaw, std::uint32_t uiDeadZone, std::int32_t iLow,
                                          std::int32_t iHigh) {
    // -1 to 1, each half reaching its end.
    const double dReading = sRaw < 0 ? sRaw / 32768.0 : sRaw / 32767.0;
    const double dDeadZone = static_cast<double>(std::min(uiDeadZone, kDeadZoneScale)) / kDeadZoneScale;
    double dStretched = 0.0;
    const double dMagnitude = std::fabs(dReading);
    // A dead zone of the full scale would divide by zero below; with it the stick stays at the
    // centre.
    if (dMagnitude > dDeadZone && dDeadZone < 1.0) {
        dStretched = std::copysign((dMagnitude - dDeadZone) / (1.0 - dDeadZone), dReading);
    }
    // Worked out in double, because the sum or difference of two large 32-bit ends could overflow.
    const double dCentre = (static_cast<double>(iLow) + iHigh) / 2.0;
    const double dHalf = (static_cast<double>(iHigh) - iLow) / 2.0;
    const double dValue = std::clamp(std::round(dCentre + dStretched * dHalf), static_cast<double>(iLow),
                                     static_cast<double>(iHigh));
    return static_cast<std::int32_t>(dValue);
}

std::int32_t SdlGamepadDevice::PovFromDpad(bool bUp, bool bDown, bool bLeft, bool bRight) {
    // Opposite directions held together cancel.
    const int iX = (bRight ? 1 : 0) - (bLeft ? 1 : 0);
    const int iY = (bUp ? 1 : 0) - (bDown ? 1 : 0);
    // By (y + 1) * 3 + (x + 1): down-left, down, down-right, left, centre, right, up-left, up, up-right.
    constexpr std::array<std::int32_t, 9> kPov = {22500, 18000, 13500, 27000, kPovCentred, 9000, 31500, 0, 4500};
    // Both differences lie in -1 to 1, so the index stays in 0 to 8. Up and right give 2 * 3 + 2 =
    // 8, which is 4500; up with left and right together gives 7, plain up, which is 0.
    return kPov[static_cast<std::size_t>((iY + 1) * 3 + (iX + 1))];
}

}  // namespace platform
