#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One row of the server directory: a network the computer may be on and the reading
// server's addresses there, in the order they are tried.
struct ProviderEntry {
    std::string DisplayName;
    std::int16_t ServerCount = 0;
    std::vector<std::string> ServerAddresses;
    std::int16_t CurrentIndex = 0; // the address the next poll goes to

    const std::string &CurrentAddress() const;

    // The reply wait timer ran out: move to the next address. Returns true when there is
    // one to poll now; false when the row is exhausted and the index is back at 0.
    bool Advance();

    // Any read reply ends the cycle; the next one starts at the first address again.
    void Reset() { CurrentIndex = 0; }
};
