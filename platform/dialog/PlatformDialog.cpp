/*
 * Runs a modal dialog by giving a fresh model to a runner, made by the installed factory or,
 * without one, the SDL runner.
 */
#include "platform/dialog/PlatformDialog.h"

#include "platform/dialog/DialogRunnerSdl.h"

#include <utility>

namespace platform {
namespace {

DialogRunnerFactory& InstalledFactory() {
    static DialogRunnerFactory s_kFactory;
    return s_kFactory;
}

}  // namespace

void SetDialogRunnerFactory(DialogRunnerFactory factory) { InstalledFactory() = std::move(factory); }

std::intptr_t RunModalDialog(WindowHandle owner, const DialogTemplate& dialogTemplate, DialogHandler& handler) {
    if (dialogTemplate.m_kControls.empty()) return -1;
    const DialogRunnerFactory& factory = InstalledFactory();
    std::unique_ptr<DialogRunner> runner = factory ? factory() : std::make_unique<DialogRunnerSdl>();
    if (!runner) return -1;
    DialogModel model(dialogTemplate, handler);
    // A runner that returns before the handler ended the dialog counts as a failure, since there
    // is no result to hand back.
    if (!runner->Run(owner, model) || !model.IsEnded()) return -1;
    return model.GetResult();
}

}  // namespace platform
