// The widget package object of global slot 7.
#include "mwt/MWTPackage.h"

#include "mbase/GlobalContext.h"
#include "mbase/String.h"

// Keeps the one package object in a global slot: init fills it, getInstance reads it, and deinit
// empties it before deleting, so the slot does not lead to a deleted object.
void MWTPackage::init() { GlobalContext::setSlot(GlobalContext::SLOT_WIDGETS, new MWTPackage); }

void MWTPackage::deinit()
{
    MWTPackage* package = getInstance();
    GlobalContext::setSlot(GlobalContext::SLOT_WIDGETS, nullptr);
    delete package;
}

MWTPackage* MWTPackage::getInstance()
{
    return static_cast<MWTPackage*>(GlobalContext::getSlot(GlobalContext::SLOT_WIDGETS));
}

String MWTPackage::getVersion() { return String(u"5.1.0.0"); }
