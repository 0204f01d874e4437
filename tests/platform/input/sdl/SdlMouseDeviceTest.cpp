/*
 * Checks the SDL mouse device in buffered mode, where movement, wheel turns and button changes are
 * read back as records of an offset and a value. A test opens the device through OpenBuffered,
 * pushes SDL events and drains the records with ReadRecords, then compares them with an expected
 * list of pairs. The buffer size has to be set before the device is acquired, and records survive
 * neither a read nor an unacquire. Further tests cover overflow, wheel scaling and the loss of the
 * window's focus.
 */
#include "tests/platform/input/sdl/InputFixture.h"

#include <cmath>
#include <limits>

namespace {

using input_test::InputFixture;
using input_test::ReadRecords;
using platform::InputResult;

constexpr std::uint32_t kForegroundShared = platform::kInputForeground | platform::kInputNonExclusive;
// A background device goes on collecting after the focus is lost, which the focus test uses as its
// contrast.
constexpr std::uint32_t kBackgroundShared = platform::kInputBackground | platform::kInputNonExclusive;

using input_test::OffsetsAndData;
using OffsetAndData = input_test::RecordPair;

class SdlMouse : public InputFixture {
protected:
    // The buffer size is set before Acquire because an acquired device refuses the change. Failed
    // steps are only recorded, and a device that did not open comes back as null, so callers must
    // check the pointer before using it.
    std::unique_ptr<platform::InputDevice> OpenBuffered(std::uint32_t uiFlags, std::uint32_t uiBuffer = 64) {
        auto spMouse = Open(platform::kSystemMouseId);
        if (spMouse == nullptr) return spMouse;
        EXPECT_EQ(spMouse->SetCooperativeLevel(m_hWindow, uiFlags), InputResult::Ok);
        EXPECT_EQ(spMouse->SetBufferSize(uiBuffer), InputResult::Ok);
        EXPECT_EQ(spMouse->Acquire(), InputResult::Ok);
        return spMouse;
    }
};

TEST_F(SdlMouse, MovementWheelAndButtonsArriveAsRecordsInEventOrder) {
    GiveFocus();
    auto spMouse = OpenBuffered(kForegroundShared);
    ASSERT_NE(spMouse, nullptr);
    // One event that moves both axes becomes two records, x at offset 0 and then y at offset 4.
    PushMouseMove(5, -3);
    PushMouseButton(SDL_BUTTON_LEFT, true);
    PushWheel(1);
    PushMouseButton(SDL_BUTTON_RIGHT, true);
    PushMouseButton(SDL_BUTTON_MIDDLE, true);
    PushMouseButton(SDL_BUTTON_X1, true);
    PushMouseButton(SDL_BUTTON_X2, true);
    PushWheel(-2);
    // An axis that did not move gives no record, so this adds only {4, 7}.
    PushMouseMove(0, 7);
    PushMouseButton(SDL_BUTTON_LEFT, false);

    const input_test::RecordRead kRead = ReadRecords(*spMouse);
    EXPECT_EQ(kRead.m_eResult, InputResult::Ok);
    // Buttons left, right, middle, X1 and X2 use offsets 12 to 16, with 0x80 for down and 0 for
    // up. The wheel is at offset 8 with 120 per notch, so a turn of -2 gives -240.
    const std::vector<OffsetAndData> kExpected = {
        {0, 5}, {4, -3}, {12, 0x80}, {8, 120}, {13, 0x80}, {14, 0x80}, {15, 0x80}, {16, 0x80}, {8, -240}, {4, 7}, {12, 0},
    };
    EXPECT_EQ(OffsetsAndData(kRead.m_kRecords), kExpected);
    // Sequence numbers must rise strictly, even between the two records that came from a single
    // movement event.
    for (std::size_t i = 1; i < kRead.m_kRecords.size(); ++i) {
        EXPECT_GT(kRead.m_kRecords[i].m_uiSequence, kRead.m_kRecords[i - 1].m_uiSequence);
    }
    // The first read took the records out, so a second one finds nothing.
    EXPECT_TRUE(ReadRecords(*spMouse).m_kRecords.empty());
}

TEST_F(SdlMouse, WheelFractionsAndFlippedWheelsScaleToTheirDataAndHugeTurnsKeepTheirSign) {
    GiveFocus();
    auto spMouse = OpenBuffered(kForegroundShared);
    ASSERT_NE(spMouse, nullptr);
    // The precise value counts when it is not zero, as in 0 notches with 0.5 giving 60. With a
    // precise value of 0 the whole notches count, so -3 gives -360.
    struct WheelCase {
        std::int32_t m_iNotches;
        float m_fPrecise;
        bool m_bFlipped;
        std::int32_t m_iData;  // 0: no record
    };
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Results that do not fit 32 bits stop at the limit on their own side: 1e8 * 120 is 1.2e10 and
    // becomes kMax. Flipping kMin must give kMax, as its negation has no 32-bit value. NaN gives
    // no record, while infinity is treated as a huge turn.
    const WheelCase kCases[] = {
        {1, 1.0f, false, 120},        {0, 0.5f, false, 60},          {0, -0.25f, false, -30},
        {1, 1.0f, true, -120},        {-3, 0.0f, false, -360},       {0, 0.0f, false, 0},
        {0, 1e8f, false, kMax},       {0, -1e8f, false, kMin},       {0, 1e8f, true, kMin},
        {kMax, 0.0f, false, kMax},    {kMin, 0.0f, true, kMax},      {0, std::nanf(""), false, 0},
        {0, std::numeric_limits<float>::infinity(), false, kMax},
    };
    for (const WheelCase& kCase : kCases) {
        SDL_Event kEvent{};
        kEvent.type = SDL_MOUSEWHEEL;
        kEvent.wheel.windowID = SdlId(m_hWindow);
        kEvent.wheel.y = kCase.m_iNotches;
        kEvent.wheel.preciseY = kCase.m_fPrecise;
        kEvent.wheel.direction = kCase.m_bFlipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        ASSERT_EQ(SDL_PushEvent(&kEvent), 1);
        const std::vector<OffsetAndData> kExpected =
            kCase.m_iData == 0 ? std::vector<OffsetAndData>{} : std::vector<OffsetAndData>{{8, kCase.m_iData}};
        EXPECT_EQ(OffsetsAndData(ReadRecords(*spMouse).m_kRecords), kExpected)
            << kCase.m_iNotches << " notches, " << kCase.m_fPrecise << " precise, flipped " << kCase.m_bFlipped;
    }
}

TEST_F(SdlMouse, TheSixtyFifthRecordOverflowsAndIsDroppedWithTheNewerOnes) {
    GiveFocus();
    auto spMouse = OpenBuffered(kForegroundShared, 64);
    ASSERT_NE(spMouse, nullptr);
    // Moving only along x makes one record per event, and the value doubles as its number. Records
    // 1 to 64 fill the buffer; 65 and 66 find no room.
    for (std::int32_t i = 1; i <= 66; ++i) PushMouseMove(i, 0);

    // The overflow is reported together with the oldest records, not in place of them, and a read
    // of ten leaves the others in the buffer.
    const input_test::RecordRead kFirst = ReadRecords(*spMouse, 10);
    EXPECT_EQ(kFirst.m_eResult, InputResult::BufferOverflow);
    ASSERT_EQ(kFirst.m_kRecords.size(), 10u);
    EXPECT_EQ(kFirst.m_kRecords.front().m_iData, 1);

    // The overflow is reported once only. The remaining 64 - 10 = 54 records run from 11 to 64,
    // which shows that the newest were dropped and not the oldest.
    const input_test::RecordRead kRest = ReadRecords(*spMouse);
    EXPECT_EQ(kRest.m_eResult, InputResult::Ok);
    ASSERT_EQ(kRest.m_kRecords.size(), 54u);
    EXPECT_EQ(kRest.m_kRecords.front().m_iData, 11);
    EXPECT_EQ(kRest.m_kRecords.back().m_iData, 64);
}

TEST_F(SdlMouse, SixtyFourRecordsFitWithoutOverflow) {
    GiveFocus();
    auto spMouse = OpenBuffered(kForegroundShared, 64);
    ASSERT_NE(spMouse, nullptr);
    // Exactly full is not an overflow; this is the other side of the limit tested above.
    for (std::int32_t i = 1; i <= 64; ++i) PushMouseMove(i, 0);
    const input_test::RecordRead kRead = ReadRecords(*spMouse);
    EXPECT_EQ(kRead.m_eResult, InputResult::Ok);
    EXPECT_EQ(kRead.m_kRecords.size(), 64u);
}

TEST_F(SdlMouse, AReadWithoutRecordsEmptiesTheBuffer) {
    GiveFocus();
    auto spMouse = OpenBuffered(kForegroundShared);
    ASSERT_NE(spMouse, nullptr);
    PushMouseMove(1, 1);
    PushWheel(1);
    // The count goes in as the most to take and comes back as the number removed: x, y and the
    // wheel make 3. A null array discards the records.
    std::uint32_t uiCount = platform::kAllRecords;
    EXPECT_EQ(spMouse->GetRecords(nullptr, &uiCount), InputResult::Ok);
    EXPECT_EQ(uiCount, 3u);
    EXPECT_TRUE(ReadRecords(*spMouse).m_kRecords.empty());
}

TEST_F(SdlMouse, RecordsAreOnlyCollectedWhileAcquiredAndWithABuffer) {
    GiveFocus();
    auto spMouse = Open(platform::kSystemMouseId);
    ASSERT_NE(spMouse, nullptr);
    ASSERT_EQ(spMouse->SetCooperativeLevel(m_hWindow, kForegroundShared), InputResult::Ok);
    ASSERT_EQ(spMouse->Acquire(), InputResult::Ok);
    PushMouseMove(1, 0);
    EXPECT_EQ(ReadRecords(*spMouse).m_eResult, InputResult::Failed);  // no buffer
    EXPECT_EQ(spMouse->SetBufferSize(8), InputResult::Failed);          // acquired

    ASSERT_EQ(spMouse->Unacquire(), InputResult::Ok);
    EXPECT_EQ(spMouse->SetBufferSize(platform::kMaxRecordBufferSize + 1), InputResult::Failed);
    ASSERT_EQ(spMouse->SetBufferSize(8), InputResult::Ok);
    // This movement comes while the device is not acquired, so its value 2 must not appear in the
    // last read either.
    PushMouseMove(2, 0);
    EXPECT_EQ(ReadRecords(*spMouse).m_eResult, InputResult::NotAcquired);

    ASSERT_EQ(spMouse->Acquire(), InputResult::Ok);
    // Value 3 is pushed while acquired but never read. Unacquiring and acquiring again must
    // discard it, leaving only value 4.
    PushMouseMove(3, 0);
    ASSERT_EQ(spMouse->Unacquire(), InputResult::Ok);
    ASSERT_EQ(spMouse->Acquire(), InputResult::Ok);
    PushMouseMove(4, 0);
    EXPECT_EQ(OffsetsAndData(ReadRecords(*spMouse).m_kRecords), (std::vector<OffsetAndData>{{0, 4}}));
}

TEST_F(SdlMouse, LosingTheFocusGivesInputLostToForegroundDevicesOnly) {
    GiveFocus();
    auto spForeground = OpenBuffered(kForegroundShared);
    auto spBackground = OpenBuffered(kBackgroundShared);
    auto spKeyboard = OpenAcquired(platform::kSystemKeyboardId, kForegroundShared | platform::kInputNoWindowsKey);
    ASSERT_NE(spForeground, nullptr);
    ASSERT_NE(spBackground, nullptr);
    ASSERT_NE(spKeyboard, nullptr);

    // All three devices are acquired before the focus goes, so each one meets the loss while in
    // use.
    TakeFocus();
    // Pushed after the focus has gone: the background mouse must still record it, while the
    // foreground one reports only the loss.
    PushMouseMove(9, 0);
    EXPECT_EQ(ReadRecords(*spForeground).m_eResult, InputResult::InputLost);
    std::uint8_t aucKeys[platform::kKeyboardStateSize];
    EXPECT_EQ(spKeyboard->GetState(aucKeys, sizeof aucKeys), InputResult::InputLost);
    const input_test::RecordRead kBackground = ReadRecords(*spBackground);
    EXPECT_EQ(kBackground.m_eResult, InputResult::Ok);
    EXPECT_EQ(OffsetsAndData(kBackground.m_kRecords), (std::vector<OffsetAndData>{{0, 9}}));
    EXPECT_EQ(spForeground->Acquire(), InputResult::OtherAppHasPriority);
}

TEST_F(SdlMouse, AnExclusiveMouseReadsLikeAnyOther) {
    GiveFocus();
    auto spMouse = OpenBuffered(platform::kInputForeground | platform::kInputExclusive);
    ASSERT_NE(spMouse, nullptr);
    PushMouseMove(-4, 2);
    EXPECT_EQ(OffsetsAndData(ReadRecords(*spMouse).m_kRecords), (std::vector<OffsetAndData>{{0, -4}, {4, 2}}));
    EXPECT_EQ(spMouse->Unacquire(), InputResult::Ok);
    // Relative mouse mode belongs to SDL as a whole, not to one device, so it must be off once the
    // exclusive mouse is released.
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
}

}  // namespace
