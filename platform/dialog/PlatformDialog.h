#pragma once
// Modal dialogs. RunModalDialog shows a dialog described by a template over its owner window
// and returns once the dialog's handler ended it. Who shows it is a runner: by default the
// desktop's (an SDL window of its own, see DialogRunnerSdl.h), which refuses where there is
// no display to show it on (no desktop, or SDL's dummy and offscreen drivers); tests install
// a runner that plays a script instead.

#include "platform/dialog/DialogModel.h"
#include "platform/dialog/DialogTemplate.h"
#include "platform/window/WindowTypes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Opens the model (the handler fills the controls), then passes on what the person does
    // until the handler ends the dialog. False when the dialog cannot be shown; whatever the
    // handler was told by then stands.
    virtual bool Run(WindowHandle owner, DialogModel& model) = 0;
};

using DialogRunnerFactory = std::function<std::unique_ptr<DialogRunner>()>;

// Replaces the runner RunModalDialog makes; an empty factory restores the desktop's.
void SetDialogRunnerFactory(DialogRunnerFactory factory);

// The result the handler ended the dialog with, or -1 when it could not be shown or a
// template without controls was given.
std::intptr_t RunModalDialog(WindowHandle owner, const DialogTemplate& dialogTemplate, DialogHandler& handler);

}  // namespace platform
