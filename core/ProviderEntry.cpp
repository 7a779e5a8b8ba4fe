/*
 * Steps through a provider row's server addresses in turn, wrapping to the first.
 */
#include "ProviderEntry.h"

const std::string &ProviderEntry::CurrentAddress() const
{
    return ServerAddresses.at(static_cast<std::size_t>(CurrentIndex));
}

bool ProviderEntry::Advance()
{
    ++CurrentIndex;
    // With ServerCount 3, index 2 steps to 0 and returns false.
    if (CurrentIndex > ServerCount - 1) {
        CurrentIndex = 0;
        return false;
    }
    return true;
}
