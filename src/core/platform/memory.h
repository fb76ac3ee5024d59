#pragma once
// How this process's allocator treats large buffers.

namespace tavrin {

// Buffers of 256 KiB and more (order lists, menus, the texts of big answers) are mapped on their own and handed
// back to the system when freed. Without this the C library raises that limit after the first large buffer is
// freed, later ones come from the common heap, and the holes they leave keep a long day's memory high. Called
// once at the start of a program; nothing on other C libraries.
void keepLargeBuffersApart();

// Hands the pages the process's heaps hold free back to the system. The C library keeps what is freed for later,
// so the many small pieces a large list was read into (and the texts it came in) would keep the memory of the
// largest list met ever after, and grow with every read of it. Costs a walk over the heaps (a few milliseconds);
// nothing on other C libraries.
void releaseFreedMemory();
// The same a moment from now, on the application's thread, once for any number of calls meanwhile: called when a
// large list has been read, so that what its readers let go of after it (the lists it replaced, freed on workers
// and by the tasks it started) has gone first.
void releaseFreedMemorySoon();

}  // namespace tavrin
