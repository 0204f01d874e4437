#pragma once
// The game's one way to read input. Actions are looked up by input set and action name and
// asked whether they are active, pressed or released; which keys, buttons, sticks and
// triggers make them up is read from two files: the key-name file ("GameData/Keycodes.xml",
// a name for every input code) and the mapping file ("GameData/ActionMappings.xml", the input
// sets built from those names), read in that order. The manager also keeps the system cursor
// (shown or hidden, placed, confined to one point) and chooses the gamepad the actions read:
// the first controller port with a pad in it, else the first gamepad slot of the input system,
// chosen again whenever pads come or go.

#include <cstdint>

#include "core/containers/BrList.h"
#include "core/containers/BrStringMap.h"
#include "core/documents/BrSerialisable.h"
#include "core/events/BrListener.h"
#include "core/input/BrCursorSystem.h"
#include "core/input/BrPadChangeListener.h"

class BrGamepad;
class BrGamepadWatcher;
class BrInputDevices;
class BrInputHost;
class BrInputSet;

class BrInputManager final : public BrSerialisable, public BrPadChangeListener, public BrListener {
public:
    static constexpr std::uint32_t kSetBucketCount = 15;
    static constexpr std::uint32_t kKeyBucketCount = 255;
    // What a world point must lie in front of the camera by to be projected.
    static constexpr float kProjectionTolerance = 0.00001f;

    enum LoadMode : std::uint8_t { LoadingMappings = 0, LoadingKeyCodes = 1 };

    // Becomes the process's input manager (g_pkInputManager) until destroyed. Listens to the
    // frame clock when it exists, and chooses the first gamepad.
    explicit BrInputManager(BrInputHost* pkHost, const BrCursorSystem& kCursor = BrCursorSystem::Platform());
    ~BrInputManager() override;
    BrInputManager(const BrInputManager&) = delete;
    BrInputManager& operator=(const BrInputManager&) = delete;

    // A missing or unreadable file adds nothing.
    void LoadKeyCodes(const char* pcPath);
    void LoadActionMappings(const char* pcPath);

    // 0 for a name the key-name file lacks.
    std::int32_t GetKeyCode(const char* pcName) const;
    bool FindKeyCode(const char* pcName, std::int32_t* piCode) const;
    // Null for a name no set has.
    BrInputSet* GetInputSet(const char* pcName) const;

    // The system is told only when the value changes.
    void ShowCursor(bool bShow);
    bool IsCursorShown() const { return m_bCursorShown != 0; }

    // The main window's area in desktop coordinates, without the frame of a window that does
    // not fill the screen. False when the window's rectangle cannot be had.
    bool GetClientRect(platform::WindowRect* pkRect) const;
    // The cursor relative to the client area when it lies inside it (edges included), else
    // -1 and -1.
    void GetCursorInWindow(std::int32_t* piX, std::int32_t* piY) const;
    // How far the cursor is from the nearer side edge and the nearer top or bottom edge, with
    // which ones those are; distances below 0 read 0. Nothing is written when the cursor
    // position cannot be had.
    void GetCursorEdgeDistances(bool* pbNearLeft, std::int32_t* piHorizontal, bool* pbNearTop,
                                std::int32_t* piVertical) const;
    // Places the cursor at a client position kept iMargin pixels inside the client area; with
    // bClip, or while the cursor is confined already, confines it to that pixel.
    void SetCursorPos(std::int32_t iX, std::int32_t iY, std::int32_t iMargin, bool bClip);
    // Places the cursor at screen fractions (0 to 1, y upwards) of the client area; false for
    // fractions that are not numbers.
    bool MoveCursorToScreenPoint(float fX, float fY, std::int32_t iMargin, bool bClip);
    // Places the cursor on the screen position of a world point seen by the camera (an
    // NiCamera: the engine lies above this layer, so the call is bound where the caller names
    // the camera); false when the point does not lie in front of the camera.
    template <typename Camera, typename Point>
    bool MoveCursorToWorldPoint(const Camera& kCamera, const Point& kWorld, std::int32_t iMargin, bool bClip) {
        float fX = 0.0f;
        float fY = 0.0f;
        if (!kCamera.WorldToScreen(kWorld, fX, fY, kProjectionTolerance)) {
            return false;
        }
        return MoveCursorToScreenPoint(fX, fY, iMargin, bClip);
    }
    // Confines the cursor to where it is, or lets it go.
    void ClipCursorToPoint(bool bOn);
    bool IsCursorClipped() const { return m_bCursorClipped != 0; }

    // The gamepad actions read; null when no pad is connected.
    const BrGamepad* GetGamepad() const { return m_pkGamepad; }
    BrGamepadWatcher* GetWatcher() const { return m_pkWatcher; }
    BrInputDevices* GetInputDevices() const;

    // With input disabled every action reads as inactive.
    bool IsInputEnabled() const { return m_bInputEnabled != 0; }
    void SetInputEnabled(bool bEnabled) { m_bInputEnabled = bEnabled ? 1 : 0; }

    // The frame clock: polls the pads.
    void OnEvent(BrEventSource* pkSource) override;
    // Chooses the current gamepad afresh; a controller that stays the choice is kept, states
    // and all.
    void OnPadsChanged(std::int32_t iValue) override;

    void DeclareSchema(BrSchemaNode& kSchema) override;
    void OnElementEnd(const char* pcTag) override;

private:
    static BrSerialisable* CreateInputSet(BrSerialisable* pkParent, const char* pcTag, BrAttributeList& kAttributes);
    bool AddInputSet(const char* pcName, BrInputSet* pkSet);
    void EnterKeyName();
    void ClipTo(std::int32_t iX, std::int32_t iY);
    platform::WindowHandle MainWindow() const;

    BrStringMap<BrInputSet*> m_kInputSets;
    BrStringMap<std::int32_t> m_kKeyNames;
    // Sets whose name an earlier set took: read, out of reach, freed with the manager.
    BrList<BrInputSet> m_kUnreachableSets;
    std::uint8_t m_ucLoadMode = LoadingMappings;
    BrGamepadWatcher* m_pkWatcher = nullptr;
    BrGamepad* m_pkGamepad = nullptr;
    // The controller port of the current gamepad; -1 when it is none or the input system's.
    std::int32_t m_iControllerPort = -1;
    std::uint8_t m_bInputEnabled = 1;
    std::uint8_t m_bCursorClipped = 0;
    std::uint8_t m_bCursorShown = 1;

    BrInputHost* m_pkHost;
    BrCursorSystem m_kCursor;
    // The "KEY" element being read.
    char m_acKeyName[64] = {};
    std::int32_t m_iKeyCode = 0;
};

extern BrInputManager* g_pkInputManager;

// The game's creator: the manager from slot (1, 6). Null when the memory is not there.
BrInputManager* BrCreateInputManager(BrInputHost* pkHost);
void BrDestroyInputManager();
