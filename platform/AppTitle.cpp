/*
 * Supplies the program's title as a fixed string.
 */
#include "platform/AppTitle.h"

std::string AfxGetAppTitle() {
    return "Vortiplex";
}
