#!/usr/bin/env bash
# Writes the smallest data set on which the client starts into a program folder: private settings, the demo
# region's map settings, painter properties and symbol strips with hot spots, the default skin (scripts/skin), config.txt
# in the user folder, ".high" variants of every image folder for screens above 190 dpi, and the sounds in "Sound"
# (scripts/make-sounds.sh). Images are made with ImageMagick and rsvg-convert, sounds with espeak-ng and sox. The set
# names no outside host: it points at the loopback demo peers.
#
#   make-default-data.sh FOLDER [--second-region] [--langdir] [--zip PASSWORD] [--fonts GLYPHS] [--base SET]
#
#   --second-region  a second region "second" (map "second_city") beside "demo"
#   --langdir        DE offered beside EN, with its dictionaries in "lang"
#   --zip PASSWORD   the resources go into the archive "Ostrel_resPPC.dll" (zip -P) instead of plain files
#   --fonts GLYPHS   the glyph files in the folder GLYPHS (written by the build's ostrel-font-files) go into the font
#                    archive "Ostrel_fonts.zip" beside the client
#   --base SET       the symbol strips, the skins and the sounds are copied from SET, a folder this script made before
#                    without --zip, --langdir and --second-region, instead of being drawn and spoken again
#
# Plain files are read when the client starts with the start parameter UNZIPPEDRES=1.
set -euo pipefail

out=${1:?program folder}
shift
second=0
langdir=0
password=
glyphs=
base=
while [ $# -gt 0 ]; do
  case "$1" in
    --second-region) second=1 ;;
    --langdir) langdir=1 ;;
    --zip) password=${2:?password}; shift ;;
    --fonts) glyphs=${2:?glyph folder}; shift ;;
    --base) base=$(cd "${2:?data set}" && pwd); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

mkdir -p "$out"
res=$(mktemp -d)
trap 'rm -rf "$res"' EXIT

# Private settings: what the installation offers and where the demo peers listen.
maplist="demo,demo,127.0.0.1,demo"
[ "$second" = 1 ] && maplist="$maplist|second,second,127.0.0.1,second"
langs=EN
[ "$langdir" = 1 ] && langs=EN,DE
{
  echo "availablelangs=$langs"
  echo "availablectry=ae,United Arab Emirates|de,Germany|gb,United Kingdom"
  echo "defaultmapregion=demo"
  echo "maplist=$maplist"
  echo "lang=EN"
  echo "scaleunit=meters"
  echo "res=res"
  echo "skin=default"
  echo "port=26100"
  echo "appid=ostrel-demo"
  echo "webservices=http://127.0.0.1:26101/"
  echo "routing=pelox/routing"
  echo "mapvendor=demo"
  echo "langdir=lang"
  echo "webaddress=www.ostrel.example"
} > "$res/peloxmc_prv.ini"

region() { # name map
  {
    echo "map=$2"
    echo "persistenceDuration=2592000"
    echo "undoLogSize=5"
  } > "$res/peloxmap_$1.ini"
}
region demo demo_town
[ "$second" = 1 ] && region second second_city

# Painter properties of the demo maps (prefix "demo" and "second"): version 3 and a line for each layer the demo
# map service serves, under the numbers it gives them (tools/support/DemoMapLayers.cpp): 1xxx areas, 2xxx lines
# (2600 the bus lines of its dynamic map "demo_buses"), 3xx points with their symbol cell. Every layer is drawn down
# to the closest zoom the client offers (no lower limit of metres per pixel); the houses with their numbers only
# close up.
painter() { # file
  cat > "$1" <<'PAINTER'
# Painter of the demo maps
Version=3
1100=Park|-1|0|0|2|0|-1|8|2121760|9490576|9490576|16777215|96|0|0|0|0|Helvetica|0|10
1200=Water|-1|0|0|0|0|-1|8|8429808|8429808|8429808|16777215|64|0|0|0|0|Helvetica|0|10
2100=Avenue|-1|0|0|6|0|2|8|8404992|15769648|16776960|15769648|16777215|192|128|0|6|50|3|20|5|10|8|Helvetica|0|10
2110=Ring road|-1|0|0|6|0|2|8|8404992|15769648|16776960|15769648|16777215|192|128|0|6|50|3|20|5|10|8|Helvetica|0|10
2200=Street|400|0|0|2|0|-1|8|6316128|16777215|14737632|16777215|0|16777215|0|255|4|60|2|20|4|Helvetica|0|10
2300=Railway|-1|0|0|0|0|-1|8|4210752|7368816|7368816|7368816|0|0|0|0|4|60|2|20|3|Helvetica|0|10
2500=Motorway|-1|0|7|6|0|-1|8|4194304|12595248|16761024|12595248|16777215|12582912|16777215|0|4|60|3|20|6|Helvetica|0|10
2510=Motorway link|-1|0|0|2|0|-1|8|4194304|12595248|16761024|12595248|0|16777215|0|0|4|60|2|20|4|Helvetica|0|10
2700=Footpath|5|0|0|0|0|-1|8|2105376|8421504|8421504|8421504|0|0|0|0|2|5|2|Helvetica|0|10
2600=Bus line|-1|0|0|0|0|-1|8|6291552|12583104|12583104|12583104|0|0|0|0|4|60|3|20|5|Helvetica|0|10
301=Restaurant|200|0|1|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
302=Fuel station|200|0|2|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
303=Hotel|200|0|3|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
304=Parking|200|0|4|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
305=Shop|200|0|5|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
306=Health|200|0|6|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
390=House number|3|0|9|2|0|-1|8|16777215|0|0|0|0|0|0|0|0|Helvetica|0|10
PAINTER
}

# One strip of ten 16 x 16 symbol cells on magenta (the transparent colour, its bottom-right pixel), at scale 1 or 2:
# a round badge in the kind's colour with its white pictogram (the SVG files in skin/symbols, rendered with
# rsvg-convert as the toolbar icons are). The cells are the painter's symbols of the places on the map and the icons
# of the lists and of the points of interest groups, by the service's symbol number: 1 restaurants, 2 fuel stations,
# 3 hotels, 4 parking, 5 shops, 6 health; the others a plain place. The houses (9), close together along the streets,
# get a small house of their own without a badge.
strip() { # file scale
  local s=$2 k symbols work
  symbols="$(cd "$(dirname "$0")" && pwd)/skin/symbols"
  local cells=(red:place green:restaurant blue:fuel "#B8860B:hotel" "#008B8B:parking" purple:shop "#FF4500:health"
               gray:place teal:place none:house)
  work=$(mktemp -d)
  {
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 160 16">\n' $((160 * s)) $((16 * s))
    printf '<rect width="160" height="16" fill="#FF00FF"/>\n'
    for k in "${!cells[@]}"; do
      [ "${cells[$k]%%:*}" = none ] ||
        printf '<circle cx="%d" cy="8" r="7.5" fill="%s" shape-rendering="crispEdges"/>\n' $((16 * k + 8)) "${cells[$k]%%:*}"
      printf '<g transform="translate(%s 2.5) scale(0.4583)" fill="none" stroke="#FFFFFF" stroke-width="3" %s>%s</g>\n' \
        $((16 * k + 2)).5 'stroke-linecap="round" stroke-linejoin="round"' \
        "$(sed '1d;$d' "$symbols/${cells[$k]#*:}.svg" | tr -d '\n')"
    done
    echo '</svg>'
  } > "$work/strip.svg"
  rsvg-convert "$work/strip.svg" -o "$work/strip.png"
  convert "$work/strip.png" -alpha off +dither -colors 255 "$1"
  rm -rf "$work"
}

# Hot spots of one strip: the centre of each symbol's badge, at the strip's scale.
hotspots() { # file scale
  local pairs=() k
  for k in $(seq 0 9); do pairs+=("$((8 * $2)),$((8 * $2))"); done
  (IFS=,; echo "HS=${pairs[*]}") > "$1.prop"
}

for variant in res res.high; do
  scale=1
  [ "$variant" = res.high ] && scale=2
  mkdir -p "$res/$variant"
  # The icons of the found places' lists are under the strip name the lists read without a "psym" setting (symNT0):
  # a list waits hidden until its icons have come.
  for prefix in demo second; do painter "$res/$variant/$prefix.prop"; done
  for name in symdemo0 symsecond0 symPelox_0 symNT0; do
    if [ -n "$base" ]; then cp "$base/$variant/$name.gif" "$res/$variant/"; else strip "$res/$variant/$name.gif" "$scale"; fi
  done
  hotspots "$res/$variant/symHsPelox_0" "$scale"
done

# The skin, drawn from the sources in skin/ at both scales.
for variant in default default.high; do
  scale=1
  [ "$variant" = default.high ] && scale=2
  if [ -n "$base" ]; then
    mkdir -p "$res/skins"
    cp -r "$base/skins/$variant" "$res/skins/"
  else
    bash "$(dirname "$0")/skin/make-skin.sh" "$res/skins/$variant" "$scale"
  fi
done

# Dictionaries of user-interface texts and of the names of the kinds of places that the search nearby offers (keyed
# by the service's layer ids; the demo service knows its groups by the same ids). With dictionaries the client reads
# every skin file under its ".all" name.
mkdir -p "$res/lang"
printf '"BTN_OK";"OK"\r\n"BTN_CANCEL";"Cancel"\r\n"APP_TITLE";"Ostrel"\r\n' \
  > "$res/lang/Pelox_Mobile_Dictionary_EN.csv"
printf '"71";"Restaurants"\r\n"12";"Fuel stations"\r\n"9";"Hotels"\r\n"15";"Parking"\r\n"16";"Shops"\r\n"28";"Health"\r\n' \
  > "$res/lang/Pelox_Mobile_Layer_Name_Dictionary_EN.csv"
if [ "$langdir" = 1 ]; then
  printf '"BTN_OK";"OK"\r\n"BTN_CANCEL";"Abbrechen"\r\n"APP_TITLE";"Ostrel \xc3\x9cbersicht"\r\n' \
    > "$res/lang/Pelox_Mobile_Dictionary_DE.csv"
  printf '"71";"Restaurants"\r\n"12";"Tankstellen"\r\n"9";"Hotels"\r\n"15";"Parkpl\xc3\xa4tze"\r\n"16";"Gesch\xc3\xa4fte"\r\n"28";"Gesundheit"\r\n' \
    > "$res/lang/Pelox_Mobile_Layer_Name_Dictionary_DE.csv"
fi
for variant in default default.high; do
  dir="$res/skins/$variant"
  for file in "$dir"/*.prop; do
    case "$file" in *.all.prop) ;; *) mv "$file" "${file%.prop}.all.prop" ;; esac
  done
  [ "$langdir" = 1 ] && echo "TITLE=[APP_TITLE]" >> "$dir/mappanel.all.prop"
done

if [ -n "$password" ]; then
  rm -f "$out/Ostrel_resPPC.dll"
  (cd "$res" && zip -q -r -P "$password" "$(cd "$out" && pwd)/Ostrel_resPPC.dll" .)
else
  cp -r "$res/." "$out/"
fi

# The font archive of the map's texts.
if [ -n "$glyphs" ]; then
  rm -f "$out/Ostrel_fonts.zip"
  (cd "$glyphs" && zip -q -X "$(cd "$out" && pwd)/Ostrel_fonts.zip" ./*)
fi
# The sounds the guidance and the map play, beside the resources: the player reads them as files.
if [ -n "$base" ]; then
  rm -rf "$out/Sound"
  cp -r "$base/Sound" "$out/Sound"
else
  bash "$(dirname "$0")/make-sounds.sh" "$out/Sound"
fi

# The user's own settings: the terms are accepted; tiles are drawn under the map's vectors.
mkdir -p "$out/usrZov"
chmod 700 "$out/usrZov"
printf 'term=yes\ntilingstate=combined\n' > "$out/usrZov/config.txt"
chmod 600 "$out/usrZov/config.txt"
