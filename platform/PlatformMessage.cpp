/*
 * Shows message boxes through SDL, and sends developer text to standard error and an optional
 * sink. The order of a box's choices carries meaning: each index goes to SDL as the button id and
 * comes back to pick the result. When there is no display or SDL gives no usable answer, the box
 * becomes one line on standard error and the first choice is returned.
 */
#include "platform/PlatformMessage.h"

#include "platform/PlatformText.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform {
namespace {

DebugOutputSink g_sink = nullptr;
void* g_sinkContext = nullptr;

struct ButtonChoice {
    MessageBoxResult result;
    const char* label;
};

std::vector<ButtonChoice> ChoicesFor(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::Ok:
            return {{MessageBoxResult::Ok, "OK"}};
        case MessageBoxButtons::OkCancel:
            return {{MessageBoxResult::Ok, "OK"}, {MessageBoxResult::Cancel, "Cancel"}};
        case MessageBoxButtons::YesNo:
            return {{MessageBoxResult::Yes, "Yes"}, {MessageBoxResult::No, "No"}};
        case MessageBoxButtons::YesNoCancel:
            return {{MessageBoxResult::Yes, "Yes"},
                    {MessageBoxResult::No, "No"},
                    {MessageBoxResult::Cancel, "Cancel"}};
    }
    // Reached only by a value outside the enumeration. The list must never be empty, because
    // ShowMessageBox falls back on its first element.
    return {{MessageBoxResult::Ok, "OK"}};
}

Uint32 SdlFlagsFor(MessageBoxIcon icon) {
    switch (icon) {
        case MessageBoxIcon::Error:
            return SDL_MESSAGEBOX_ERROR;
        case MessageBoxIcon::Warning:
            return SDL_MESSAGEBOX_WARNING;
        case MessageBoxIcon::Information:
        case MessageBoxIcon::None:
            break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}

bool EnvironmentHas(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset.
    return value != nullptr && value[0] != '\0';
}

}  // namespace

bool HasDisplay() { return EnvironmentHas("DISPLAY") || EnvironmentHas("WAYLAND_DISPLAY"); }

MessageBoxResult ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons, MessageBoxIcon icon) {
    const std::vector<ButtonChoice> choices = ChoicesFor(buttons);
    const std::string utf8Text = NarrowToUtf8(text);
    const std::string utf8Caption = NarrowToUtf8(caption);

    if (HasDisplay()) {
        std::vector<SDL_MessageBoxButtonData> sdlButtons;
        for (std::size_t i = 0; i < choices.size(); ++i) {
            Uint32 flags = 0;
            if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            // The last choice answers Escape: No for YesNo, Cancel for YesNoCancel. A lone OK gets
            // both flags, so either key closes the box.
            if (i + 1 == choices.size()) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            sdlButtons.push_back({flags, static_cast<int>(i), choices[i].label});
        }
        const SDL_MessageBoxData data{SdlFlagsFor(icon), nullptr, utf8Caption.c_str(),
                                      utf8Text.c_str(), static_cast<int>(sdlButtons.size()),
                                      sdlButtons.data(), nullptr};
        int pressed = -1;
        // A box closed without a button leaves -1 here, which must not become an index; that case
        // goes on to the standard error fallback.
        if (SDL_ShowMessageBox(&data, &pressed) == 0 && pressed >= 0 &&
            pressed < static_cast<int>(choices.size())) {
            return choices[static_cast<std::size_t>(pressed)].result;
        }
    }
    std::fprintf(stderr, "[%s] %s\n", utf8Caption.c_str(), utf8Text.c_str());
    return choices.front().result;
}

void SetDebugOutputSink(DebugOutputSink sink, void* context) {
    g_sink = sink;
    g_sinkContext = context;
}

void DebugOutput(std::string_view text) {
    const std::string utf8 = NarrowToUtf8(text);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    // The sink gets the text as passed in, not the UTF-8 copy, and runs on the calling thread
    // before this returns.
    if (g_sink != nullptr) g_sink(text, g_sinkContext);
}

}  // namespace platform
