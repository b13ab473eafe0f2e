// The vtable slot of a virtual member function, read from its member function
// pointer as the Itanium C++ ABI lays it out (1 + the slot's byte offset), so
// that tests see the order an interface really has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brindle_test {

template <typename Method>
std::ptrdiff_t slotOf(Method method) {
    static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t));
    std::uintptr_t words[2];
    std::memcpy(words, &method, sizeof words);
    if ((words[0] & 1) == 0) return -1;  // not virtual
    return static_cast<std::ptrdiff_t>((words[0] - 1) / sizeof(void*));
}

}  // namespace brindle_test
