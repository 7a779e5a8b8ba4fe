#pragma once

#include "ErrorTexts.h"
#include "SocketError.h"

#include <cstdint>

// The fixed numbers and texts of the socket object's own rule violations; platform
// failures carry GetErrorDescription of their number instead.
namespace CSocketDriverTexts {

constexpr int kOutOfMemory = 7;
constexpr int kWrongState = 40006;
constexpr int kBadArgument = 40014;
constexpr int kBadVariantType = 40018;
constexpr int kInvalidOperation = 40020;

constexpr const char *kOutOfMemoryText = "Out of memory";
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
