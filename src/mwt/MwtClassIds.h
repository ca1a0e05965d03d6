// Class ids of the widget layer; they share numbers with other packages, so test only where the package is known.
#pragma once

constexpr int OID_APPCONTEXT = 261;
constexpr int OID_SKINRP = 601;
constexpr int OID_MWTCOMPONENT = 602;
constexpr int OID_BUTTON = 611;
constexpr int OID_LABEL = 612;
constexpr int OID_COMBOBOX = 613;
constexpr int OID_LIBUTTON = 614;
constexpr int OID_LIST = 615;
constexpr int OID_MENU = 616;
constexpr int OID_MENUACCELERATOR = 617;
constexpr int OID_MSGBOX = 618;
constexpr int OID_SCROLLBAR = 619;
constexpr int OID_SCROLLPANE = 620;
constexpr int OID_SLIDER = 621;
constexpr int OID_LISTBASE = 622;
constexpr int OID_TABLEPANEL = 624;
constexpr int OID_TREECELL = 627;
constexpr int OID_TREENODE = 628;
constexpr int OID_AWTPEER = 630;
