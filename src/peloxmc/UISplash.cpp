// The command behind the splash dialog.
#include "peloxmc/UISplash.h"

UISplash::UISplash(CommandPanel* owner) : UICommand(owner) {}

int UISplash::handleEvent(int, MWORD, MWTComponent*) { return 1; }
