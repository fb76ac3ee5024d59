#pragma once
// How this process's allocator treats large buffers.

namespace tavrin {

// Buffers of 256 KiB and more (order lists, menus, the texts of big answers) are mapped on their own and handed
// back to the system when freed. Without this the C library raises that limit after the first large buffer is
// freed, later ones come from the common heap, and the holes they leave keep a long day's memory high. Called
// once at the start of a program; nothing on other C libraries.
void keepLargeBuffersApart();

}  // namespace tavrin
