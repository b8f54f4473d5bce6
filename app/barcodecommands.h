// Barcodes on the page commands: the code in force (the command line's, else the settings'),
// the check of each label's data before anything is printed, and vantorel barcodes.
#pragma once

#include <iosfwd>
#include <string>

#include "app/commandline.h"
#include "app/settings.h"
#include "pages/templates.h"

namespace app {

// The settings' code where the command line gives none: its template, code and place.
void AddBarcodeSettings(PageOptions& options, const Settings& settings);

// The code a page job draws, when its options have one.
std::optional<pages::BarcodeChoice> BarcodeOf(const PageOptions& options);

// Sets print.lists.code to the rule that makes and checks each label's data on the sheet:
// kExitOk, or the usage error (told on err) of a label too small for the code.
int AddBarcodeRule(const std::string& command, const pages::Template& sheet, Print& print,
                   std::ostream& err);

// The code of a label file's lines; the fault names the file.
std::string LabelCode(const lists::CodeRule& rule, const labels::Label& label,
                      const std::string& file, std::string& fault);

// vantorel barcodes.
int RunBarcodes(std::ostream& out, std::ostream& err);

}  // namespace app
