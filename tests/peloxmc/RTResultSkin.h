// Test helper: the skin of the route result dialog in the pen panel's result area, for the dialog's tests.
#pragma once

namespace rtresultskin {

// The result area along the bottom of the panel (200 x 160): its three list buttons over the dialog, whose table
// fills it below a distance label and beside a close button. Rows are green in the panel's strip, the selected row
// olive while the table has the focus; the route line red and 5 pixels wide.
inline const char* const PANEL_LINES =
    "C_RESULTPANEL=com.tarnwell.peloxmc,MPenResultPanel,resultarea,0,0,2\nR_RESULTPANEL=0,70,200,90\n"
    "C_RTRESULT=com.tarnwell.peloxmc,MPenRTResultPanel,rtresult,0,0,3\nR_RTRESULT=0,16,200,74\n"
    "C_ROUTE_PAINTER=com.tarnwell.peloxmc,RoutePainter,#none,0,0,1\nR_ROUTE_PAINTER=0,0,1,1\n"
    "R_ROUTE_PAINTER_RP_COL_ROUTING=0,255,0,0\nROUTE_PAINTER_RP_ADDED_WIDTH=4\nROUTE_PAINTER_RP_DRAW_PHASE=5\n";

inline const char* const AREA =
    "IMAGE=none\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,9\n"
    "C_BTN_BOOKMARKS=mwt,LIButton,#none,0,0,1\nR_BTN_BOOKMARKS=0,0,40,16\nBTN_BOOKMARKS_ARGS=none,none,x\n"
    "C_BTN_GCRESULTS=mwt,LIButton,#none,0,0,1\nR_BTN_GCRESULTS=40,0,40,16\nBTN_GCRESULTS_ARGS=none,none,x\n"
    "C_BTN_RTRESULTS=mwt,LIButton,#none,0,0,1\nR_BTN_RTRESULTS=80,0,40,16\nBTN_RTRESULTS_ARGS=none,none,x\n"
    "PRESHOW=BTN_BOOKMARKS,BTN_GCRESULTS,BTN_RTRESULTS\n";

// Icon column 20, distance column 60 and lines of 10; 6 pixels a character.
inline const char* const DIALOG =
    "IMAGE=mappanel\nR_BGCOL=0,255,255,255\nR_FGCOL=0,0,0,0\nF_FONT=DejaVu Sans,0,9\n"
    "AVERAGECHARWIDTH=60\nTEXT=Then\nINTRO_TEXT=Route\n"
    "C_LBL_DIST=mwt,Label,#none,0,0,1\nR_LBL_DIST=0,0,150,14\nLBL_DIST_ARGS=x,0,0\n"
    "C_BTN_CLOSE=mwt,Button,#none,0,0,1\nR_BTN_CLOSE=160,0,40,14\n"
    "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenRouteDescriptionTable,#none,0,0,1\nR_LIST_RESULTS=0,14,200,60\n"
    "LIST_RESULTS_ARGS=RTBODY,none,none,none,none,none,none\nC_RTBODY=mwt,TablePanel,#none,5,5,1\nR_RTBODY=0,0,0,0\n"
    "LIST_RESULTS_PIXELWIDTH_COL0=20\nLIST_RESULTS_PIXELWIDTH_COL2=60\nLIST_RESULTS_ROWHEIGHT=10\n"
    "F_LR_REFCELL_FONT=DejaVu Sans,0,9\nF_LR_REFCELL_SEL_FONT=DejaVu Sans,0,9\nF_LR_REFCELL_ACT_FONT=DejaVu Sans,0,9\n"
    "R_LR_REFCELL_TILE0=0,0,8,8\nR_LR_REFCELL_IMG_TILE0=0,0,8,8\n"
    "R_LR_REFCELL_SEL_TILE0=96,0,8,8\nR_LR_REFCELL_SEL_IMG_TILE0=96,0,8,8\n"
    "R_LR_REFCELL_ACT_TILE0=160,0,8,8\nR_LR_REFCELL_ACT_IMG_TILE0=160,0,8,8\n"
    "R_DIR_2_S0=192,0,8,8\nR_EMPTY_S0=160,0,8,8\n"
    "PRESHOW=LBL_DIST,BTN_CLOSE,LIST_RESULTS\n";

} // namespace rtresultskin
