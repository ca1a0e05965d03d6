// The keypad's plain dialog of the GPS screens.
#include "peloxmc/KeyGpsDialog.h"

#include "peloxmc/UISettings.h"

bool KeyGpsDialog::instanceof(int classId) const
{
    return classId == OID_KEYPAD_DIALOG || MCDialog::instanceof(classId);
}
