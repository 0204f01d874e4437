#pragma once
// The small dialog the dialog tests open: a labelled drop-down list high up, a check box and
// the OK and Cancel buttons, in a 120 x 80 dialog.

#include "platform/dialog/DialogTemplate.h"

#include <cstdint>
#include <string>

namespace test_support {

constexpr std::int32_t kDialogList = 100;
constexpr std::int32_t kDialogCheckBox = 101;

inline platform::DialogTemplate ListDialogTemplate(std::string title = {}) {
    using namespace platform;
    DialogTemplate dialog;
    dialog.m_kTitle = std::move(title);
    dialog.m_sWidth = 120;
    dialog.m_sHeight = 80;
    dialog.m_kControls = {
        {kDialogClassStatic, "List:", kDialogIdNone, kDialogStyleChild, 5, 5, 30, 10},
        {kDialogClassComboBox, "", kDialogList, kDialogStyleChild | kComboDropDownList, 40, 5, 70, 40},
        {kDialogClassButton, "Check", kDialogCheckBox, kDialogStyleChild | kButtonAutoCheckBox, 5, 30, 80, 12},
        {kDialogClassButton, "OK", kDialogIdOk, kDialogStyleChild, 5, 60, 40, 14},
        {kDialogClassButton, "Cancel", kDialogIdCancel, kDialogStyleChild, 60, 60, 40, 14},
    };
    return dialog;
}

}  // namespace test_support
