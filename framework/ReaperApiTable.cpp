/*
 * Fills and counts the function slots through the one name list in `forEachSlot`, so a slot added
 * there needs no change here.
 */
#include "framework/ReaperApiTable.h"

#include <type_traits>

ReaperApiTable& ReaperApiTable::getShared()
{
    static ReaperApiTable table;
    return table;
}

int ReaperApiTable::getNumSlots()
{
    static const int count = []
    {
        int n = 0;
        ReaperApiTable scratch;
        scratch.forEachSlot ([&n] (const char*, auto&) { ++n; });
        return n;
    }();
    return count;
}

bool ReaperApiTable::fill (ReaperApiProvider& provider)
{
    bool didFill = false;

    std::call_once (fillOnce, [this, &provider, &didFill]
    {
        int missing = 0;

        forEachSlot ([&provider, &missing] (const char* name, auto& slot)
        {
            using Function = std::remove_reference_t<decltype (slot)>;
            // REAPER hands out plain C functions through an untyped pointer.
            slot = reinterpret_cast<Function> (provider.getApiFunction (name));

            if (slot == nullptr)
                ++missing;
        });

        // Both stores come after the slots are written, so a thread that sees `filled` as true
        // through its acquire load sees the finished slots and count too.
        numMissing.store (missing, std::memory_order_release);
        filled.store (true, std::memory_order_release);
        didFill = true;
    });

    return didFill;
}
