// The application title, the caption of every message box and the name the settings are kept
// under.
#pragma once

#include <string>

std::string AfxGetAppTitle();
