/*
 * Names the skin under test, fixed at build time by QUILLORY_SKIN.
 */
#include "TestedSkin.h"

const char* const TestedSkin = QUILLORY_SKIN;
