// The documentation viewer: VANTOR.DOC in the current directory, read page by page on the
// screen or printed line by line. A missing file ends the program with exit code 10.
#pragma once

void LISTDOCS();
