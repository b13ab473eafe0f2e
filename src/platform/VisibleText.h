// Text for a message that quotes what a user typed or a file held.
#pragma once

#include <string>
#include <string_view>

namespace brindle::platform {

// The text with its control characters written out: a line break as \n, a
// NUL as \0, others as \xHH. A message then shows every character, and one
// with a NUL is not cut short where it is passed on as a C string.
std::string visibleText(std::string_view text);

}  // namespace brindle::platform
