// The German of the built catalogue, read by gettext(1) as an independent
// reader, for tests that show what a German user reads.
#pragma once

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle_test {

// The catalogue's German for a message id, as gettext(1) reads the installed catalogue.
inline std::string german(const std::string& id) {
    const brindle_test::CommandResult read = brindle_test::runCommand(
        "TEXTDOMAINDIR=" + brindle_test::shellQuote(std::string(BRINDLE_ADDIN_DIR) + "/locale") +
        " LANGUAGE=de LC_ALL=C.UTF-8 gettext -d brindle -- " + brindle_test::shellQuote(id));
    EXPECT_EQ(read.status, 0) << read.output;
    EXPECT_NE(read.output, id) << "no German for: " << id;
    return read.output;
}

// A translated format with its "%s" filled in order, as the programs fill it.
inline std::string filled(std::string format, const std::vector<std::string>& parts) {
    std::size_t at = 0;
    for (const std::string& part : parts) {
        at = format.find("%s", at);
        if (at == std::string::npos) break;
        format.replace(at, 2, part);
        at += part.size();
    }
    return format;
}

}  // namespace brindle_test
