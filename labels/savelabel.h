// The save dialog.
#pragma once

#include "labels/labelfile.h"

namespace labels {

// Asks whether to save current.label and, on Yes, for a directory and a name until the file is
// written or the user gives up. current.fileName becomes the full name formed from each
// answer (the one written after a save, the last one tried when the user gave up); after No
// at the first question it stays as it was.
void AskForSave(CurrentLabel& current, dos::Files& files);

}  // namespace labels
