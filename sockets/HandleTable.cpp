#include "HandleTable.h"

#include <algorithm>

HandleTable::HandleTable() { Shrink(); }

void HandleTable::Add(int32_t handle, ISocketOwner *owner)
{
    for (int32_t slot = 1; slot <= count_; ++slot) {
        const size_t i = static_cast<size_t>(slot - 1);
        if (handles_[i] == -1) {
            handles_[i] = handle;
            owners_[i] = owner;
            return;
        }
        if (handles_[i] == handle)
            return;
    }
    ++count_;
    // Storage left over from before the last Empty() is reused before growing.
    if (handles_.size() < static_cast<size_t>(count_)) {
        handles_.push_back(handle);
        owners_.push_back(owner);
    } else {
        handles_[static_cast<size_t>(count_ - 1)] = handle;
        owners_[static_cast<size_t>(count_ - 1)] = owner;
    }
}

void HandleTable::Remove(int32_t handle)
{
    for (int32_t slot = 1; slot <= count_; ++slot) {
        const size_t i = static_cast<size_t>(slot - 1);
        if (handles_[i] == handle) {
            handles_[i] = -1;
            owners_[i] = nullptr;
            return;
        }
    }
}

void HandleTable::ChangeOwner(int32_t handle, ISocketOwner *owner)
{
    if (const int32_t slot = SlotOf(handle))
        owners_[static_cast<size_t>(slot - 1)] = owner;
}

ISocketOwner *HandleTable::Find(int32_t handle) const
{
    const int32_t slot = SlotOf(handle);
    return slot ? owners_[static_cast<size_t>(slot - 1)] : nullptr;
}

int32_t HandleTable::SlotOf(int32_t handle) const
{
    // Free slots hold -1, and -1 is never a handle anybody looks for.
    if (handle == -1)
        return 0;
    for (int32_t slot = 1; slot <= count_; ++slot)
        if (handles_[static_cast<size_t>(slot - 1)] == handle)
            return slot;
    return 0;
}

void HandleTable::Empty()
{
    count_ = 0;
    std::fill(handles_.begin(), handles_.end(), -1);
    std::fill(owners_.begin(), owners_.end(), nullptr);
}

void HandleTable::Shrink()
{
    count_ = 0;
    handles_.assign(1, -1);
    owners_.assign(1, nullptr);
}
