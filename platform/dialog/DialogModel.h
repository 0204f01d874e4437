#pragma once
// The state of one open dialog: the title text, the entries and selection of each list, the
// check of each check box, and how the dialog ended. The dialog's handler fills and reads the
// controls through it; a runner (the desktop's, or a test's script) turns what the person does
// into ChooseListItem and Click, which change the control first and then notify the handler,
// as the desktop does. Filling a list from the handler notifies nobody.
//
// Controls are addressed by id; an id that names no control of the right kind is ignored
// (answers -1, 0, false or an empty text).

#include "platform/dialog/DialogTemplate.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class DialogModel;

// The dialog's own code: what the desktop calls a dialog procedure.
class DialogHandler {
public:
    virtual ~DialogHandler() = default;
    // Once, before the dialog shows: fill the controls.
    virtual void OnInitDialog(DialogModel& model) = 0;
    // A control's notification: a list selection, a click (OK and Cancel included).
    virtual void OnCommand(DialogModel& model, std::int32_t id, std::uint32_t notification) = 0;
};

class DialogModel {
public:
    static constexpr std::int32_t kNoSelection = -1;

    DialogModel(const DialogTemplate& dialogTemplate, DialogHandler& handler);

    const DialogTemplate& GetTemplate() const { return m_kTemplate; }
    std::size_t GetControlCount() const { return m_kTemplate.m_kControls.size(); }
    const DialogControl& GetControl(std::size_t index) const { return m_kTemplate.m_kControls[index]; }

    // --- What the handler does ------------------------------------------------------------
    void SetTitle(std::string_view title) { m_kTitle = title; }
    const std::string& GetTitle() const { return m_kTitle; }
    // Empties a list and clears its selection.
    void ResetList(std::int32_t id);
    // Appends an entry with its value; answers its index, or -1.
    std::int32_t AddListItem(std::int32_t id, std::string_view text, std::intptr_t value);
    std::int32_t GetListCount(std::int32_t id) const;
    std::string GetListText(std::int32_t id, std::int32_t index) const;
    // 0 for an index past the list.
    std::intptr_t GetListValue(std::int32_t id, std::int32_t index) const;
    // -1 clears the selection; false for an index past the list (the selection is then cleared).
    bool SelectListItem(std::int32_t id, std::int32_t index);
    std::int32_t GetListSelection(std::int32_t id) const;
    void SetChecked(std::int32_t id, bool checked);
    bool IsChecked(std::int32_t id) const;
    // Ends the dialog with a result once the current notification returns.
    void End(std::intptr_t result);
    bool IsEnded() const { return m_bEnded; }
    std::intptr_t GetResult() const { return m_iResult; }

    // --- What the person does, through a runner ---------------------------------------------
    // Lets the handler fill the controls; only the first call does anything.
    void Open();
    // Picks an entry of a list; false when the dialog ended or there is no such entry.
    bool ChooseListItem(std::int32_t id, std::int32_t index);
    // Clicks a button (a check box turns over first); false when the dialog ended or the id
    // names no button.
    bool Click(std::int32_t id);
    // A command without a control, as the desktop's keys send them: Escape and the close box
    // send Cancel, Return sends OK, whether or not the dialog has such a button. False when
    // the dialog ended.
    bool SendCommand(std::int32_t id);

private:
    struct ControlState {
        std::vector<std::pair<std::string, std::intptr_t>> m_kItems;
        std::int32_t m_iSelection = kNoSelection;
        bool m_bChecked = false;
    };

    ControlState* Find(std::int32_t id, DialogControlKind kind);
    const ControlState* Find(std::int32_t id, DialogControlKind kind) const;

    DialogTemplate m_kTemplate;
    DialogHandler& m_rkHandler;
    std::vector<ControlState> m_kStates;  // one per control, in template order
    std::string m_kTitle;
    bool m_bOpened = false;
    bool m_bEnded = false;
    std::intptr_t m_iResult = 0;
};

}  // namespace platform
