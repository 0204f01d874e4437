#pragma once
// The program entry: prepares the process-wide services in a fixed order, takes the
// command line from "./cmdline.txt" when that file exists, runs the application made by
// the game's factory and tears everything down again, with the leak report of engine
// objects on the debug output at the end. Always answers 0.

#include <string>

inline constexpr const char* BR_COMMAND_LINE_FILE = "./cmdline.txt";
inline constexpr unsigned int BR_COMMAND_LINE_FILE_BUFFER = 32768;
inline constexpr unsigned int BR_COMMAND_LINE_MAX = 1023;
inline constexpr const char* BR_NO_WINDOW_TEXT = "The application window could not be created.";

int BrProgramEntry(const char* pcCommandLine, int iShowMode);

// The program's arguments (without the program's name) joined by blanks, each one that
// holds a blank or a tab in double quotes.
std::string BrJoinArguments(int iArgCount, const char* const* ppcArgs);

// Reads the command-line file into pcBuffer (at most 1023 bytes, CR and LF as blanks,
// terminated). False when the file cannot be opened.
bool BrReadCommandLineFile(char* pcBuffer, unsigned int uiSize);
