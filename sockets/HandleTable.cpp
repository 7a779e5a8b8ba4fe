#include "HandleTable.h"

#include <algorithm>

HandleTable::HandleTable() { Shrink(); }

void HandleTable::Add(int32_t handle, ISocketOwner *owner)
{
    for (int32_t slot = 1; slot <= m_count; ++slot) {
        const size_t i = static_cast<size_t>(slot - 1);
        if (m_handles[i] == -1) {
            m_handles[i] = handle;
            m_owners[i] = owner;
            return;
        }
        if (m_handles[i] == handle)
            return;
    }
    ++m_count;
    // Storage left over from before the last Empty() is reused before growing.
    if (m_handles.size() < static_cast<size_t>(m_count)) {
        m_handles.push_back(handle);
        m_owners.push_back(owner);
    } else {
        m_handles[static_cast<size_t>(m_count - 1)] = handle;
        m_owners[static_cast<size_t>(m_count - 1)] = owner;
    }
}

void HandleTable::Remove(int32_t handle)
{
    for (int32_t slot = 1; slot <= m_count; ++slot) {
        const size_t i = static_cast<size_t>(slot - 1);
        if (m_handles[i] == handle) {
            m_handles[i] = -1;
            m_owners[i] = nullptr;
            return;
        }
    }
}

void HandleTable::ChangeOwner(int32_t handle, ISocketOwner *owner)
{
    if (const int32_t slot = SlotOf(handle))
        m_owners[static_cast<size_t>(slot - 1)] = owner;
}

ISocketOwner *HandleTable::Find(int32_t handle) const
{
    const int32_t slot = SlotOf(handle);
    return slot ? m_owners[static_cast<size_t>(slot - 1)] : nullptr;
}

int32_t HandleTable::SlotOf(int32_t handle) const
{
    // Free slots hold -1, and -1 is never a handle anybody looks for.
    if (handle == -1)
        return 0;
    for (int32_t slot = 1; slot <= m_count; ++slot)
        if (m_handles[static_cast<size_t>(slot - 1)] == handle)
            return slot;
    return 0;
}

void HandleTable::Empty()
{
    m_count = 0;
    std::fill(m_handles.begin(), m_handles.end(), -1);
    std::fill(m_owners.begin(), m_owners.end(), nullptr);
}

void HandleTable::Shrink()
{
    m_count = 0;
    m_handles.assign(1, -1);
    m_owners.assign(1, nullptr);
}
