# The compact program's display pictures: its own five backgrounds and
# power-off cover at the compact size (with an alpha channel, opaque where
# the display takes their colours), its fixed layer and overlays placed at
# (3, 3), and the light symbols and fan steps of the black program.
set(c ${CMAKE_CURRENT_SOURCE_DIR}/compact/display)
set(b ${CMAKE_CURRENT_SOURCE_DIR}/black/display)
quillory_skin_pictures(skin_compact compact_display
  PICTURE BLIND       ${c}/blind.svg       182 218
  PICTURE BLIND_BLACK ${c}/blind_black.svg 182 218
  PICTURE BLIND_GREEN ${c}/blind_green.svg 182 218
  PICTURE BLIND_OLIVE ${c}/blind_olive.svg 182 218
  PICTURE BLIND_WOOD  ${c}/blind_wood.svg  182 218
  PICTURE OFF         ${c}/off.svg         182 218
  PICTURE NOVARS      ${c}/novars.svg      176 211
  PICTURE FANCOOL     ${c}/fancool.svg     176 211
  PICTURE FANHEAT     ${c}/fanheat.svg     176 211
  PICTURE FANOFF      ${c}/fanoff.svg      176 211
  PICTURE FANMAX      ${c}/fanmax.svg      176 211
  PICTURE VALVEOPEN   ${c}/valveopen.svg   176 211
  PICTURE VALVECLOSE  ${c}/valveclose.svg  176 211
  PICTURE LIGHT       ${b}/light.svg       36 37
  PICTURE LIGHTOFF    ${b}/lightoff.svg    36 37
  PICTURE FILL        ${b}/fill.svg        20 20
  PICTURE MARK        ${b}/mark.svg        20 20)
