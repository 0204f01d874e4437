#pragma once
// The base of the input devices: a keyboard, a mouse or a gamepad as it was at the last update
// and the update before. The input system makes, updates and re-acquires them; with an action
// map, each device holds the mappings for its own controls and queues their actions on update.

#include "engine/core/object/NiPointer.h"
#include "engine/core/object/NiRefObject.h"
#include "engine/core/object/NiTypeObject.h"
#include "shell/input/NiAction.h"
#include "shell/input/NiInputDeviceDescription.h"

#include <cstdint>
#include <vector>

class NiInputSystem;

class NiInputDevice : public NiRefObject {
public:
    static const NiTypeObject ms_kTypeObject;

    enum Status : std::int32_t { STATUS_NEW = -1, STATUS_READY = 0, STATUS_LOST = 2 };

    explicit NiInputDevice(NiInputDeviceDescription* pkDescription);
    ~NiInputDevice() override;
    NiInputDevice(const NiInputDevice&) = delete;
    NiInputDevice& operator=(const NiInputDevice&) = delete;

    virtual const NiTypeObject* GetTypeObject() const { return &ms_kTypeObject; }
    // Takes this update's reading; the last error.
    virtual std::uint32_t Update() = 0;
    // Update, then queue the actions of this device's mappings in the system.
    virtual std::uint32_t UpdateMapped(NiInputSystem* pkSystem);
    virtual void Unacquire() {}
    virtual std::uint32_t Acquire() { return m_uiLastError; }
    // This update's reading becomes the previous one as well.
    virtual void KeepPreviousState() = 0;
    // Whether a mapping for the same control is held already.
    virtual bool FindActionMapping(const NiAction& kAction) const;
    virtual std::uint32_t AddActionMapping(NiAction* pkAction);

    void RemoveActionMappings() { m_kActionMappings.clear(); }
    std::uint32_t GetActionMappingCount() const { return static_cast<std::uint32_t>(m_kActionMappings.size()); }

    NiInputDeviceDescription* GetDescription() const { return m_spDescription; }
    // The identifier mappings name a device by (0 without a description).
    std::uint32_t GetDeviceId() const { return m_spDescription ? m_spDescription->GetDeviceId() : 0; }
    std::int32_t GetStatus() const { return m_iStatus; }
    std::uint32_t GetStateWord() const { return m_uiStateWord; }
    void SetStateWord(std::uint32_t uiStateWord) { m_uiStateWord = uiStateWord; }
    bool IsActionMapped() const { return m_bActionMapped; }
    std::uint32_t GetLastError() const { return m_uiLastError; }
    void SetLastError(std::uint32_t uiError) { m_uiLastError = uiError; }
    void ClearLastError() { m_uiLastError = 0; }

protected:
    // Queues this device's mapped actions after a successful update; false when one could not be queued.
    virtual bool MapActions(NiInputSystem* pkSystem) = 0;

    // Whether the mapping's device and modifier conditions hold now; uiOwnBit is the control's
    // own bit in the state word (it may be set or clear).
    bool ConditionsHold(const NiAction& kAction, NiAction::ModifierWord eWord, std::uint32_t uiOwnBit) const;
    // The existing-mapping test of keyboards and mice: a held mapping of the same control index and
    // the same code apart from its low 12 bits, asking for modifiers alike (and the same ones).
    bool HoldsMappingFor(const NiAction& kAction, std::uint32_t uiKind, NiAction::ModifierWord eWord) const;
    // Queues the action when the mapping reports this update. A button reports iValue 0 or its down
    // value; an axis its value. bChanged says whether the control changed since the last update.
    bool Report(NiInputSystem* pkSystem, const NiAction& kAction, std::int32_t iValue, std::int32_t iPrevious,
                bool bChanged) const;
    // The value a button reports: 0 up, 255 down (1 under NiAction::BOOLEAN).
    static std::int32_t ButtonReport(const NiAction& kAction, bool bDown) {
        return bDown ? (kAction.HasFlag(NiAction::BOOLEAN) ? 1 : 255) : 0;
    }

    std::vector<NiPointer<NiAction>> m_kActionMappings;
    std::int32_t m_iStatus = STATUS_NEW;
    std::uint32_t m_uiStateWord = 0;
    bool m_bActionMapped = false;
    std::uint32_t m_uiLastError = 0;

private:
    NiPointer<NiInputDeviceDescription> m_spDescription;
};
