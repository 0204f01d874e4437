/*
 * Holds what the controls of a dialog currently contain and passes user actions to the handler.
 * Each control of the template has its state at the same index, and Find is the way from an id and
 * a kind to that state. The plain setters change state silently, while ChooseListItem, Click and
 * SendCommand call the handler and are refused once End has been called. State is updated before
 * the handler runs, so it reads the new values back from the model.
 */
#include "platform/dialog/DialogModel.h"

#include <string_view>

namespace platform {

DialogControlKind KindOfControl(const DialogControl& control) {
    const std::string_view kind = control.m_kClass;
    if (kind == kDialogClassStatic) return DialogControlKind::Static;
    if (kind == kDialogClassComboBox) return DialogControlKind::ComboBox;
    if (kind == kDialogClassButton) {
        // The style carries other bits too, so only the masked kind is compared. Buttons of any
        // kind but the automatic check box count as push buttons.
        return (control.m_uiStyle & kButtonKindMask) == kButtonAutoCheckBox ? DialogControlKind::CheckBox
                                                                            : DialogControlKind::PushButton;
    }
    return DialogControlKind::Unknown;
}

DialogModel::DialogModel(const DialogTemplate& dialogTemplate, DialogHandler& handler)
    : m_kTemplate(dialogTemplate), m_rkHandler(handler), m_kStates(dialogTemplate.m_kControls.size()),
      m_kTitle(dialogTemplate.m_kTitle) {}

DialogModel::ControlState* DialogModel::Find(std::int32_t id, DialogControlKind kind) {
    // The search is written once, in the const overload; dropping const again is valid because
    // this object is not const here.
    return const_cast<ControlState*>(static_cast<const DialogModel*>(this)->Find(id, kind));
}

const DialogModel::ControlState* DialogModel::Find(std::int32_t id, DialogControlKind kind) const {
    if (id == kDialogIdNone) return nullptr;
    for (std::size_t i = 0; i < m_kTemplate.m_kControls.size(); ++i) {
        const DialogControl& control = m_kTemplate.m_kControls[i];
        // Id and kind must both match, so asking for a check box passes over a push button with
        // the same id. Among equal matches the first in template order wins.
        if (control.m_iId == id && KindOfControl(control) == kind) return &m_kStates[i];
    }
    return nullptr;
}

void DialogModel::ResetList(std::int32_t id) {
    if (ControlState* state = Find(id, DialogControlKind::ComboBox)) {
        state->m_kItems.clear();
        // The selection is an index into the items, so it must not outlive them.
        state->m_iSelection = kNoSelection;
    }
}

std::int32_t DialogModel::AddListItem(std::int32_t id, std::string_view text, std::intptr_t value) {
    ControlState* state = Find(id, DialogControlKind::ComboBox);
    if (!state) return kNoSelection;
    state->m_kItems.emplace_back(std::string(text), value);
    return static_cast<std::int32_t>(state->m_kItems.size() - 1);
}

std::int32_t DialogModel::GetListCount(std::int32_t id) const {
    const ControlState* state = Find(id, DialogControlKind::ComboBox);
    return state ? static_cast<std::int32_t>(state->m_kItems.size()) : 0;
}

std::string DialogModel::GetListText(std::int32_t id, std::int32_t index) const {
    const ControlState* state = Find(id, DialogControlKind::ComboBox);
    if (!state || index < 0 || static_cast<std::size_t>(index) >= state->m_kItems.size()) return {};
    return state->m_kItems[static_cast<std::size_t>(index)].first;
}

// Gives 0 for an unknown list or an index out of range, which a caller cannot tell from an item
// whose value is 0.
std::intptr_t DialogModel::GetListValue(std::int32_t id, std::int32_t index) const {
    const ControlState* state = Find(id, DialogControlKind::ComboBox);
    if (!state || index < 0 || static_cast<std::size_t>(index) >= state->m_kItems.size()) return 0;
    return state->m_kItems[static_cast<std::size_t>(index)].second;
}

bool DialogModel::SelectListItem(std::int32_t id, std::int32_t index) {
    ControlState* state = Find(id, DialogControlKind::ComboBox);
    if (!state) return false;
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < state->m_kItems.size();
    // An index out of range clears the selection and reports false; kNoSelection clears it as a
    // valid request. With three items, 2 is selected and 3 leaves nothing selected.
    state->m_iSelection = valid ? index : kNoSelection;
    return valid || index == kNoSelection;
}

std::int32_t DialogModel::GetListSelection(std::int32_t id) const {
    const ControlState* state = Find(id, DialogControlKind::ComboBox);
    return state ? state->m_iSelection : kNoSelection;
}

void DialogModel::SetChecked(std::int32_t id, bool checked) {
    if (ControlState* state = Find(id, DialogControlKind::CheckBox)) state->m_bChecked = checked;
}

bool DialogModel::IsChecked(std::int32_t id) const {
    const ControlState* state = Find(id, DialogControlKind::CheckBox);
    return state && state->m_bChecked;
}

// Only records the result, so a handler may call it in the middle of a notification; a later call
// replaces the result.
void DialogModel::End(std::intptr_t result) {
    m_bEnded = true;
    m_iResult = result;
}

void DialogModel::Open() {
    if (m_bOpened) return;
    // Set before the handler runs, so that a call to Open from within OnInitDialog returns at
    // once.
    m_bOpened = true;
    m_rkHandler.OnInitDialog(*this);
}

// Unlike SelectListItem, a bad index leaves the selection as it was. Choosing the item already
// selected still notifies the handler.
bool DialogModel::ChooseListItem(std::int32_t id, std::int32_t index) {
    ControlState* state = Find(id, DialogControlKind::ComboBox);
    if (m_bEnded || !state || index < 0 || static_cast<std::size_t>(index) >= state->m_kItems.size()) return false;
    state->m_iSelection = index;
    m_rkHandler.OnCommand(*this, id, kNotifyListSelectionChanged);
    return true;
}

bool DialogModel::Click(std::int32_t id) {
    if (m_bEnded) return false;
    // The check box is looked up first, so it wins over a push button with the same id. It is
    // toggled before the notification.
    if (ControlState* box = Find(id, DialogControlKind::CheckBox)) {
        box->m_bChecked = !box->m_bChecked;
    } else if (!Find(id, DialogControlKind::PushButton)) {
        return false;
    }
    m_rkHandler.OnCommand(*this, id, kNotifyButtonClicked);
    return true;
}

// The id is not looked up, so a command reaches the handler even when no control carries it.
bool DialogModel::SendCommand(std::int32_t id) {
    if (m_bEnded) return false;
    m_rkHandler.OnCommand(*this, id, kNotifyButtonClicked);
    return true;
}

}  // namespace platform
