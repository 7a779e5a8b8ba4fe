#pragma once

#include <cstdint>
#include <string>

namespace modSocketDriver {

// English text of a Windows Sockets error number (10004..11004). Every other number,
// the subsystem's own 400xx codes included, gives "Unknown error.".
std::string GetErrorDescription(int32_t number);

} // namespace modSocketDriver
