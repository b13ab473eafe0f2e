// The shell's folder copy: the folder is copied into the destination folder
// under its own name, with the shell's question before an existing folder of
// that name is merged into and its own message for an error.
#pragma once

#include <string>

namespace brindle::platform { class UiServices; }

namespace brindle::addin {

struct ShellOperationResult {
    int result = 0;                     // non-zero after an error
    bool anyOperationsAborted = false;  // the person cancelled
};

// Copies the folder source (without a trailing separator) into the folder
// destination, which is made when missing. An existing folder of the same name
// there is merged into after a question: Yes replaces files of the same name,
// No leaves the folder as it is, Cancel aborts. An error (a missing source, an
// empty destination, a file that cannot be written) is told through ui and
// ends the copy with a non-zero result; what was copied until then stays.
ShellOperationResult ShellCopyFolder(platform::UiServices& ui, const std::string& source, const std::string& destination);

}  // namespace brindle::addin
