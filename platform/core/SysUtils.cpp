/*
 * Formats an OS failure as "What: system error N: text" and keeps N.
 */
#include "platform/core/SysUtils.h"

#include <cstring>

EOSError::EOSError(const std::string& What, int Code)
    : Exception(What + ": system error " + std::to_string(Code) + ": " + std::strerror(Code)),
      FErrorCode(Code)
{
}
