#pragma once
// The desktop's dialog runner: the dialog in an SDL window of its own, centred on the screen,
// painted by DialogView and fed the mouse and keys until the handler ends it. It refuses (the
// dialog is not shown) without a display: SDL's video cannot start, or runs on its dummy or
// offscreen driver, or no font file loads. While it runs, the other windows' events are not
// read; a quit request cancels the dialog and is handed on to the program's own loop.

#include "platform/dialog/PlatformDialog.h"

namespace platform {

class DialogRunnerSdl final : public DialogRunner {
public:
    bool Run(WindowHandle owner, DialogModel& model) override;
};

}  // namespace platform
