# The black program's display pictures: five backgrounds without alpha (the
# display takes their colour values only), the power-off cover, and the
# overlays, all placed at (9, 13) of the display except the light symbols and
# the fan speed steps, which are drawn where they stand.
set(d ${CMAKE_CURRENT_SOURCE_DIR}/black/display)
quillory_skin_pictures(skin_black black_display
  PICTURE BLIND       ${d}/blind.svg       403 297 RGB
  PICTURE BLIND_BLACK ${d}/blind_black.svg 403 297 RGB
  PICTURE BLIND_GREEN ${d}/blind_green.svg 403 297 RGB
  PICTURE BLIND_OLIVE ${d}/blind_olive.svg 403 297 RGB
  PICTURE BLIND_WOOD  ${d}/blind_wood.svg  403 297 RGB
  PICTURE OFF         ${d}/off.svg         403 297
  PICTURE NOVARS      ${d}/novars.svg      388 278
  PICTURE FANCOOL     ${d}/fancool.svg     388 278
  PICTURE FANHEAT     ${d}/fanheat.svg     388 278
  PICTURE FANOFF      ${d}/fanoff.svg      388 278
  PICTURE FANMAX      ${d}/fanmax.svg      388 278
  PICTURE VALVEOPEN   ${d}/valveopen.svg   388 278
  PICTURE VALVECLOSE  ${d}/valveclose.svg  388 278
  PICTURE PRESENCE    ${d}/presence.svg    388 278
  PICTURE BIOOFFSET   ${d}/biooffset.svg   388 278
  PICTURE LIGHT       ${d}/light.svg       36 37
  PICTURE LIGHTOFF    ${d}/lightoff.svg    36 37
  PICTURE FILL        ${d}/fill.svg        20 20
  PICTURE MARK        ${d}/mark.svg        20 20)
