// The widget package's class factory.
#include "mwt/MWTClassFactory.h"

#include "mbase/String.h"
#include "mwt/AWTPeer.h"
#include "mwt/Button.h"
#include "mwt/ComboBox.h"
#include "mwt/LIButton.h"
#include "mwt/Label.h"
#include "mwt/List.h"
#include "mwt/MWTComponent.h"
#include "mwt/Menu.h"
#include "mwt/MenuAccelerator.h"
#include "mwt/MsgBox.h"
#include "mwt/ScrollPane.h"
#include "mwt/Scrollbar.h"
#include "mwt/Slider.h"
#include "mwt/TabPanel.h"
#include "mwt/TablePanel.h"
#include "mwt/TextField.h"
#include "mwt/TreeCell.h"

namespace {

// Gives the constructor call of each widget class one plain function type, so that a table row can
// hold it as a pointer.
template <class T>
Object* make()
{
    return new T;
}

// Suffixes in the order they are tested; a null maker is a widget class this build does not have yet.
struct Row {
    // Matched against the end of the class name. The leading dot keeps ".Button" from matching
    // "com.tarnwell.mwt.LIButton"; the "AWTPeer" row has no dot.
    const MCHAR* suffix;
    Object* (*maker)();
};

const Row ROWS[] = {
    {u".Button", make<Button>},          {u".Slider", make<Slider>},          {u".MWTComponent", make<MWTComponent>},
    {u".LIButton", make<LIButton>},      {u".ComboBox", make<ComboBox>},        {u".Label", make<Label>},
    {u".List", make<List>},              {u".Menu", make<Menu>},              {u".MenuAccelerator", make<MenuAccelerator>},
    {u".MsgBox", make<MsgBox>},          {u".Scrollbar", make<Scrollbar>},    {u".ScrollPane", make<ScrollPane>},
    {u".TablePanel", make<TablePanel>},  {u".TabPanel", make<TabPanel>},        {u".TextField", make<TextField>},
    {u".TreeCell", make<TreeCell>},      {u"AWTPeer", make<AWTPeer>},
};

} // namespace

// The caller owns the new object, which is only constructed here: name, anchors and skin are set
// afterwards by the creating widget. "com.tarnwell.mwt.List" passes the prefix test and reaches
// the ".List" row; a foreign prefix or an unlisted ending gives null.
Object* MWTClassFactory::createInstance(const String& className)
{
    if (!className.startsWith(u"com.tarnwell.mwt.", 0))
        return nullptr;
    for (const Row& row : ROWS) {
        if (!className.endsWith(row.suffix))
            continue;
        return row.maker ? row.maker() : nullptr;
    }
    return nullptr;
}
