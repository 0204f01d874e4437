#pragma once
// The user's own folders, found the way the desktop finds them (the XDG base-directory
// and user-directory conventions). Every answer is an absolute path with '/' separators
// and no trailing separator. The environment is read on every call, so a changed
// variable is seen at once.

#include <string>
#include <vector>

namespace platform {

// $HOME, or the home folder of the password database when the variable is unset, empty
// or not absolute; empty only when neither names one.
std::string HomeFolder();

// $XDG_CONFIG_HOME, else <home>/.config; empty only when there is no home folder.
std::string ConfigHomeFolder();

// The machine's configuration folders, most important first: the absolute entries of
// $XDG_CONFIG_DIRS (':'-separated), else "/etc/xdg".
std::vector<std::string> ConfigSearchFolders();

// Where the user keeps documents: XDG_DOCUMENTS_DIR from <config home>/user-dirs.dirs
// (with $HOME expanded), else <home>/Documents when that folder exists, else <home>.
// Never the root folder, however spelt: a user whose home is "/" (service accounts) gets a private
// folder "caremont-<uid>" in $TMPDIR (when absolute) or /tmp, made on first use, so that whatever the game creates
// inside stays out of the root. That folder is used only when it is a real folder (not a
// link) owned by the user with mode 0700; otherwise the answer is empty (no documents
// folder is usable) and the debug output says why.
std::string DocumentsFolder();

}  // namespace platform
