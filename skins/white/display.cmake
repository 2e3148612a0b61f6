# The white program's display pictures: its own five backgrounds and
# power-off cover, made for the light bezel of its skin (they carry an alpha
# channel, opaque where the display takes their colours), and the black
# program's overlays, rendered from the same sources.
set(w ${CMAKE_CURRENT_SOURCE_DIR}/white/display)
set(b ${CMAKE_CURRENT_SOURCE_DIR}/black/display)
quillory_skin_pictures(skin_white white_display
  PICTURE BLIND       ${w}/blind.svg       403 297
  PICTURE BLIND_BLACK ${w}/blind_black.svg 403 297
  PICTURE BLIND_GREEN ${w}/blind_green.svg 403 297
  PICTURE BLIND_OLIVE ${w}/blind_olive.svg 403 297
  PICTURE BLIND_WOOD  ${w}/blind_wood.svg  403 297
  PICTURE OFF         ${w}/off.svg         403 297
  PICTURE NOVARS      ${b}/novars.svg      388 278
  PICTURE FANCOOL     ${b}/fancool.svg     388 278
  PICTURE FANHEAT     ${b}/fanheat.svg     388 278
  PICTURE FANOFF      ${b}/fanoff.svg      388 278
  PICTURE FANMAX      ${b}/fanmax.svg      388 278
  PICTURE VALVEOPEN   ${b}/valveopen.svg   388 278
  PICTURE VALVECLOSE  ${b}/valveclose.svg  388 278
  PICTURE PRESENCE    ${b}/presence.svg    388 278
  PICTURE BIOOFFSET   ${b}/biooffset.svg   388 278
  PICTURE LIGHT       ${b}/light.svg       36 37
  PICTURE LIGHTOFF    ${b}/lightoff.svg    36 37
  PICTURE FILL        ${b}/fill.svg        20 20
  PICTURE MARK        ${b}/mark.svg        20 20)
