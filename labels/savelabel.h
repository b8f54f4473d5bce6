// The save dialog.
#pragma once

namespace labels {

void AskForSave();

}  // namespace labels
