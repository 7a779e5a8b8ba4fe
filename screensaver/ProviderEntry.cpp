#include "ProviderEntry.h"

const QString &ProviderEntry::CurrentAddress() const
{
    return ServerAddresses.at(CurrentIndex);
}

bool ProviderEntry::Advance()
{
    ++CurrentIndex;
    if (CurrentIndex > ServerCount - 1) {
        CurrentIndex = 0;
        return false;
    }
    return true;
}
