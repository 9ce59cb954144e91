#!/usr/bin/env bash
# Draws the minimal default skin (assets/skins/default) with ImageMagick: title-bar buttons,
# size grip, navigation pictures and dialog backgrounds, plus skin.ini with the colours.
# The complete skins come with the skin work; this is enough for the window to start.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="$ROOT/assets/skins/default"
mkdir -p "$OUT"
HEADER='#1E5AA0'
HOVER='#3C78BE'
NAVI='#22324A'

button() {  # name colour drawing
  convert -size 32x32 xc:none -fill "$2" -draw "roundrectangle 2,2 29,29 5,5" \
    -stroke white -strokewidth 2 -fill none -draw "$3" "PNG32:$OUT/$1"
}
for state in normal hover; do
  bg=$HEADER; [ $state = hover ] && bg=$HOVER
  sfx=""; [ $state = hover ] && sfx="_hover"
  button "but_close${sfx}.png" "$bg" "line 10,10 21,21 line 21,10 10,21"
  button "but_maximize${sfx}.png" "$bg" "rectangle 9,10 22,21"
  button "but_minimize${sfx}.png" "$bg" "line 9,20 22,20"
  n=$state; [ $state = normal ] && n=normal
  button "but_unmax_${n}.png" "$bg" "rectangle 9,13 19,22 polyline 12,13 12,9 22,9 22,19 19,19"
  button "but_help_${n}.png" "$bg" "text 12,22 '?'"
  button "but_settings_${n}.png" "$bg" "circle 16,16 16,11 line 16,6 16,9 line 16,23 16,26 line 6,16 9,16 line 23,16 26,16"
  button "but_internet_${n}.png" "$bg" "circle 16,16 16,7 line 7,16 25,16 ellipse 16,16 4,9 0,360"
  button "but_feedback_${n}.png" "$bg" "roundrectangle 8,9 24,20 3,3 polyline 12,20 11,25 16,20"
done
convert -size 24x24 xc:none -stroke '#9A9A9A' -strokewidth 2 \
  -draw "line 22,8 8,22 line 22,14 14,22 line 22,20 20,22" "PNG32:$OUT/grip.png"
convert -size 228x70 xc:"$NAVI" -fill white -font DejaVu-Sans-Bold -pointsize 17 \
  -draw "text 16,42 'Orvanta Lumentra'" "BMP3:$OUT/breadnavi_logo.bmp"
convert -size 228x54 xc:"$HEADER" "BMP3:$OUT/breadnavi_down.bmp"
convert -size 228x16 gradient:"$NAVI"-'#1A2638' "BMP3:$OUT/breadnavi_tile.bmp"
convert -size 228x40 xc:none "PNG32:$OUT/breadnavi_bottom.png"
convert -size 460x180 gradient:'#FFFFFF'-'#E8EEF6' "BMP3:$OUT/Background_Asker.bmp"
convert -size 360x130 gradient:"$HOVER"-"$HEADER" "BMP3:$OUT/ToolTips.bmp"
convert -size 190x490 gradient:"$NAVI"-'#1A2638' "BMP3:$OUT/navi_options.bmp"
printf '[SkinInfo]\r\nDisplayName=Standard\r\n[Header]\r\nColor=$1E5AA0\r\n[BrotNavi]\r\nFontColorNormal=$D8E2F0\r\nFontColorDown=$FFFFFF\r\n' \
  > "$OUT/skin.ini"
