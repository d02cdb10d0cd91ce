// The user's state folder: where a program keeps what should survive a restart but is neither a
// setting nor a document (an autosave). $XDG_STATE_HOME when it is set to an absolute path, else
// ~/.local/state, as the desktop's base-directory rules say; relative values are ignored there.
//
// Any thread: reads the environment, changes nothing.
#pragma once

#include <string>

// <state folder>/<strAppName>; empty when neither $XDG_STATE_HOME nor $HOME gives an absolute
// path.
std::string UserStateFolder(const std::string& strAppName);
