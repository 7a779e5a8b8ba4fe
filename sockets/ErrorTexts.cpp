#include "ErrorTexts.h"

#include "SocketErrors.h"

namespace modSocketDriver {

std::string GetErrorDescription(int32_t number)
{
    const char *text = sockerr::Text(number);
    return text != nullptr ? text : "Unknown error.";
}

} // namespace modSocketDriver
