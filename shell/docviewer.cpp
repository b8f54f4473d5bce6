/*
 * Supplies LISTDOCS, the call behind topic 7 of the main menu.
 */
#include "shell/docviewer.h"

void LISTDOCS() {}
