#pragma once

// From here on, every allocation on the calling thread throws std::bad_alloc, as when memory has
// run out: for death tests, whose children end with it in force. Defined where the test binary
// replaces the global allocation functions (allocation_test.cpp).
void refuse_allocations();
