/*
 * Gives the build's QUILLORY_FILE_VERSION, or empty when undefined.
 */
#include "platform/core/Version.h"

std::string ProgramFileVersion()
{
#ifdef QUILLORY_FILE_VERSION
    return QUILLORY_FILE_VERSION;
#else
    return {};
#endif
}
