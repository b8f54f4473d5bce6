// The documentation viewer: read VANTOR.DOC on the screen or print it.
#pragma once

void LISTDOCS();
