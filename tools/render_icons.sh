#!/usr/bin/env bash
# Renders the program's icon (assets/desktop/kestrine.svg) into the PNG files the repository
# carries: the hicolor theme sizes that `cmake --install` puts in place, the app icons the pages
# show and the tray icon. Run it after changing the drawing; it needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
svg=assets/desktop/kestrine.svg
for size in 16 24 32 48 64 128 256 512; do
  mkdir -p "assets/desktop/hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "assets/desktop/hicolor/${size}x${size}/kestrine.png"
done
for size in 256 512 1024; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "assets/img/app_icon-${size}.png"
done
rsvg-convert -w 128 -h 128 "$svg" -o assets/img/menubar-128.png
