#pragma once
// Telling the person at the machine: message boxes, and text for the developer
// (what a debugger's output window would show).

#include <string_view>

namespace platform {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxIcon { None, Information, Warning, Error };
enum class MessageBoxResult { Ok, Cancel, Yes, No };

// True when a desktop is there to show windows on.
bool HasDisplay();

// Shows a modal box and waits for the answer. Text and caption are narrow (Windows-1252).
// Without a display the box is written to standard error and the first button is the answer.
MessageBoxResult ShowMessageBox(std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// Developer text: written to standard error and passed to the installed sink (the log).
using DebugOutputSink = void (*)(std::string_view text, void* context);
void SetDebugOutputSink(DebugOutputSink sink, void* context);
void DebugOutput(std::string_view text);

}  // namespace platform
