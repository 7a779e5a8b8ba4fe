#pragma once

#include "ErrorTexts.h"
#include "SocketError.h"
#include "SocketErrors.h"

#include <cstdint>

// The fixed numbers and texts of the socket object's own rule violations; platform
// failures carry GetErrorDescription of their number instead.
namespace CSocketDriverTexts {

constexpr int kOutOfMemory = sockerr::OutOfMemory;
constexpr int kWrongState = sockerr::WrongState;
constexpr int kBadArgument = sockerr::BadArgument;
constexpr int kBadVariantType = sockerr::BadVariantType;
constexpr int kInvalidOperation = sockerr::InvalidOperation;

constexpr const char *kOutOfMemoryText = "Out of memory";
constexpr const char *kOverflowText = "Overflow";
constexpr const char *kWrongStateText = "Wrong protocol or connection state for the requested transaction or request";
constexpr const char *kOutOfRangeText =
    "The argument passed to a function was not in the correct format or in the specified range.";
constexpr const char *kInvalidArgumentText = "Invalid argument";
constexpr const char *kBadVariantTypeText = "Unsupported variant type.";
constexpr const char *kInvalidOperationText = "Invalid operation at current state";

// A failure the platform reported, described by its number's own text.
inline SocketError PlatformError(int32_t number, const char *source)
{
    return SocketError(number, source, modSocketDriver::GetErrorDescription(number));
}

} // namespace CSocketDriverTexts
