#!/usr/bin/env bash
# Draws the window's two pictures with ImageMagick: the animated logo
# (logo.gif, 125 x 70, 32 frames) and the red down arrow (arrow.jpg, 196 x 258).
# The generated files are kept in the repository; run this only to change them.
set -euo pipefail
cd "$(dirname "$0")"

font=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
navy='#0A1F66'
gold='#F2C230'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A light band sweeps over the navy badge in frames 0-27, then the badge rests.
frames=()
for i in $(seq 0 31); do
    if [ "$i" -le 27 ]; then
        x=$(( -40 + i * 7 ))
        band="polygon $x,0 $((x + 18)),0 $((x - 2)),70 $((x - 20)),70"
    else
        band="point -10,-10"
    fi
    case $i in
        0) delay=32 ;;
        28) delay=40 ;;
        31) delay=48 ;;
        *) delay=8 ;;
    esac
    convert -size 125x70 xc:none \
        -fill "$navy" -draw 'roundrectangle 1,1 123,68 9,9' \
        \( -size 125x70 xc:none -fill 'rgba(255,255,255,0.30)' -draw "$band" \) \
        -compose atop -composite -compose over \
        -font "$font" -gravity center \
        -pointsize 31 -fill "$gold" -annotate +0-6 'QUORw' \
        -pointsize 9 -fill white -annotate +0+21 'UPDATE' \
        "$work/frame$(printf %02d "$i").png"
    frames+=(-delay "$delay" "$work/frame$(printf %02d "$i").png")
done
convert -dispose background -loop 0 "${frames[@]}" logo.gif

# The arrow: a red shaft and head on white, with a darker rim.
convert -size 196x258 xc:white \
    -fill '#D81E1E' -stroke '#8E0F0F' -strokewidth 4 \
    -draw 'polygon 66,8 130,8 130,128 182,128 98,246 14,128 66,128' \
    -quality 92 arrow.jpg
