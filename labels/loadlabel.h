// The load dialog.
#pragma once

namespace labels {

void AskForLoad();

}  // namespace labels
