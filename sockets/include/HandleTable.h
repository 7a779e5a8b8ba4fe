#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ISocketOwner;

// A dispatch table of (handle, owner) slots, 1-based like the tables it models. A
// free slot holds -1 and no owner. Slots are never removed one by one: the table
// grows a slot at a time, is emptied as a whole (count 0, storage kept) and shrunk to
// one free slot.
class HandleTable {
public:
    HandleTable();

    // Takes the first free slot; stops without change at a slot already holding h;
    // grows by one slot when neither is found.
    void Add(int32_t handle, ISocketOwner *owner);
    // Frees the first slot holding the handle.
    void Remove(int32_t handle);
    // The first slot holding the handle gets the new owner.
    void ChangeOwner(int32_t handle, ISocketOwner *owner);
    // Owner in the lowest slot holding the handle, nullptr when none does.
    ISocketOwner *Find(int32_t handle) const;
    // 1-based slot of the handle, 0 when none holds it.
    int32_t SlotOf(int32_t handle) const;

    void Empty();
    void Shrink();

    int32_t Count() const { return m_count; }
    // Slot storage: at least Count(), one more after Shrink().
    int32_t Capacity() const { return static_cast<int32_t>(m_handles.size()); }
    int32_t HandleAt(int32_t slot) const { return m_handles[static_cast<std::size_t>(slot - 1)]; }
    ISocketOwner *OwnerAt(int32_t slot) const { return m_owners[static_cast<std::size_t>(slot - 1)]; }

private:
    int32_t m_count = 0;
    std::vector<int32_t> m_handles;
    std::vector<ISocketOwner *> m_owners;
};
