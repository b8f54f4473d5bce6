#include "printing/printerport.h"

void ASKFORPORT() {}
void IFKEYPRESSED() {}
void WRITETOPRINTER(std::string_view, int) {}
void WRITELNTOPRINTER(std::string_view, int) {}
bool OPENPRINTER() { return false; }
void CLOSEPRINTER() {}
void PRINTERWRITELN(std::string_view) {}
void PRINTERONHALT() {}
