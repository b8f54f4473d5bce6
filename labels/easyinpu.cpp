/*
 * Defines the shared input options and Esc flag, and resets them.
 */
#include "labels/easyinpu.h"

OPTIONSTYPE OPTIONS;
bool ESCAPED = false;

void EASYINPUT_INIT() {
    OPTIONS = OPTIONSTYPE{};
    ESCAPED = false;
}

void INPUTSTRING(std::string& s, std::string_view, int, int, int) { s.clear(); }
