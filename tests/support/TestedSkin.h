#pragma once

// The skin that a test program built for one skin carries. The skin tests
// are compiled once for every skin; each skin's program adds the definition
// of this name (tests/skins/TestedSkin.cpp, compiled with QUILLORY_SKIN
// naming the skin) and links that skin's resources alone, as the skin's own
// program does.
extern const char* const TestedSkin;
