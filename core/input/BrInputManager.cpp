/*
 * Holds the key-name table and the named input sets read from documents, keeps one gamepad chosen
 * from those connected, and moves, hides and pins the cursor. LoadKeyCodes has to run before
 * LoadActionMappings, because conditions look their names up while the mappings are being read.
 * Each clock event polls the watcher, and OnPadsChanged picks the gamepad from what the watcher
 * reports. The cursor methods go through the function table m_kCursor and share GetClientRect,
 * which turns the window's rectangle into the area they work in.
 */
#include "core/input/BrInputManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/documents/BrDocumentReader.h"
#include "core/documents/BrSchemaNode.h"
#include "core/events/BrClock.h"
#include "core/events/BrEventSources.h"
#include "core/input/BrDirectInputGamepad.h"
#include "core/input/BrGamepadWatcher.h"
#include "core/input/BrInputHost.h"
#include "core/input/BrInputNames.h"
#include "core/input/BrInputSet.h"
#include "core/input/BrXInputGamepad.h"
#include "core/memory/BrAlloc.h"
#include "core/text/BrString.h"
#include "platform/PlatformMessage.h"

// Set by the constructor and cleared by the destructor; conditions find the key names through it,
// so it must be set while mappings are read.
BrInputManager* g_pkInputManager = nullptr;

namespace {

// The manager, its maps' buckets and entries, its sets and its gamepads all come from one slot.
constexpr std::uint32_t kSlotCategory = 1;
constexpr std::uint32_t kSlotSub = 6;
// The maps keep the bucket count they start with.
constexpr std::int32_t kNeverGrow = -1;

}  // namespace

BrInputManager::BrInputManager(BrInputHost* pkHost, const BrCursorSystem& kCursor)
    : m_kInputSets(kSlotCategory, kSlotSub, kSlotSub, kSetBucketCount, kNeverGrow),
      m_kKeyNames(kSlotCategory, kSlotSub, kSlotSub, kKeyBucketCount, kNeverGrow),
      m_kUnreachableSets(kSlotCategory, kSlotSub),
      m_pkHost(pkHost),
      m_kCursor(kCursor) {
    g_pkInputManager = this;
    if (g_pkClock != nullptr) {
        g_pkClock->AddListener(this);
    }
    // The watcher stays null when there is no memory for it; the methods that use it check for
    // that, and no gamepad is then chosen.
    m_pkWatcher = BrNew<BrGamepadWatcher>(kSlotCategory, kSlotSub, GetInputDevices());
    if (m_pkWatcher != nullptr) {
        m_pkWatcher->AddListener(this);
    }
    // Makes the first choice at once; 0 is the one value OnPadsChanged acts on.
    OnPadsChanged(0);
}

BrInputManager::~BrInputManager() {
    // The map stores plain pointers, so the sets are deleted one by one before the map is cleared
    // below.
    for (BrInputSet** ppkSet = m_kInputSets.Begin(); ppkSet != nullptr; ppkSet = m_kInputSets.Next()) {
        BrDeleteTyped(kSlotCategory, kSlotSub, *ppkSet);
    }
    // Sets whose name was already taken are not in the map and need their own pass.
    for (auto* pkNode = m_kUnreachableSets.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        BrInputSet* pkSet = pkNode->m_pkValue;
        BrDeleteTyped(kSlotCategory, kSlotSub, pkSet);
    }
    m_kUnreachableSets.Clear();
    if (m_pkWatcher != nullptr) {
        // The manager leaves the watcher's listeners before the watcher is deleted.
        m_pkWatcher->RemoveListener(this);
        BrDeleteTyped(kSlotCategory, kSlotSub, m_pkWatcher);
    }
    BrDeleteObject(kSlotCategory, kSlotSub, m_pkGamepad);
    // Without this the clock would go on calling a destroyed manager.
    if (g_pkClock != nullptr) {
        g_pkClock->RemoveListener(this);
    }
    m_kInputSets.Clear();
    m_kKeyNames.Clear();
    // A manager created later may have taken over the pointer, and that one must stay reachable.
    if (g_pkInputManager == this) {
        g_pkInputManager = nullptr;
    }
}

platform::WindowHandle BrInputManager::MainWindow() const {
    return m_pkHost != nullptr ? m_pkHost->GetMainWindow() : platform::WindowHandle{};
}

BrInputDevices* BrInputManager::GetInputDevices() const {
    return m_pkHost != nullptr ? m_pkHost->GetInputDevices() : nullptr;
}

// ---- Files ---------------------------------------------------------------------------------

void BrInputManager::LoadKeyCodes(const char* pcPath) {
    // The mode has to be set first: creating the reader does the whole reading, and DeclareSchema
    // and OnElementEnd go by the mode.
    m_ucLoadMode = LoadingKeyCodes;
    BrDocumentReader kReader(pcPath, this);
}

void BrInputManager::LoadActionMappings(const char* pcPath) {
    m_ucLoadMode = LoadingMappings;
    BrDocumentReader kReader(pcPath, this);
}

void BrInputManager::DeclareSchema(BrSchemaNode& kSchema) {
    if (m_ucLoadMode == LoadingKeyCodes) {
        // Each KEY is read into the manager itself and entered when it ends.
        if (BrSchemaNode* pkKey = kSchema.GetChildSchema("KEY")) {
            pkKey->BindText64("name", m_acKeyName, "");
            pkKey->BindInt("code", m_iKeyCode, 0);
        }
    } else {
        // The creator receives the attributes, so the set can be entered under its name before its
        // contents are read.
        kSchema.RegisterChildWithAttributes("INPUTSET", &CreateInputSet);
    }
}

void BrInputManager::OnElementEnd(const char* pcTag) {
    // The name and code are both in place only when the element ends. The mode check keeps a KEY
    // in a mappings file from entering anything.
    if (m_ucLoadMode == LoadingKeyCodes && BrString::EqualsIgnoreCase(pcTag, "KEY")) {
        EnterKeyName();
    }
}

void BrInputManager::EnterKeyName() {
    if (m_acKeyName[0] == '\0') {
        platform::DebugOutput("BrInputManager: a KEY without a name is left out\n");
    } else {
        // A name given twice keeps its first code.
        br_input::Enter(m_kKeyNames, m_acKeyName, m_iKeyCode);
    }
    // The bindings stored their defaults once for the whole file: the next KEY starts afresh.
    m_acKeyName[0] = '\0';
    // Without the reset, a KEY that gives no code after one with code 30 would be entered with 30
    // instead of 0.
    m_iKeyCode = 0;
}

BrSerialisable* BrInputManager::CreateInputSet(BrSerialisable* pkParent, const char*, BrAttributeList& kAttributes) {
    br_input::Name acName;
    br_input::ReadName(kAttributes, "name", acName);
    auto* pkSet = BrNew<BrInputSet>(kSlotCategory, kSlotSub);
    // On failure AddInputSet has already destroyed the set, so it must not be deleted again here.
    // On success the manager owns it and the reader only fills it.
    if (pkSet == nullptr || !static_cast<BrInputManager*>(pkParent)->AddInputSet(acName, pkSet)) {
        return nullptr;
    }
    return pkSet;
}

// Takes ownership whatever the outcome: after false the set is gone and the caller must not touch
// it.
bool BrInputManager::AddInputSet(const char* pcName, BrInputSet* pkSet) {
    if (br_input::Enter(m_kInputSets, pcName, pkSet)) {
        return true;
    }
    // Enter fails both for a name already taken and for lack of memory; finding the name tells
    // them apart. The second set of a name is kept alive so that its contents can still be read,
    // while GetInputSet goes on answering with the first.
    if (m_kInputSets.Find(pcName) != nullptr && m_kUnreachableSets.PushBack(pkSet) != nullptr) {
        return true;
    }
    BrDeleteTyped(kSlotCategory, kSlotSub, pkSet);
    return false;
}

// Answers 0 for an unknown name too; a caller that must tell that from a real code 0 needs
// FindKeyCode.
std::int32_t BrInputManager::GetKeyCode(const char* pcName) const {
    std::int32_t iCode = 0;
    return FindKeyCode(pcName, &iCode) ? iCode : 0;
}

// Leaves *piCode alone when the name is unknown.
bool BrInputManager::FindKeyCode(const char* pcName, std::int32_t* piCode) const {
    const std::int32_t* piFound = m_kKeyNames.Find(pcName != nullptr ? pcName : "");
    if (piFound == nullptr) {
        return false;
    }
    *piCode = *piFound;
    return true;
}

// The set still belongs to the manager, so callers must not delete it.
BrInputSet* BrInputManager::GetInputSet(const char* pcName) const {
    BrInputSet* const* ppkSet = m_kInputSets.Find(pcName != nullptr ? pcName : "");
    return ppkSet != nullptr ? *ppkSet : nullptr;
}

// ---- Gamepads ------------------------------------------------------------------------------

void BrInputManager::OnEvent(BrEventSource* pkSource) {
    // Events from sources other than the clock do not poll.
    if (pkSource == g_pkClock && m_pkWatcher != nullptr) {
        m_pkWatcher->Poll();
    }
}

// Controller ports go before the input system's own pads, which are considered only when no port
// is in use.
void BrInputManager::OnPadsChanged(std::int32_t iValue) {
    if (iValue != 0) {
        return;
    }
    const std::int32_t iPort = m_pkWatcher != nullptr ? m_pkWatcher->GetFirstControllerPort() : -1;
    // A controller made anew reads all released until the next input update, so the one that
    // stays the choice is kept: pads coming or going elsewhere must not let go of its buttons.
    if (iPort >= 0 && iPort == m_iControllerPort && m_pkGamepad != nullptr) {
        return;
    }
    BrDeleteObject(kSlotCategory, kSlotSub, m_pkGamepad);
    // Stays -1 for a pad from a slot, so such a pad is made anew on each change.
    m_iControllerPort = -1;
    if (m_pkWatcher == nullptr) {
        return;
    }
    const std::int32_t iSlot = m_pkWatcher->GetFirstGamePadSlot();
    if (iPort >= 0) {
        m_pkGamepad = BrNew<BrXInputGamepad>(kSlotCategory, kSlotSub, static_cast<std::uint32_t>(iPort));
        // The port is recorded only when the gamepad exists, so after a failed allocation the next
        // change tries again.
        if (m_pkGamepad != nullptr) {
            m_iControllerPort = iPort;
        }
    } else if (iSlot >= 0) {
        m_pkGamepad = BrNew<BrDirectInputGamepad>(kSlotCategory, kSlotSub, static_cast<std::uint32_t>(iSlot),
                                                  GetInputDevices());
    }
}

// ---- Cursor --------------------------------------------------------------------------------

void BrInputManager::ShowCursor(bool bShow) {
    // Passes on only a change, so repeated calls with the same value do not reach the system.
    if (bShow != IsCursorShown()) {
        m_kCursor.pfnShowCursor(bShow);
    }
    m_bCursorShown = bShow ? 1 : 0;
}

bool BrInputManager::GetClientRect(platform::WindowRect* pkRect) const {
    platform::WindowRect kRect;
    // The host is checked first because the call beside it uses it. On failure *pkRect is left as
    // it was.
    if (m_pkHost == nullptr || !m_kCursor.pfnGetWindowRect(m_pkHost->GetMainWindow(), &kRect)) {
        return false;
    }
    // The window rectangle includes its frame and caption, so they are taken off. With a frame of
    // 3 and a caption of 20, a window from (100, 50) to (500, 350) becomes (103, 73) to (497,
    // 347).
    if (!m_pkHost->IsFullScreen()) {
        const std::int32_t iFrameWidth = m_kCursor.pfnGetFrameMetric(platform::FrameMetric::DialogFrameWidth);
        const std::int32_t iFrameHeight = m_kCursor.pfnGetFrameMetric(platform::FrameMetric::DialogFrameHeight);
        const std::int32_t iCaption = m_kCursor.pfnGetFrameMetric(platform::FrameMetric::CaptionHeight);
        kRect.m_iLeft += iFrameWidth;
        kRect.m_iRight -= iFrameWidth;
        kRect.m_iBottom -= iFrameHeight;
        kRect.m_iTop += iFrameHeight + iCaption;
    }
    *pkRect = kRect;
    return true;
}

void BrInputManager::GetCursorInWindow(std::int32_t* piX, std::int32_t* piY) const {
    *piX = -1;
    *piY = -1;
    platform::WindowRect kRect;
    std::int32_t iX = 0;
    std::int32_t iY = 0;
    if (!GetClientRect(&kRect) || !m_kCursor.pfnGetCursorPos(&iX, &iY)) {
        return;
    }
    // Both edges count as inside, so in an area from 103 to 497 the largest x reported is 394.
    // Outside the area, both results stay -1.
    if (iX >= kRect.m_iLeft && iX <= kRect.m_iRight && iY >= kRect.m_iTop && iY <= kRect.m_iBottom) {
        *piX = iX - kRect.m_iLeft;
        *piY = iY - kRect.m_iTop;
    }
}

// Reports the distance to the nearer side on each axis. When the window or cursor cannot be read,
// the four results are not written, so the caller has to preset them.
void BrInputManager::GetCursorEdgeDistances(bool* pbNearLeft, std::int32_t* piHorizontal, bool* pbNearTop,
                                            std::int32_t* piVertical) const {
    platform::WindowRect kRect;
    std::int32_t iX = 0;
    std::int32_t iY = 0;
    if (!GetClientRect(&kRect) || !m_kCursor.pfnGetCursorPos(&iX, &iY)) {
        return;
    }
    // The halves meet at the exact middle, which in a window of odd size lies between two
    // pixels; the middle itself belongs to the right and bottom halves.
    const std::int32_t iFromLeft = iX - kRect.m_iLeft;
    // In an area from 0 to 100, x = 70 is 70 from the left and 30 from the right, so the result is
    // 30 and not near left. At x = -5 the left is nearer, and the distance of -5 is raised to 0.
    const std::int32_t iFromRight = kRect.m_iRight - iX;
    const std::int32_t iFromTop = iY - kRect.m_iTop;
    const std::int32_t iFromBottom = kRect.m_iBottom - iY;
    *pbNearLeft = iFromLeft < iFromRight;
    *piHorizontal = *pbNearLeft ? iFromLeft : iFromRight;
    *pbNearTop = iFromTop < iFromBottom;
    *piVertical = *pbNearTop ? iFromTop : iFromBottom;
    *piHorizontal = std::max(*piHorizontal, 0);
    *piVertical = std::max(*piVertical, 0);
}

void BrInputManager::ClipTo(std::int32_t iX, std::int32_t iY) {
    // The right and bottom edges are exclusive, so this rectangle of one pixel holds the cursor
    // still.
    const platform::WindowRect kPoint{iX, iY, iX + 1, iY + 1};
    m_kCursor.pfnClipCursor(MainWindow(), &kPoint);
    m_bCursorClipped = 1;
}

// Takes a position relative to the client area and turns it into desktop pixels.
void BrInputManager::SetCursorPos(std::int32_t iX, std::int32_t iY, std::int32_t iMargin, bool bClip) {
    platform::WindowRect kRect;
    if (!GetClientRect(&kRect)) {
        return;
    }
    // A margin wider than half the window puts the cursor at the far margin.
    auto Confine = [iMargin](std::int32_t iValue, std::int32_t iSize) {
        // In a width of 400 a margin of 10 turns 395 into 390, and a margin of 250 puts every
        // position at 150. std::clamp would not do here, as its lower limit must not exceed the
        // upper one.
        return std::min(std::max(iValue, iMargin), iSize - iMargin);
    };
    const std::int32_t iDesktopX = kRect.m_iLeft + Confine(iX, kRect.Width());
    const std::int32_t iDesktopY = kRect.m_iTop + Confine(iY, kRect.Height());
    m_kCursor.pfnSetCursorPos(iDesktopX, iDesktopY);
    // A cursor that is already pinned has to be pinned again at the new point, or the old
    // rectangle would go on holding it.
    if (bClip || IsCursorClipped()) {
        ClipTo(iDesktopX, iDesktopY);
    }
}

bool BrInputManager::MoveCursorToScreenPoint(float fX, float fY, std::int32_t iMargin, bool bClip) {
    platform::WindowRect kRect;
    // NaN would pass through the clamp below, and converting it to an integer is undefined.
    if (!std::isfinite(fX) || !std::isfinite(fY) || !GetClientRect(&kRect)) {
        return false;
    }
    // Far-off points are kept to a range whole pixels can hold; the margin then brings them in.
    auto Pixels = [](double dPosition) {
        constexpr double kLimit = 1.0e9;
        // The limit fits a 32-bit integer; converting a larger double would be undefined.
        return static_cast<std::int32_t>(std::clamp(dPosition, -kLimit, kLimit));
    };
    const auto fWidth = static_cast<float>(kRect.Width());
    const auto fHeight = static_cast<float>(kRect.Height());
    // fY counts upwards from the bottom while pixels count downwards: with a height of 300, 0.25
    // becomes 225.
    SetCursorPos(Pixels(fWidth * fX), Pixels(fHeight * (1.0f - fY)), iMargin, bClip);
    return true;
}

void BrInputManager::ClipCursorToPoint(bool bOn) {
    // Switching on twice keeps the first point instead of pinning the cursor where it is now.
    if (bOn == IsCursorClipped()) {
        return;
    }
    if (!bOn) {
        // A null rectangle releases the cursor.
        m_kCursor.pfnClipCursor(MainWindow(), nullptr);
        m_bCursorClipped = 0;
        return;
    }
    std::int32_t iX = 0;
    std::int32_t iY = 0;
    // If the position cannot be read, the cursor stays free and the flag stays clear, so a later
    // call can try again.
    if (m_kCursor.pfnGetCursorPos(&iX, &iY)) {
        ClipTo(iX, iY);
    }
}

// ---- Creator -------------------------------------------------------------------------------

BrInputManager* BrCreateInputManager(BrInputHost* pkHost) {
    // The constructor sets g_pkInputManager itself, so nothing has to store the result for the
    // manager to be found.
    return BrNew<BrInputManager>(kSlotCategory, kSlotSub, pkHost);
}

void BrDestroyInputManager() {
    // Deletes through a local copy, because the destructor clears the global pointer while it
    // runs.
    BrInputManager* pkManager = g_pkInputManager;
    BrDeleteTyped(kSlotCategory, kSlotSub, pkManager);
}
