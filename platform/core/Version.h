#pragma once

// The version information that the build stamps into the program.

#include <string>

// The program's file version, "major.minor.release.build"; empty when the
// program carries none.
std::string ProgramFileVersion();
