#!/usr/bin/env bash
# Draws the default skin into a skin folder at a scale (1: the normal variant, 2: ".high" for screens above 190 dpi):
# one image strip "skin.gif" and the property files of the main panel, its toolbar, menu and result panel, and the
# dialogs (splash, terms of use, About page, message box, address search and results, my places and the name a place is kept under,
# search nearby, route description, settings, point of interest groups, map layers, the GPS receivers to choose from,
# the tracking service's text message)
# and the GPS status line. The toolbar icons are the SVG files in icons/ (rendered with rsvg-convert), the
# rest is drawn with ImageMagick; all colours come from the palette below.
#
#   make-skin.sh FOLDER SCALE
set -euo pipefail

out=${1:?skin folder}
s=${2:?scale}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The palette: a dark blue for bars and buttons, orange for what is chosen, light grey surfaces, dark text.
BAR=#1F4E79
BAR_DARK=#143552
ACCENT=#F28C28
SURFACE=#F4F6F8
LINE=#B8C2CC
TEXT=#1A1A1A
MUTED=#9AA3AC
TEXT_OFF=#E2E6EA
WHITE=#FFFFFF
ROW_CHOSEN=#FBE1C6
START=#2E9E4F
DEST=#D03030
ROUTE=#D81B8C
PLACE=#7B2FA0
# The same as skin colour entries ("0,red,green,blue").
rgb() { printf '0,%d,%d,%d' "0x${1:1:2}" "0x${1:3:2}" "0x${1:5:2}"; }

# Sizes at scale 1; every coordinate below is multiplied by s.
B=26      # a toolbar button cell
ICON=18   # the icon inside it
TH=30     # the toolbar's height
P=24      # a nine-part piece (corner 8, middle 8)
TEXT_PX=11
TITLE_PX=13
BTN_W=64  # a dialog button
BTN_H=22
FIELD_H=22
ROW_H=20

icons=(zoomin zoomout back forward panmode myloc gpscon rocket mode3d playpause home surfhelp menu nexttool resultlist
       routestart routedest calc gpsnav image)
# Strip layout: four rows of toolbar buttons (normal, pressed, selected, disabled), one row of nine-part pieces
# and small images, one row of turn arrows, then the splash logo.
piece_y=$((4 * B))
turn_y=$((piece_y + P))
logo_y=$((turn_y + P))
LOGO=96
small_x=$((8 * P))
check_x=$((LOGO + 8))
strip_w=$((${#icons[@]} * B))
strip_h=$((logo_y + LOGO))

# A rectangle entry value at scale: x,y,w,h.
rect() { echo "$((($1) * s)),$((($2) * s)),$((($3) * s)),$((($4) * s))"; }

# The strip is one SVG drawing in scale-1 units, rendered once at the scale.
icon_body() { sed '1d;$d' "$here/icons/$1.svg"; }
line_style='fill="none" stroke-linecap="round" stroke-linejoin="round"'
state_fill=("$BAR" "$BAR_DARK" "$ACCENT" "$MUTED")
{
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' \
    "$((($strip_w) * s))" "$((($strip_h) * s))" "$strip_w" "$strip_h"
  # Toolbar buttons: a rounded square in the state's colour with the white icon.
  for row in 0 1 2 3; do
    for k in "${!icons[@]}"; do
      x=$((k * B)); y=$((row * B))
      printf '<rect x="%d" y="%d" width="%d" height="%d" rx="4" fill="%s"/>\n' $((x + 1)) $((y + 1)) $((B - 2)) $((B - 2)) \
        "${state_fill[$row]}"
      printf '<g transform="translate(%d %d) scale(0.75)" stroke="%s" stroke-width="2.4" %s>\n%s\n</g>\n' \
        $((x + (B - ICON) / 2)) $((y + (B - ICON) / 2)) "$WHITE" "$line_style" "$(icon_body "${icons[$k]}")"
    done
  done
  # Nine-part pieces, P square each: dialog frame, button, pressed button, disabled button, text field, list row,
  # chosen list row, bar.
  k=0
  for piece in "$SURFACE $BAR 6" "$BAR $BAR_DARK 5" "$ACCENT $BAR_DARK 5" "$MUTED $MUTED 5" "$WHITE $LINE 3" \
               "$WHITE $WHITE 0" "$ROW_CHOSEN $ROW_CHOSEN 0" "$BAR $BAR 0"; do
    read -r fill stroke radius <<< "$piece"
    printf '<rect x="%s.5" y="%s.5" width="%d" height="%d" rx="%d" fill="%s" stroke="%s" stroke-width="1"/>\n' \
      $((k * P)) "$piece_y" $((P - 1)) $((P - 1)) "$radius" "$fill" "$stroke"
    k=$((k + 1))
  done
  # The empty icon, the fallback icon and the window icon, 16 square each.
  printf '<rect x="%d" y="%d" width="16" height="16" fill="%s"/>\n' "$small_x" "$piece_y" "$WHITE"
  printf '<circle cx="%d" cy="%d" r="6" fill="#D03030"/>\n' $((small_x + 24)) $((piece_y + 8))
  printf '<rect x="%d" y="%d" width="16" height="16" rx="3" fill="%s"/>\n' $((small_x + 32)) "$piece_y" "$BAR"
  # The route's flags on the map, 16 square each: start, destination and stop, a pennant on a dark pole on a white
  # badge (the cells are copied out of the strip without its transparency).
  k=0
  for fill in "$START" "$DEST" "$ACCENT"; do
    x=$((small_x + 48 + 16 * k))
    printf '<rect x="%d.5" y="%d.5" width="15" height="15" fill="%s" stroke="%s" stroke-width="1"/>\n' "$x" "$piece_y" \
      "$WHITE" "$TEXT"
    printf '<path d="M%d.5 %d.5v11" stroke="%s" stroke-width="1.6"/>\n' $((x + 4)) $((piece_y + 2)) "$TEXT"
    printf '<path d="M%d %dh8l-2 3 2 3h-8z" fill="%s"/>\n' $((x + 5)) $((piece_y + 3)) "$fill"
    k=$((k + 1))
  done
  # The phone's position on the map, 16 square: a blue dot in a white ring.
  printf '<circle cx="%d" cy="%d" r="7" fill="%s"/>\n' $((small_x + 104)) $((piece_y + 8)) "$WHITE"
  printf '<circle cx="%d" cy="%d" r="5" fill="%s"/>\n' $((small_x + 104)) $((piece_y + 8)) "$BAR"
  # The tick of a menu entry that is on, 12 square, an orange check; the 12 square beside it stays empty: the mark
  # of the entries that have no on and off.
  printf '<path d="M%d %dl3 3 6-7" stroke="%s" stroke-width="2.4" %s/>\n' $((small_x + 113)) $((piece_y + 6)) \
    "$ACCENT" "$line_style"
  # The turn arrows: one arrow turned to each turn angle (right turns negative, as the route answers count them),
  # the two U-turns bent to their side.
  angles=(0 -35 -90 -100 -180 180 100 90 35)
  for k in "${!angles[@]}"; do
    a=${angles[$k]}
    case $a in
      -180) shape='<path d="M9 21V9a4 4 0 0 1 8 0v5M14 11l3 3 3-3"/>' ;;
      180) shape='<path d="M15 21V9a4 4 0 0 0-8 0v5M4 11l3 3 3-3"/>' ;;
      *) shape="<g transform=\"rotate($((-a)) 12 14)\"><path d=\"M12 22V5M6 11l6-6 6 6\"/></g>" ;;
    esac
    printf '<g transform="translate(%d %d) scale(0.8333)" stroke="%s" stroke-width="2.6" %s>%s</g>\n' \
      $((k * P + 2)) $((turn_y + 2)) "$BAR" "$line_style" "$shape"
  done
  # Beside the arrows: a place of a list on the map (a purple dot in a white ring, 16 square), the chosen one (20
  # square, with a white middle), and the icon of a place kept from the user's account (an orange star, 16 square).
  loc_x=$((9 * P))
  printf '<circle cx="%d" cy="%d" r="7" fill="%s"/>\n' $((loc_x + 8)) $((turn_y + 8)) "$WHITE"
  printf '<circle cx="%d" cy="%d" r="5" fill="%s"/>\n' $((loc_x + 8)) $((turn_y + 8)) "$PLACE"
  printf '<circle cx="%d" cy="%d" r="9.5" fill="%s"/>\n' $((loc_x + 26)) $((turn_y + 10)) "$WHITE"
  printf '<circle cx="%d" cy="%d" r="8" fill="%s"/>\n' $((loc_x + 26)) $((turn_y + 10)) "$PLACE"
  printf '<circle cx="%d" cy="%d" r="3" fill="%s"/>\n' $((loc_x + 26)) $((turn_y + 10)) "$WHITE"
  printf '<path d="M%d %dl2.4 4.8 5.2.8-3.8 3.7.9 5.2-4.7-2.5-4.7 2.5.9-5.2-3.8-3.7 5.2-.8z" fill="%s"/>\n' \
    $((loc_x + 48)) $((turn_y + 1)) "$ACCENT"
  # The splash logo: a pin on a round blue field.
  cx=$((LOGO / 2)); cy=$((logo_y + LOGO / 2))
  printf '<circle cx="%d" cy="%d" r="%d" fill="%s"/>\n' "$cx" "$cy" $((LOGO / 2 - 2)) "$BAR"
  printf '<path d="M%d %d a20 20 0 0 1 40 0 c0 14 -20 36 -20 36 s-20 -22 -20 -36z" fill="%s"/>\n' \
    $((cx - 20)) $((cy - 8)) "$ACCENT"
  printf '<circle cx="%d" cy="%d" r="8" fill="%s"/>\n' "$cx" $((cy - 8)) "$WHITE"
  # A check box right of the logo, 12 square, empty and ticked.
  for k in 0 1; do
    printf '<rect x="%d.5" y="%d.5" width="11" height="11" rx="2" fill="%s" stroke="%s" stroke-width="1"/>\n' \
      $((check_x + 16 * k)) "$logo_y" "$WHITE" "$BAR"
  done
  printf '<path d="M%d %dl3 3 5-6" stroke="%s" stroke-width="2" %s/>\n' $((check_x + 18)) $((logo_y + 6)) "$ACCENT" \
    "$line_style"
  echo '</svg>'
} > "$work/strip.svg"
rsvg-convert "$work/strip.svg" -o "$work/strip.png"
# A GIF keeps one transparent colour: half-covered edge pixels become opaque.
convert "$work/strip.png" -channel A -threshold 50% +channel +dither -colors 255 "$out/skin.gif"
cp "$out/skin.gif" "$out/fallback.gif"

# Entry helpers.
state_rect() { rect $(($2 * B)) $(($1 * B)) "$B" "$B"; }   # row index
button_surfaces() { # NAME icon-index toggle
  echo "R_$1_S0=$(state_rect 0 "$2")"
  echo "R_$1_S1=$(state_rect 1 "$2")"
  [ "$3" = toggle ] && echo "R_$1_S2=$(state_rect 2 "$2")" && echo "R_$1_S3=$(state_rect 1 "$2")" && echo "$1_DS=1"
  echo "R_$1_S4=$(state_rect 3 "$2")"
}
# A row of toolbar buttons right of the menu button, all shown.
toolbar_buttons() { # NAME:icon-index:kind ...
  local x=$((B + 4)) shown=""
  for entry in "$@"; do
    IFS=: read -r name index kind <<< "$entry"
    echo "C_$name=mwt,Button,#none,0,1,1"
    echo "R_$name=$((($x) * s)),0,$((($B) * s)),$((($B) * s))"
    button_surfaces "$name" "$index" "$kind"
    x=$((x + B))
    shown="$shown,$name"
  done
  echo "PRESHOW=${shown#,}"
}
nine() { # PREFIX piece-index state
  local x=$(($2 * P))
  echo "R_$1S$3=$(rect $x $piece_y $P $P)"
  echo "R_$1IS$3=$(rect $((x + 8)) $((piece_y + 8)) 8 8)"
  echo "R_$1TILE$3=$(rect $((x + 8)) $((piece_y + 8)) 8 8)"
}
# The common look of a dialog: its colours and fonts and its framed surface.
dialog_head() { # comment
  echo "# $1"
  echo "IMAGE=none"
  echo "R_BGCOL=$(rgb $SURFACE)"
  echo "R_FGCOL=$(rgb $TEXT)"
  echo "R_FGCOL_PRESSED=$(rgb $WHITE)"
  echo "R_DISCOL=$(rgb $MUTED)"
  echo "F_FONT=DejaVu Sans,0,$((($TEXT_PX) * s))"
  echo "F_TITLE=DejaVu Sans,1,$((($TITLE_PX) * s))"
  nine "" 0 0
}
# A push button with a text (LIButton: image, font, text; the text centred).
text_button() { # NAME text x y anchor-h anchor-v width
  echo "C_$1=mwt,LIButton,#none,${5:-0},${6:-0},1"
  echo "R_$1=$(rect "$3" "$4" "${7:-$BTN_W}" $BTN_H)"
  echo "$1_ARGS=none,none,$2"
  echo "$1_LIPOS=0,0,0,0,1,1,0,0,0,0"
  # White words in every state: normal, pressed or focused, and chosen; pale grey on the grey of a disabled one.
  echo "R_$1_FGCOL=$(rgb $WHITE)"
  echo "R_$1_FGCOL_HL=$(rgb $WHITE)"
  echo "R_$1_FGCOL_PRESSED=$(rgb $WHITE)"
  echo "R_$1_DISCOL=$(rgb $TEXT_OFF)"
  nine "$1_" 1 0
  nine "$1_" 2 1
  nine "$1_" 3 4
}
label() { # NAME text x y [font]
  echo "C_$1=mwt,Label,#none,0,0,1"
  echo "R_$1=$((($3) * s)),$((($4) * s)),-1,-1"
  echo "$1_ARGS=$2,0,0"
  [ -n "${5:-}" ] && echo "F_$1_FONT=DejaVu Sans,1,$((($TITLE_PX) * s))"
  return 0
}
field() { # NAME x y w
  echo "C_$1=mwt,TextField,#none,0,0,1"
  echo "R_$1=$(rect "$2" "$3" "$4" $FIELD_H)"
  nine "$1_" 4 0
}
# A drop-down list: the field, the list that drops, its rows.
combo() { # NAME x y w
  echo "C_$1=mwt,ComboBox,#none,0,0,1"
  echo "R_$1=$(rect "$2" "$3" "$4" $FIELD_H)"
  echo "$1_ARGS=CBFIELD,none,none,CBPOP,0,-4"
}
combo_parts() {
  echo "C_CBFIELD=mwt,LIButton,#none,3,3,1"
  echo "R_CBFIELD=0,0,0,0"
  echo "CBFIELD_ARGS=none,none,x"
  echo "CBFIELD_LIPOS=0,0,0,0,0,1,$(((6) * s)),0,0,0"
  nine CBFIELD_ 4 0
  echo "C_CBPOP=mwt,List,#none,0,0,3"
  echo "R_CBPOP=0,0,0,0"
  echo "CBPOP_ARGS=CBBODY,none,none,none,none,none,none"
  echo "CBPOP_LIST_ARGS=CBROW,CBROWSEL,none,$((($ROW_H) * s))"
  nine CBPOP_ 0 0
  echo "C_CBBODY=mwt,TablePanel,#none,5,5,1"
  echo "R_CBBODY=0,0,0,0"
  for row in CBROW:5 CBROWSEL:6; do
    echo "C_${row%:*}=mwt,LIButton,#none,0,0,2"
    echo "R_${row%:*}=0,0,0,0"
    echo "${row%:*}_ARGS=none,none,row"
    echo "${row%:*}_LIPOS=0,0,0,0,0,1,$(((6) * s)),0,0,0"
    echo "R_${row%:*}_TILE0=$(rect $((${row#*:} * P + 8)) $((piece_y + 8)) 8 8)"
  done
}
# The countries the data set offers (its "availablectry").
countries() {
  echo "T_CTRY_IDS=gb|de|ae"
  echo "T_CTRY_ITEMS=United Kingdom|Germany|United Arab Emirates"
}
# The row of buttons along a result list's foot that make the chosen place the route's start, a stop or its end,
# and the route's calculation.
route_buttons() {
  local b x=4
  for b in BTN_START:From BTN_VIA:Via BTN_DEST:To BTN_CALC:Route; do
    text_button "${b%%:*}" "${b#*:}" "$x" 30 0 2 52
    x=$((x + 52 + 4))
  done
}
# A result list NAME: its body, and the rows of its cells: text and icon rows, normal, chosen while the list has
# the focus, and chosen. A plain list takes its cells and row height from NAME_LIST_ARGS, a table from the row names
# and NAME_ROWHEIGHT.
list_rows() { # NAME [TEXT_X]
  echo "${1}_ARGS=LBODY,none,none,none,none,none,none"
  echo "${1}_LIST_ARGS=LR_REFCELL,LR_REFCELL_SEL,LR_REFCELL_ACT,$((($ROW_H) * s))"
  list_cells "$@"
  echo "${1}_ROWHEIGHT=$((($ROW_H) * s))"
}
# The body and the row cells of a list.
list_cells() { # NAME [TEXT_X]
  local name text_x=${2:-6}
  echo "C_LBODY=mwt,TablePanel,#none,5,5,1"
  echo "R_LBODY=0,0,0,0"
  for name in LR_REFCELL LR_REFCELL_IMG LR_REFCELL_SEL LR_REFCELL_SEL_IMG LR_REFCELL_ACT LR_REFCELL_ACT_IMG; do
    echo "C_$name=mwt,LIButton,#none,0,0,2"
    echo "R_$name=0,0,0,0"
    echo "${name}_ARGS=none,none,row"
    echo "${name}_LIPOS=0,1,$(((4) * s)),0,0,1,$((($text_x) * s)),0,0,0"
    # Dark words on the white and on the chosen row alike.
    echo "R_${name}_FGCOL=$(rgb $TEXT)"
    echo "R_${name}_FGCOL_HL=$(rgb $TEXT)"
    echo "R_${name}_FGCOL_PRESSED=$(rgb $TEXT)"
    case $name in
      *SEL*|*ACT*) echo "R_${name}_TILE0=$(rect $((6 * P + 8)) $((piece_y + 8)) 8 8)" ;;
      *) echo "R_${name}_TILE0=$(rect $((5 * P + 8)) $((piece_y + 8)) 8 8)" ;;
    esac
  done
}

# A location table NAME: the cells of a list, three lines of text a row wrapped at the skin's average character
# width, the icon and distance columns, the (clear) empty icon, and a scroll bar along its right edge.
location_table() { # NAME
  echo "${1}_ARGS=LBODY,none,none,none,none,none,LVBAR"
  list_cells "$1"
  echo "${1}_ROWHEIGHT=$((($TEXT_PX + 2) * s))"
  echo "${1}_AVERAGECHARWIDTH=$(((48) * s))"
  echo "${1}_COLWIDTH0=$(((24) * s))"
  echo "${1}_COLWIDTH2=$(((32) * s))"
  # A row without icon shows none: its empty image is a clear part of the strip.
  echo "R_EMPTY_S0=$(rect $((9 * P + 64)) $turn_y 16 16)"
  echo "C_LVBAR=mwt,Scrollbar,#none,0,0,2"
  echo "R_LVBAR=$(rect 6 0 6 0)"
  echo "LVBAR_ARGS=none,none,LTHUMB,$(((12) * s)),V"
  echo "R_LVBAR_TILE0=$(rect $((3 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "R_LTHUMB_TILE0=$(rect $((7 * P + 8)) $((piece_y + 8)) 8 8)"
}

W=232 # a dialog's width at scale 1 (the normal screen is 240 wide)

{
  echo "# The main panel: the map, the toolbar at the bottom with the menu button, the menu, the result panel, and"
  echo "# the dialogs opened over the map by their ids."
  echo "IMAGE=skin"
  echo "R_BGCOL=$(rgb $SURFACE)"
  echo "R_FGCOL=$(rgb $TEXT)"
  echo "R_FGCOL_PRESSED=$(rgb $WHITE)"
  echo "R_DISCOL=$(rgb $MUTED)"
  echo "F_FONT=DejaVu Sans,0,$((($TEXT_PX) * s))"
  echo "R_CANVAS=0,0,0,0"
  echo "R_CANVASBGCOL=0,242,239,230"
  echo "R_EMPTY_S0=$(rect $small_x $piece_y 16 16)"
  echo "R_WINDOWICON=$(rect $((small_x + 32)) $piece_y 16 16)"
  echo "MRC_FALLBACK_ICON=skins\\$(basename "$out")\\fallback"
  echo "HS_MRC_FALLBACK_ICON=$(((8) * s)),$(((8) * s))"
  echo "minMemAppstart=1200"
  echo "minMem=200"
  echo "C_TILES=com.tarnwell.peloxmc,TilesComponent,#none,0,0,1"
  echo "R_TILES=$(rect 0 0 1 1)"
  echo "C_MRC=com.tarnwell.pelox.mrc,MRC,#none,0,0,1"
  echo "R_MRC=$(rect 0 0 1 1)"
  echo "C_ROUTE_PAINTER=com.tarnwell.peloxmc,RoutePainter,#none,0,0,1"
  echo "R_ROUTE_PAINTER=$(rect 0 0 1 1)"
  echo "R_ROUTE_PAINTER_RT_START_IMG=$(rect $((small_x + 48)) $piece_y 16 16)"
  echo "R_ROUTE_PAINTER_RT_DEST_IMG=$(rect $((small_x + 64)) $piece_y 16 16)"
  echo "R_ROUTE_PAINTER_RT_VIA_IMG=$(rect $((small_x + 80)) $piece_y 16 16)"
  # The route over the roads, in a colour no road or place has.
  echo "R_ROUTE_PAINTER_RP_COL_ROUTING=$(rgb $ROUTE)"
  echo "ROUTE_PAINTER_RP_ADDED_WIDTH=$(((3) * s))"
  echo "ROUTE_PAINTER_RP_DRAW_PHASE=30"
  # The scale bar over the map's bottom left corner, just above the toolbar.
  echo "C_SCALE=com.tarnwell.mwtmaplet,Scalebar,#none,0,2,1"
  echo "R_SCALE=$(((6) * s)),$((($((TH + 30))) * s)),$(((100) * s)),$(((24) * s))"
  echo "F_SCALE_FONT=DejaVu Sans,1,$((($TEXT_PX) * s))"
  # The tiles, the scale bar and the map commands are there from the start: the panel's set-up starts the tile
  # service.
  # The info bubble over the map: the texts of the places at a point tapped with the stylus (the left button), white
  # with a blue frame; lines that call or open a page in blue, the chosen one on orange.
  echo "LEFTBUTTON_SHOWS_INFO=1"
  echo "C_MAPMARKER=com.tarnwell.mwtmaplet,MultilineMapMarker,#none,0,0,1"
  echo "R_MAPMARKER=$(rect 0 0 1 1)"
  echo "F_MARKER=DejaVu Sans,0,$((($TEXT_PX) * s))"
  echo "HIGHRESSCALE=$s"
  echo "R_COL_BG=$(rgb $WHITE)"
  echo "R_COL_OL=$(rgb $BAR)"
  echo "R_COL_OL_TOOLTIP=$(rgb $BAR)"
  echo "R_COL_FONT=$(rgb $TEXT)"
  echo "R_COL_FONT_URL=$(rgb $BAR)"
  echo "R_COL_FONT_URL_HIGH=$(rgb $TEXT)"
  echo "R_COL_BG_HIGH=$(rgb $ROW_CHOSEN)"
  echo "R_COL_UNDERLINE_HIGH=$(rgb $ACCENT)"
  # The phone's position on the map, and the GPS status line along the top of the map.
  echo "C_OBJECTHANDLER=com.tarnwell.peloxmc,PeloxMCObjectHandler,#none,0,0,1"
  echo "R_OBJECTHANDLER=$(rect 0 0 1 1)"
  # The places of the lists below the map, each marked on the map; the chosen one larger.
  echo "R_LOC_IMG=$(rect $((9 * P)) $turn_y 16 16)"
  echo "R_LOC_IMG_SEL=$(rect $((9 * P + 16)) $turn_y 20 20)"
  echo "R_GPS_IMG=$(rect $((small_x + 96)) $piece_y 16 16)"
  echo "C_GPSSTATE=com.tarnwell.peloxmc,MGpsState,gpsstate,3,0,2"
  echo "R_GPSSTATE=$(rect 4 4 4 18)"
  # The tracking service sends its questions and text messages to these two by name.
  echo "C_TRACKING_QUESTION=com.tarnwell.peloxmc,MMCRemoteYesNoDialog,#none,0,0,1"
  echo "R_TRACKING_QUESTION=$(rect 0 0 1 1)"
  echo "C_TRACKING_MESSAGE=com.tarnwell.peloxmc,MMCRemoteSendMessage,#none,0,0,1"
  echo "R_TRACKING_MESSAGE=$(rect 0 0 1 1)"
  # The 3-D route control, hidden until its menu entry shows it: a strip along the top of the map that tells how far
  # the flight over the route has been prepared, then draws the heights it flies at. While it flies, the distance
  # still to go (and the street flown, where the route names it) stands beside its place on the map. The guidance's
  # turn text over the map takes its font.
  echo "C_M3DROUTE=com.tarnwell.pelox.m3d,M3DRouteControl,#none,3,0,1"
  echo "R_M3DROUTE=$(rect 4 26 4 24)"
  echo "R_M3DROUTE_DISPLAY=$(rect 0 0 232 24)"
  echo "R_M3DROUTE_BACKGROUNDCOL=$(rgb $SURFACE)"
  echo "R_M3DROUTE_DISPLAYCOL=$(rgb $TEXT)"
  echo "F_M3DROUTE_FONT=DejaVu Sans,1,$((($TITLE_PX) * s))"
  echo "F_M3DROUTE_POS_INDICATOR=DejaVu Sans,1,$((($TITLE_PX) * s))"
  echo "F_M3DROUTE_POS_INDICATOR_SMALL=DejaVu Sans,0,$((($TEXT_PX) * s))"
  echo "M3DROUTE_T_NOROUTE=No flight yet"
  echo "M3DROUTE_T_CALCULATING=Preparing the flight"
  echo "M3DROUTE_T_REMAINING=to go"
  # The flight at half the road types' own speeds: a few kilometres of the town take a quarter of a minute.
  echo "M3DROUTE_FLIGHT_SPEED=50"
  # The satellite pictures over the map, from the demo's image server (its port set by the run script).
  echo "C_SATIMAGEEXTENSION=com.tarnwell.peloxmc,SatImageExtension,#none,0,0,1"
  echo "R_SATIMAGEEXTENSION=$(rect 0 0 1 1)"
  echo "SATIMAGE=127.0.0.1:26102/satimage?service=aerial"
  # Texts the client puts into its boxes: the import's question after the device's id and its failures (a "|"
  # breaks the line), and the update check's outcome.
  echo "MYPELOX_ASKUSER_TEXT=|Import the places and routes|kept in your account?"
  echo "MYPELOX_NO_ADDRESSES_AVAILABLE=Your account keeps|no places yet."
  echo "MYPELOX_AUTHENTICATION_FAILED=Your account could|not be signed in to."
  echo "UPDATECHECK_INFO_MOSTRECENT=You have the newest version."
  echo "UPDATECHECK_INFO_NEWVERSION=A newer version is available."
  echo "UPDATECHECK_INFO_OUTOFDATE=This version is out of date."
  echo "UPDATECHECK_INFO_ERROR=The update check failed."
  echo "UPDATECHECK_ERR_ERROR=The update check failed."
  echo "PRELOAD=MRC,MAPMARKER,TRACKING_QUESTION,TRACKING_MESSAGE,M3DROUTE,SATIMAGEEXTENSION"
  echo "PRESHOW=TBAR_BACK,TILES,SCALE"
  echo "C_KEYHANDLER=com.tarnwell.peloxmc,MMCKeyHandler,#none,0,0,1"
  echo "R_KEYHANDLER=$(rect 0 0 1 1)"
  # The arrow keys scroll the map: half a screen a second at first, up to twice that after two seconds held.
  echo "SCROLLSPEED=0.5,2000,0.0005"
  # The toolbar's + and - (and the zoom keys) zoom 15 percent of the zoom range a second at first, 35 after two
  # seconds held; the rocket peeks out at 40 a second and rests 600 ms at the far point; in 3-D the arrow keys tilt
  # and turn the view (radians a second, growing for a second and a half).
  echo "ZOOMSPEED=15,2000,0.01"
  echo "ROCKETSPEED=40,300,600,0"
  echo "ROTATEXSPEED=0.5,1500,0.0005"
  echo "ROTATEZSPEED=0.8,1500,0.001"
  # The bare bar under the toolbar: what shows, and takes the taps, while the toolbar is hidden (before the terms are
  # accepted).
  echo "C_TBAR_BACK=mwt,MWTComponent,toolbarback,3,2,2"
  echo "R_TBAR_BACK=0,$((($TH) * s)),0,$((($TH) * s))"
  echo "C_TBAR=com.tarnwell.peloxmc,PeloxMCToolbar,toolbar,3,2,2"
  echo "R_TBAR=0,$((($TH) * s)),0,$((($TH) * s))"
  # The second toolbar, in the first one's place while "NEXTTOOL" has switched to it; made at its first use, over the
  # bare bar.
  echo "C_TBAR2=com.tarnwell.peloxmc,PeloxMCToolbar2,toolbar2,3,2,2"
  echo "R_TBAR2=0,$((($TH) * s)),0,$((($TH) * s))"
  echo "C_BTN_MENU=mwt,Button,#none,0,2,3"
  echo "R_BTN_MENU=$(((2) * s)),$((($((TH - (TH - B) / 2))) * s)),$((($B) * s)),$((($B) * s))"
  button_surfaces BTN_MENU 12 push
  echo "C_MENU=mwt,Menu,#none,0,0,3"
  # The menu opens above the toolbar: the menu button below it stays free to close it.
  echo "R_MENU=0,-$((($TH) * s)),$(((180) * s)),$(((40) * s))"
  echo "MENU_MENU_ARGS=MITEM,MSUB,MSEP,none,$((($ROW_H) * s)),$(((5) * s)),$(((4) * s))"
  echo "R_MENU_MENU_INS=$(((4) * s)),$(((4) * s)),$(((4) * s)),$(((4) * s))"
  nine MENU_ 0 0
  # An entry: its mark (empty, or the tick of an entry that is on, named as the entry's icon "TICK") left of the
  # words.
  echo "C_MITEM=mwt,LIButton,#none,0,0,1"
  echo "MITEM_ARGS=NOMARK,none,Item"
  echo "MITEM_LIPOS=0,1,$(((4) * s)),0,0,1,$(((20) * s)),0,0,0"
  echo "R_NOMARK_S0=$(rect $((small_x + 128)) $piece_y 12 12)"
  echo "R_TICK_S0=$(rect $((small_x + 112)) $piece_y 12 12)"
  echo "R_MITEM_TILE0=$(rect $((5 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "R_MITEM_TILE1=$(rect $((6 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "C_MSUB=mwt,LIButton,#none,0,0,1"
  echo "MSUB_ARGS=none,none,Sub"
  echo "MSUB_LIPOS=0,1,0,0,0,1,$(((20) * s)),0,0,0"
  echo "R_MSUB_TILE0=$(rect $((5 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "R_MSUB_TILE1=$(rect $((6 * P + 8)) $((piece_y + 8)) 8 8)"
  # While its submenu is open the entry stays chosen, its words dark.
  echo "R_MSUB_TILE2=$(rect $((6 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "R_MSUB_FGCOL_PRESSED=$(rgb $TEXT)"
  echo "C_MSEP=mwt,MWTComponent,#none,0,0,1"
  echo "R_MSEP_TILE0=$(rect $((4 * P)) $((piece_y + 8)) 2 2)"
  echo "MAIN=Search address,!GC_SEARCH_ADDRESS|Search nearby,!POI_SEARCH_MAP|My places,!BM_SHOW_BOOKMARKS|Import my addresses,!MYPELOX_IMPORT|---|Where am I and navigation,#POSITION|Route description,!RT_SHOW_DESCRIPTION|Send route,#SENDROUTE|Clear route,!RT_CLEAR_ROUTE|---|Points of interest,!APP_POIS|Settings,!APP_SETTING|Help and about,#INFO|Exit,!APP_EXIT"
  # The help and the About page share a row of the main menu, which is as long as the screen allows.
  echo "INFO=Help,!APP_HELP|About,!APP_ABOUT"
  # The position and navigation entries; those that stay on until chosen again show a tick while on.
  echo "POSITION=Where am I (GPS),TICK,!MYLOC_GPS|Where am I (cell tower),!MYLOC_RIL|Follow me,TICK,!GPS_TRACK_ME|Navigate the route,TICK,!NAV_START|Simulate the route,TICK,!NAV_SIMULATE|Take me there,TICK,!TAKE_ME_THERE|Search near me,!POI_SEARCH_ME|GPS off,!GPS_DISCONNECT|Fly over the route,#FLIGHT"
  # The flight over the route in 3-D, from the position submenu's last row: started, paused, gone on with and ended
  # (the ticks say which holds), and its strip shown or hidden.
  echo "FLIGHT=Start the flight,TICK,!RT_START_FLIGHT|Pause the flight,TICK,!RT_SUSPEND_FLIGHT|Go on with the flight,!RT_RESUME_FLIGHT|Stop the flight,TICK,!RT_STOP_FLIGHT|Show the flight's strip,TICK,!RT_TOGGLESHOW_M3DROUTE"
  # The route sent to a contact the phone's contact chooser gives, as a text message or an e-mail.
  echo "SENDROUTE=By SMS to a contact,!RT_SMS_SEND_CONTACT|By e-mail to a contact,!RT_EMAIL_SEND_CONTACT"
  # The menus of my places and of the places found, offered while their list shows: what the chosen place of the
  # list (the middle of the map) can become, and what can be done with the list.
  echo "BOOKMARKS=Remove place,!BM_REMOVE_LOCATION|Calculate route,!RT_START_ROUTING|Clear route,!RT_CLEAR_ROUTE"
  echo "LOCRESULTMENU=Route from here,!RT_SET_START|Route to here,!RT_SET_DEST|Calculate route,!RT_START_ROUTING|Keep as my place,!BM_STORE_LOCATION|Forget the places found,!GC_SEARCH_CLEAR"
  echo "RTPOINTSMENU=Calculate route,!RT_START_ROUTING|Clear route,!RT_CLEAR_ROUTE|Send route by SMS,!RT_SMS_SEND_OTHER|Send route by e-mail,!RT_EMAIL_SEND_OTHER"
  echo "C_RESULTPANEL=com.tarnwell.peloxmc,MPenResultPanel,resultpanel,3,2,2"
  echo "R_RESULTPANEL=0,$((($((TH + 150))) * s)),0,$(((150) * s))"
  echo "C_SPLASH=com.tarnwell.peloxmc,MPenMsgBox,splash,1,1,3"
  echo "R_SPLASH=0,0,$(((160) * s)),$(((150) * s))"
  echo "C_MSGBOX=com.tarnwell.peloxmc,MPenMsgBox,msgbox,1,1,3"
  echo "R_MSGBOX=0,0,$(((180) * s)),$(((80) * s))"
  echo "C_INFO_DLG=com.tarnwell.peloxmc,MPenInfoDlg,about,1,0,3"
  echo "R_INFO_DLG=0,$(((4) * s)),$((($W) * s)),$(((284) * s))"
  for dlg in GC2INPUT:MPenGC2InputPanel:gc2input PSINPUT:MPenPSInputPanel:psinput \
             SETTINGS_DLG:SettingsDlg:settings POIGROUPDLG:MPenPoiGroupDlg:poigroups LAYERCTRL:MPenLayerControl:layers \
             SENDMESSAGEDLG:MMCSendMessageDlg:sendmessage; do
    IFS=: read -r id class file <<< "$dlg"
    echo "C_$id=com.tarnwell.peloxmc,$class,$file,1,0,3"
    echo "R_$id=0,$(((4) * s)),$((($W) * s)),$(((280) * s))"
  done
  # The help and the terms of use: a text to scroll with the buttons below it; the number or address a route is
  # sent to.
  for dlg in HELP_DLG:MPenHelpDlg:help TERMS_DLG:MPenTermsDlg:terms SEND_DLG:MPenSendDlg:send \
             SEND_EMAIL_DLG:MPenSendEmailDlg:sendemail; do
    IFS=: read -r id class file <<< "$dlg"
    echo "C_$id=com.tarnwell.peloxmc,$class,$file,1,0,3"
    echo "R_$id=0,$(((4) * s)),$((($W) * s)),$(((280) * s))"
  done
  # The GPS receivers to choose from.
  echo "C_GPSSELECTION=com.tarnwell.peloxmc,WinGPSSelection,gpsselection,1,0,3"
  echo "R_GPSSELECTION=0,$(((4) * s)),$((($W) * s)),$(((200) * s))"
  # The name a place is kept under: a small dialog at the top, the map below it stays in sight.
  echo "C_BMPOSITION=com.tarnwell.peloxmc,MPenBookMarkPositionDlg,bmpos,1,0,3"
  echo "R_BMPOSITION=0,$(((4) * s)),$((($W) * s)),$(((96) * s))"
  # The result lists fill the result panel below its row of tabs.
  for dlg in BMLIST:MPenBookMarkDlg:bmlist GC2RESULT:MPenGC2ResultPanel:gc2result RTRESULT:MPenRTResultPanel:rtresult; do
    IFS=: read -r id class file <<< "$dlg"
    echo "C_$id=com.tarnwell.peloxmc,$class,$file,3,3,3"
    echo "R_$id=0,$(((30) * s)),0,0"
  done
} > "$out/mappanel.prop"

{
  echo "# The toolbar: map buttons in a row on the blue bar, right of the panel's menu button, and the switch to the"
  echo "# second toolbar."
  echo "IMAGE=none"
  echo "R_TILE0=$(rect $((7 * P + 8)) $((piece_y + 8)) 8 8)"
  toolbar_buttons ZOOMIN:0:push ZOOMOUT:1:push BACK:2:push FORWARD:3:push PANMODE:4:toggle MYLOC:5:toggle \
                  MODE3D:8:toggle NEXTTOOL:13:push
  # The GPS button has no room on the bar: made hidden, it holds whether the GPS was switched on for one position
  # by the menu's "Where am I (GPS)".
  echo "C_GPSCON=mwt,Button,#none,0,1,1"
  echo "R_GPSCON=$(((B + 4 + 8 * B) * s)),0,$((($B) * s)),$((($B) * s))"
  button_surfaces GPSCON 6 toggle
  echo "PRELOAD=GPSCON"
} > "$out/toolbar.prop"

{
  echo "# The second toolbar: the switch back, the result lists, the route's ends and its calculation, navigation, the"
  echo "# satellite picture of the visible map and the whole map. The bar holds no more: the address search is the"
  echo "# menu's first entry, and the button that brings the picture to the front has no place."
  echo "IMAGE=none"
  echo "R_TILE0=$(rect $((7 * P + 8)) $((piece_y + 8)) 8 8)"
  toolbar_buttons NEXTTOOL:13:push RESULTLIST:14:toggle BTN_START:15:push BTN_DEST:16:push BTN_CALC:17:push \
                  GPSNAV:18:toggle IMAGE:19:push HOME:10:push
} > "$out/toolbar2.prop"

{
  echo "# The bare blue bar under the toolbar."
  echo "IMAGE=none"
  echo "R_TILE0=$(rect $((7 * P + 8)) $((piece_y + 8)) 8 8)"
} > "$out/toolbarback.prop"

{
  dialog_head "The result panel below the map: the lists of found places, of my places and of the route, and the tabs that switch between them."
  y=4
  for tab in BTN_GCRESULTS:Found:4 BTN_BOOKMARKS:"My places":72 BTN_RTRESULTS:Route:140; do
    IFS=: read -r name text x <<< "$tab"
    text_button "$name" "$text" "$x" "$y"
    # The tab of the list shown is chosen: orange as a pressed button.
    nine "${name}_" 2 2
  done
  echo "PRESHOW=BTN_GCRESULTS,BTN_BOOKMARKS,BTN_RTRESULTS"
} > "$out/resultpanel.prop"

{
  dialog_head "The start screen: the logo and the program's name."
  echo "C_LOGO=mwt,MWTComponent,#none,1,0,1"
  echo "R_LOGO=0,$(((12) * s)),$((($LOGO) * s)),$((($LOGO) * s))"
  echo "R_LOGO_S0=$(rect 0 $logo_y $LOGO $LOGO)"
  echo "C_LBL_TITLE=mwt,Label,#none,1,0,1"
  echo "R_LBL_TITLE=0,$(((116) * s)),-1,-1"
  echo "LBL_TITLE_ARGS=Ostrel,0,0"
  echo "F_LBL_TITLE_FONT=DejaVu Sans,1,$(((16) * s))"
  echo "PRESHOW=LOGO,LBL_TITLE"
} > "$out/splash.prop"

{
  dialog_head "The About page: the logo, the program's name and what it is, its version, the session and installation ids; a tap closes it. The page without a \"logo\" parameter has the empty suffix."
  echo "C_LOGO_=mwt,MWTComponent,#none,1,0,1"
  echo "R_LOGO_=0,$(((8) * s)),$((($LOGO) * s)),$((($LOGO) * s))"
  echo "R_LOGO__S0=$(rect 0 $logo_y $LOGO $LOGO)"
  echo "C_LBL_TITLE=mwt,Label,#none,1,0,1"
  echo "R_LBL_TITLE=0,$(((110) * s)),-1,-1"
  echo "LBL_TITLE_ARGS=Ostrel,0,0"
  echo "F_LBL_TITLE_FONT=DejaVu Sans,1,$(((16) * s))"
  echo "C_LBL_MSG=mwt,Label,#none,1,0,1"
  echo "R_LBL_MSG=0,$(((136) * s)),-1,-1"
  echo "T_ABOUT_=Maps, places and routes"
  echo "C_LBL_SW_ID=mwt,Label,#none,1,0,1"
  echo "R_LBL_SW_ID=0,$(((202) * s)),-1,-1"
  echo "LBL_SW_ID_ARGS=Installation id:,0,0"
  for entry in LBL_VERSION:160 LBL_SID:180 LBL_SW_ID_VAL:218; do
    echo "C_${entry%%:*}=mwt,Label,#none,1,0,1"
    echo "R_${entry%%:*}=0,$(((${entry#*:}) * s)),-1,-1"
  done
  # The update notice, made hidden: it shows only while the version check offers an update.
  echo "C_LBL_UPDATEINFO=mwt,Label,#none,1,0,1"
  echo "R_LBL_UPDATEINFO=0,$(((236) * s)),-1,-1"
  echo "C_LBL_CLOSE=mwt,Label,#none,1,0,1"
  echo "R_LBL_CLOSE=0,$(((266) * s)),-1,-1"
  echo "LBL_CLOSE_ARGS=Tap to close,0,0"
  echo "R_LBL_CLOSE_FGCOL=$(rgb $MUTED)"
  echo "PRELOAD=LBL_UPDATEINFO"
  echo "PRESHOW=LBL_TITLE,LBL_SW_ID,LBL_CLOSE"
} > "$out/about.prop"

{
  dialog_head "Message boxes: the text, then a row of buttons; each message names its text and buttons. Every box is modal: while it shows it takes the keys and the stylus."
  echo "R_PADDING=$(((10) * s)),$(((10) * s)),$(((8) * s)),$(((10) * s))"
  echo "C_LBL_MSG=mwt,Label,#none,0,0,1"
  echo "R_LBL_MSG=0,0,-1,-1"
  # The code of a failed web request, below the text of its box.
  label LBL_ERROR_MSG " " 0 0
  for b in BTN_OK:OK BTN_CANCEL:Cancel BTN_YES:Yes BTN_NO:No BTN_CLOSE:Close BTN_GPS:GPS BTN_CELL:"Cell tower" \
           BTN_CONNECT:Connect BTN_EXIT:Exit; do
    text_button "${b%%:*}" "${b#*:}" 0 0
  done
  # Lines are broken with \u000a: a box is never wider than the screen.
  box() { # KEY text buttons
    echo "$1=none|$2|none|$3|MODAL"
  }
  # The start and the end.
  box MEM_APPSTART 'There is too little memory\u000ato start.' BTN_OK
  box SHUTDOWN_CONFIRM 'Close Ostrel?' BTN_YES,BTN_NO
  # The closing notice ends the client when answered: it needs a button.
  box SHUTDOWN 'Ostrel is closing.' BTN_OK
  box RESTART_APP 'The change takes effect when\u000aOstrel starts again.\u000aRestart now?' BTN_YES,BTN_NO
  # The connection to the map service.
  box CONNECT 'Connect to the map service?' BTN_YES,BTN_NO
  box CONN_AGENT 'Signing in to the map service...' BTN_CANCEL
  box CONN_FORCEONLINE 'This needs the map service.\u000aConnect now?' BTN_YES,BTN_NO
  box CONNECTING 'Connecting to the map service...' BTN_CANCEL
  box WAITFOR_CONNECTION 'Waiting for the data\u000aconnection...' BTN_CANCEL
  box WAITFOR_CONNECTION_ERROR 'The data connection failed.' BTN_OK
  box CONNECTION_ERROR 'The connection failed.\u000aTry again?' BTN_YES,BTN_NO
  box VERSION_ERROR 'This version can no longer\u000aconnect to the map service.' BTN_OK
  box OPENMAP 'Opening the map...' BTN_CANCEL
  box NO_PMAP 'There is no map on this device yet.\u000aConnect to the map service?' BTN_CONNECT,BTN_EXIT
  # The service's closing text replaces this one.
  box INACTIVITY 'The connection was idle\u000aand is closed.' BTN_OK
  # Searches and routes, and what they found.
  box GEOMATCHING 'Searching the address...' BTN_CANCEL
  box NO_RESULTS 'Nothing was found.' BTN_OK
  box LOCATION_SEARCH 'Searching places nearby...' BTN_CANCEL
  box NO_POI_FOUND 'No places were found nearby.' BTN_OK
  box ROUTING 'Calculating the route...' BTN_CANCEL
  box COMPUTE_ROUTE 'Computing the route...' BTN_CANCEL
  box NO_RTRESULT 'No route was found.' BTN_OK
  # My places.
  box NO_BM_DEFINED 'You have no places kept yet.' BTN_OK
  box BMDUPLICATED 'A place of this name is kept.\u000aKeep this one too?' BTN_YES,BTN_NO
  box BM_NOT_SAVED 'Your places could not be saved.\u000aThey are kept until Ostrel closes.' BTN_OK
  # The import of the addresses kept in the user's account: the question names the device (the client's text
  # replaces this one), the wait, its failure with the request's code, and the outcome.
  box MYPELOX_ASKUSER 'Import your places\u000aand routes?' BTN_YES,BTN_NO
  box MYPELOX_DETERMINE_IMEI_FAILED 'This device could not be\u000aidentified. Try again?' BTN_OK,BTN_CANCEL
  box MYPELOX_WAITING 'Importing your places...' BTN_CANCEL
  echo 'MYPELOX_WAITING_ERROR=none|The import service\u000acould not be reached.|LBL_ERROR_MSG|BTN_OK|MODAL'
  box MYPELOX_SUCCESS 'Your places were imported.' BTN_OK
  box MYPELOX_FAILED 'Your places could not\u000abe imported.' BTN_OK
  # The satellite picture over the map: the wait, its failed request (with the code), an unusable answer.
  box HTTP_IMAGE 'Loading the satellite picture...' BTN_CANCEL
  echo 'HTTP_IMAGE_ERROR=none|The satellite picture\u000acould not be loaded.|LBL_ERROR_MSG|BTN_OK|MODAL'
  box HTTP_IMAGE_FAILED 'The satellite picture\u000acould not be shown.' BTN_OK
  # Updates.
  box UPDATECHECK_INFO_MOSTRECENT 'You have the newest version.' BTN_OK
  box UPDATECHECK_INFO_NEWVERSION 'A newer version is available.' BTN_OK
  box UPDATECHECK_INFO_OUTOFDATE 'This version is out of date.' BTN_OK
  box UPDATECHECK_INFO_ERROR 'The update check failed.' BTN_OK
  box UPDATECHECK_ERR_ERROR 'The update check failed.' BTN_OK
  # Positioning: the choice, the GPS receiver, the cell tower, and the way to a place on the map.
  box GPS_CELL_LOCATE 'Find your position by' BTN_GPS,BTN_CELL,BTN_CANCEL
  # The first session's position by the cell tower.
  box LOCPOS 'Finding your position...' BTN_CANCEL
  box WAIT_FOR_DEVICES 'Looking for GPS receivers...' BTN_CANCEL
  box GPS_COONECTING 'Connecting to the GPS receiver...' BTN_CANCEL
  box GPS_CONNECTION_FAILED 'The GPS receiver could not\u000abe connected. Search again?' BTN_YES,BTN_NO
  box GPS_CANT_DETERMINE_POSITION 'The GPS receiver finds\u000ano position. Search again?' BTN_YES,BTN_NO
  box GPS_DEVICE_FAILED 'No GPS receiver was found.' BTN_OK
  box NOCELLTOWER 'The cell tower gave\u000ano position.' BTN_OK
  box NOGPS 'The GPS receiver\u000adid not connect.' BTN_OK
  box NOGPSPOS 'The GPS receiver\u000afound no position.' BTN_OK
  box NOROUTE 'No route there was found.' BTN_OK
  # The tracking service's question: the service's text replaces this one.
  box REMOTE_YESNODIALOG 'A question for you' BTN_YES,BTN_NO
} > "$out/msgbox.prop"

{
  echo "# The GPS status line over the map: white words on the blue bar."
  echo "IMAGE=none"
  echo "R_TILE0=$(rect $((7 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "F_FONT=DejaVu Sans,1,$((($TEXT_PX) * s))"
  label LBL_TEXT "Acquiring satellites..." 6 2
  echo "PRESHOW=LBL_TEXT"
} > "$out/gpsstate.prop"

{
  dialog_head "The GPS receivers found: a list of their names, the button that connects the chosen one and Cancel."
  label LBL_HEAD "Choose your GPS receiver" 8 8 title
  echo "C_LIST_DEVICES=mwt,List,#none,3,3,1"
  echo "R_LIST_DEVICES=$(rect 4 30 4 36)"
  list_rows LIST_DEVICES
  text_button BTN_SEARCH Connect 8 30 0 2
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 30 0 2
  echo "PRESHOW=LBL_HEAD,LIST_DEVICES,BTN_SEARCH,BTN_CANCEL"
} > "$out/gpsselection.prop"

{
  dialog_head "The address search: one free-text field for street and house number, the country, and the search button."
  label LBL_HEAD "Search address" 8 8 title
  # The free-text panel searches for the text of its one field, whose id is "INP_CITY".
  label LBL_STREET "Street and number" 8 34
  field INP_CITY 8 50 $((W - 16))
  label LBL_CTRY "Country" 8 80
  combo CBX_CTRY 8 96 $((W - 16))
  combo_parts
  countries
  text_button BTN_SEARCH Search 8 180
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 180
  echo "PRESHOW=LBL_HEAD,LBL_STREET,INP_CITY,LBL_CTRY,CBX_CTRY,BTN_SEARCH,BTN_CANCEL"
} > "$out/gc2input.prop"

{
  dialog_head "The found addresses: a list, buttons that make a found place the route's start, a stop or its end, and the route's calculation."
  echo "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenLocationTable,#none,3,3,1"
  echo "R_LIST_RESULTS=$(rect 4 4 4 36)"
  # Each found place's icon, its words and its distance in columns.
  location_table LIST_RESULTS
  route_buttons
  # While the list shows, the menu is that of the places found.
  echo "HAS_MENU=1"
  echo "PRESHOW=LIST_RESULTS,BTN_START,BTN_VIA,BTN_DEST,BTN_CALC"
} > "$out/gc2result.prop"

{
  dialog_head "My places: a list with each place's distance from the map's middle; buttons that keep the chosen place again under another name or delete it, and, where the found addresses have them, those that make it the route's start, a stop or its end, and the route's calculation."
  echo "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenLocationTable,#none,3,3,1"
  echo "R_LIST_RESULTS=$(rect 4 4 4 62)"
  # The places kept from the user's account show a star in the icon column.
  location_table LIST_RESULTS
  echo "IMG_COL_WIDTH=$(((24) * s))"
  echo "R_MYPELOX_BOOKMARK_S0=$(rect $((9 * P + 40)) $turn_y 16 16)"
  text_button BTN_ADD Keep 4 56 0 2 52
  text_button BTN_DEL Delete 60 56 0 2 52
  route_buttons
  # While the list shows, the menu is that of my places.
  echo "HAS_MENU=1"
  echo "PRESHOW=LIST_RESULTS,BTN_ADD,BTN_DEL,BTN_START,BTN_VIA,BTN_DEST,BTN_CALC"
} > "$out/bmlist.prop"

# The help and the terms: the text in a pane that scrolls, OK below it (and Cancel, which leaves the program, for the
# terms). A tap on the help's text closes the help.
scroll_text() { # NAME-of-label-class title text
  label LBL_HEAD "$2" 8 8 title
  echo "C_SCROLLPANE=mwt,ScrollPane,#none,0,0,1"
  echo "R_SCROLLPANE=$(rect 8 34 $((W - 16)) 196)"
  echo "SCROLLPANE_ARGS=none,VBAR,n,LABEL"
  echo "C_VBAR=mwt,Scrollbar,#none,0,0,2"
  echo "R_VBAR=$(rect 8 0 8 0)"
  echo "VBAR_ARGS=none,none,THUMB,$(((16) * s)),V"
  echo "R_VBAR_TILE0=$(rect $((4 * P)) $((piece_y + 8)) 2 2)"
  echo "R_THUMB_TILE0=$(rect $((5 * P + 8)) $((piece_y + 8)) 8 8)"
  echo "C_LABEL=com.tarnwell.peloxmc,$1,#none,0,0,1"
  echo "R_LABEL=0,0,-1,-1"
  echo "T_LABEL_TEXT=$3"
}
{
  dialog_head "The help: how the map is used, in a pane that scrolls; OK or a tap on the text closes it."
  scroll_text MPenHelpDlgLabel Help 'Tap the map to see what lies there.\u000aDrag it to move it; the slider or\u000athe + and - keys zoom it.\u000a\u000aThe menu searches addresses and\u000aplaces nearby, keeps your places\u000aand calculates routes between\u000athem. A route can be sent by SMS\u000aor e-mail from the menu of its\u000apoints.'
  text_button BTN_OK OK 8 238
  echo "PRESHOW=LBL_HEAD,SCROLLPANE,BTN_OK"
} > "$out/help.prop"

{
  dialog_head "The terms of use, shown until they are accepted: OK accepts them, Cancel leaves the program."
  scroll_text MPenTermsDlgLabel "Terms of use" 'The maps and routes are shown as\u000athey are, without warranty. Check\u000athe road before you follow a\u000aroute. Your position is sent to\u000athe map service only when you ask\u000afor a search or a route.'
  text_button BTN_OK Accept 8 238
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 238
  echo "PRESHOW=LBL_HEAD,SCROLLPANE,BTN_OK,BTN_CANCEL"
} > "$out/terms.prop"

# The number or address a route goes to, and Send, enabled from the second character.
for entry in "send:SMS to number" "sendemail:E-mail to address"; do
  {
    dialog_head "Sending the route: ${entry#*:}; Send once two characters are typed, Cancel."
    label LBL_HEAD "Send the route by ${entry#*:}" 8 8 title
    field INP_CITY 8 34 $((W - 16))
    text_button BTN_SEND Send 8 64
    text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 64
    echo "PRESHOW=LBL_HEAD,INP_CITY,BTN_SEND,BTN_CANCEL"
  } > "$out/${entry%%:*}.prop"
done

{
  dialog_head "The name a place is kept under among my places, and OK to keep it."
  label LBL_HEAD "Keep as my place" 8 8 title
  field INP_NAME 8 34 $((W - 16))
  text_button BTN_OK OK 8 64
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 64
  echo "PRESHOW=LBL_HEAD,INP_NAME,BTN_OK,BTN_CANCEL"
} > "$out/bmpos.prop"

{
  dialog_head "The search nearby: what to look for, where, and the search button."
  label LBL_HEAD "Search nearby" 8 8 title
  label LBL_INFO "Places of this kind near the map's centre" 8 34
  combo CBX_LAYER 8 56 $((W - 16))
  combo_parts
  text_button BTN_SEARCH Search 8 96
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 96
  echo "T_HEADNAME_STD=Search nearby"
  echo "T_INFOTEXT_STD=Places of this kind near the map's centre"
  echo "PRESHOW=LBL_HEAD,LBL_INFO,CBX_LAYER,BTN_SEARCH,BTN_CANCEL"
} > "$out/psinput.prop"

{
  dialog_head "The route description: the distance of the chosen step, a close button, and a row per step with its turn arrow, what to do, and the distance and time travelled up to it."
  label LBL_DIST " " 8 6 title
  text_button BTN_CLOSE Close $((4 + BTN_W)) 2 2 0
  echo "C_LIST_RESULTS=com.tarnwell.peloxmc,MPenRouteDescriptionTable,#none,3,3,1"
  echo "R_LIST_RESULTS=$(rect 4 28 4 4)"
  list_rows LIST_RESULTS
  # Three lines of text a row, the text beside the arrow wrapped at the skin's average character width (tenths of a
  # pixel).
  echo "LIST_RESULTS_ROWHEIGHT=$((($TEXT_PX + 3) * s))"
  echo "LIST_RESULTS_PIXELWIDTH_COL0=$(((26) * s))"
  echo "LIST_RESULTS_PIXELWIDTH_COL2=$(((84) * s))"
  echo "AVERAGECHARWIDTH=$(((56) * s))"
  echo "INTRO_TEXT=Route"
  echo "TEXT=At"
  for k in 0 1 2 3 4 5 6 7 8; do echo "R_DIR_${k}_S0=$(rect $((k * P + 2)) $((turn_y + 2)) 20 20)"; done
  echo "R_EMPTY_S0=$(rect $small_x $piece_y 16 16)"
  echo "PRESHOW=LBL_DIST,BTN_CLOSE,LIST_RESULTS"
} > "$out/rtresult.prop"

{
  dialog_head "The settings: language, map, country, distance units and route kind, kept with OK."
  label LBL_HEAD "Settings" 8 8 title
  y=34
  for entry in CBX_LANG:Language CBX_MAP:Map CBX_CTRY:Country CBX_SCALE:"Distances in" CBX_RTOPTION:Route; do
    label "L${entry%%:*}" "${entry#*:}" 8 $((y + 4))
    combo "${entry%%:*}" 96 "$y" $((W - 104))
    y=$((y + 30))
  done
  combo_parts
  echo "T_LANG_ISOCODES=EN"
  echo "T_LANG_ITEMS=English"
  echo "T_MAP_IDS=demo"
  echo "T_MAP_ITEMS=Demo town"
  countries
  echo "T_SCALE_UNITS=meters|miles"
  echo "T_SCALE_ITEMS=Kilometres|Miles"
  # The kinds of route the demo service calculates (the configuration's "routingoption").
  echo "T_RTOPTION_IDS=car_fastest|car_shortest|pedestrian"
  echo "T_RTOPTION_ITEMS=Fastest by car|Shortest by car|On foot"
  text_button BTN_OK OK 8 $((y + 10))
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) $((y + 10))
  echo "PRESHOW=LBL_HEAD,LCBX_LANG,CBX_LANG,LCBX_MAP,CBX_MAP,LCBX_CTRY,CBX_CTRY,LCBX_SCALE,CBX_SCALE,LCBX_RTOPTION,CBX_RTOPTION,BTN_OK,BTN_CANCEL"
} > "$out/settings.prop"

{
  dialog_head "A text message of the tracking service: the text, the sender's phone number when there is one, the reply field, and the buttons that send the reply or call the number."
  label LBL_HEAD "Message" 8 8 title
  echo "C_LBL_TEXT=mwt,Label,#none,0,0,1"
  echo "R_LBL_TEXT=$(((8) * s)),$(((32) * s)),-1,-1"
  echo "C_LBL_PHONE=mwt,Label,#none,0,0,1"
  echo "R_LBL_PHONE=$(((8) * s)),$(((170) * s)),-1,-1"
  field INP_REPLY 8 214 $((W - 16))
  text_button BTN_REPLY Reply 8 244
  text_button BTN_PHONE Call $((W - 8 - BTN_W)) 244
  echo "PRESHOW=LBL_HEAD,LBL_TEXT,LBL_PHONE,INP_REPLY,BTN_REPLY,BTN_PHONE"
} > "$out/sendmessage.prop"

{
  dialog_head "The points of interest groups shown on the map, each with its check box, its name and its symbol."
  label LBL_HEAD "Points of interest" 8 8 title
  echo "C_LIST_RESULTS=com.tarnwell.peloxmc,PoiGroupTable,#none,3,3,1"
  echo "R_LIST_RESULTS=$(rect 4 30 4 36)"
  list_rows LIST_RESULTS
  # The demo town's groups: name, name again, the symbol of their places, the painter's layer of their places.
  echo "LIST_RESULTS_T_POIGROUP_IDS=Restaurants,Restaurants,1,301|Fuel stations,Fuel stations,2,302|Hotels,Hotels,3,303|Parking,Parking,4,304|Shops,Shops,5,305|Health,Health,6,306"
  echo "LIST_RESULTS_ROWHEIGHT=$((($ROW_H) * s))"
  echo "LIST_RESULTS_COLWIDTH0=$(((20) * s))"
  echo "LIST_RESULTS_COLWIDTH1=$(((136) * s))"
  echo "LIST_RESULTS_COLWIDTH2=$(((20) * s))"
  # A group with fewer symbols leaves the other symbol cells empty (the transparent square beside the tick).
  echo "R_LIST_RESULTS_EMPTY_S0=$(rect $((small_x + 128)) $piece_y 12 12)"
  echo "LR_REFCELL_IMG_ARGS=none,none,none"
  echo "LR_REFCELL_SEL_IMG_ARGS=none,none,none"
  # The check box cell: ticked while the group shows on the map.
  for row in LR_REFCELL4CHECKBOX:5 LR_REFCELL4CHECKBOX_SEL:6; do
    echo "C_${row%:*}=mwt,LIButton,#none,0,0,2"
    echo "R_${row%:*}=0,0,0,0"
    echo "${row%:*}_ARGS=CHECKBOX,none,none"
    echo "${row%:*}_LIPOS=1,1,0,0,0,0,0,0,0,0"
    echo "R_${row%:*}_TILE0=$(rect $((${row#*:} * P + 8)) $((piece_y + 8)) 8 8)"
    echo "R_${row%:*}_TILE2=$(rect $((${row#*:} * P + 8)) $((piece_y + 8)) 8 8)"
  done
  echo "R_CHECKBOX_S0=$(rect $check_x $logo_y 12 12)"
  echo "R_CHECKBOX_S2=$(rect $((check_x + 16)) $logo_y 12 12)"
  text_button BTN_OK OK 8 30 0 2
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 30 0 2
  echo "PRESHOW=LBL_HEAD,LIST_RESULTS,BTN_OK,BTN_CANCEL"
} > "$out/poigroups.prop"

{
  dialog_head "The map layers, each shown or hidden."
  label LBL_HEAD "Map layers" 8 8 title
  echo "C_LAYER_CONTROL_LIST=com.tarnwell.peloxmc,MPenLayerControlTable,#none,3,3,1"
  echo "R_LAYER_CONTROL_LIST=$(rect 4 30 4 36)"
  list_rows LAYER_CONTROL_LIST
  text_button BTN_OK OK 8 30 0 2
  text_button BTN_CANCEL Cancel $((W - 8 - BTN_W)) 30 0 2
  echo "PRESHOW=LBL_HEAD,LAYER_CONTROL_LIST,BTN_OK,BTN_CANCEL"
} > "$out/layers.prop"
