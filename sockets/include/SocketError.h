#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// The one exception type of the socket subsystem. number is a Windows Sockets error
// number (10004..11004), one of the subsystem's own 400xx codes, or a runtime code
// such as 6 (overflow) and 7 (out of memory). source names the raising procedure as
// "Module.Procedure", e.g. "CSocketDriver.Bind" or "modSocketDriver.RegisterSocket".
class SocketError : public std::exception {
public:
    SocketError(int32_t number, std::string source, std::string description)
        : number(number), source(std::move(source)), description(std::move(description))
    {
    }

    const char *what() const noexcept override { return description.c_str(); }

    int32_t number;
    std::string source;
    std::string description;
};
