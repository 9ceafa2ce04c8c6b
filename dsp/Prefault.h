#pragma once

#include <cstddef>

/** Maps every page of [start, start + bytes) into the process now, as writing them would, without changing
    what they hold: memory the system handed out zeroed and nobody wrote yet gets the kernel's zeroed pages.

    The thread that first writes such memory takes a page fault per page, which maps a page and now and then
    sleeps in the kernel (memory reclaimed, or another thread of the process mapping or unmapping meanwhile,
    as engine work does). Storage the audio thread writes is mapped where it is allocated, so that it takes
    none of those faults. Where the kernel cannot do it (before Linux 5.14, other systems) each page of the
    block is touched instead: a byte of the block read and written back. Any thread but the audio thread, on
    a block no other thread uses yet.

    With `hugePages`, the whole huge pages inside the block (2 MB ones on x86-64) are mapped as huge pages where
    the system's free lists hold them now (hugePagesFree), and the range then asks for none again (MADV_NOHUGEPAGE):
    the system neither gathers its small pages into huge ones later nor splits a huge one but as the block's own
    memory is given back. */
void prefaultPages (void* start, std::size_t bytes, bool hugePages = false) noexcept;

/** Whether the system's free lists hold twice the huge pages a block of `bytes` needs, now. Where they do not, the
    system makes a huge page by compacting its memory on the faulting thread: a save's 686 MB chunk took up to 3.7 s
    of it on a machine busy building, where small pages took 1.4 s. */
bool hugePagesFree (std::size_t bytes) noexcept;

/** The free huge pages of 2^hugeOrder small pages that a text of /proc/buddyinfo's form lists, blocks of a higher
    order counted as the huge pages they hold. */
std::size_t freeHugePagesIn (const char* buddyinfo, int hugeOrder) noexcept;
