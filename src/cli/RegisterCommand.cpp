// brindle register / unregister: loads the add-in library and lets it write
// or remove its own entries in the registry file.
#include "platform/AddinFolder.h"
#include "cli/Commands.h"
#include "platform/I18n.h"
#include "platform/Registry.h"
#include "platform/com/ServerExports.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace brindle::cli {
namespace {

namespace com = platform::com;

// The add-in library in the add-in folder.
constexpr const char* kAddinLibraryFileName = "Brindle.so";

// unregister is not an option of the command line: setupOne sets it, so that one run function
// serves both commands.
struct RegisterOptions {
    std::string addinPath;
    bool unregister = false;
};

int runRegister(const RegisterOptions& options) {
    // Used only in the messages below. The library is not handed this path; it is called without
    // arguments and finds the registry by itself.
    const std::filesystem::path registryFile = platform::Registry::defaultPath();
    // An --addin-path that was given and the registry's own value both go to the resolver, which
    // returns the folder; the library's file name is then appended to it.
    const std::filesystem::path library =
        platform::resolveAddinFolder(options.addinPath, platform::Registry::openDefault()) / kAddinLibraryFileName;
    const com::ServerLibrary server(library);
    const com::HRESULT result = options.unregister ? server.unregisterServer() : server.registerServer();
    // An HRESULT has more than one success value (S_FALSE is 1), so failure is asked for by
    // function rather than by comparing with zero. The message names the entry point that failed,
    // the library, the code and the registry file, and nothing goes to standard output.
    if (com::failed(result)) {
        std::cerr << platform::formatText(platform::tr("%s of %s failed (%s): check that the registry file %s can be "
                                                       "read and written."),
                                          {options.unregister ? "DllUnregisterServer" : "DllRegisterServer",
                                           library.string(), com::formatHResult(result), registryFile.string()})
                  << '\n';
        return kFailed;
    }
    std::cout << platform::formatText(options.unregister ? platform::tr("Unregistered %s from %s")
                                                         : platform::tr("Registered %s in %s"),
                                      {library.string(), registryFile.string()})
              << '\n';
    return kComplete;
}

// Adds one subcommand. The description arrives untranslated and is translated here, which is why
// the callers mark their literals with N_ for the message catalogue instead of calling tr
// themselves.
void setupOne(CLI::App& app, CommandRun& run, const char* name, const char* description, bool unregister) {
    auto options = std::make_shared<RegisterOptions>();
    // Each call makes its own options object, so the two commands share neither this flag nor
    // their --addin-path.
    options->unregister = unregister;
    CLI::App* command = app.add_subcommand(name, platform::tr(description));
    command->add_option("--addin-path", options->addinPath,
                        platform::tr("The add-in folder holding Brindle.so. Default: the registry's \"Addin Path\", else the "
                        "build's add-in folder"))
        ->type_name("DIR");
    // The lambdas hold the options by shared pointer, as the parser writes into them after this
    // function has returned.
    command->callback([&run, options] { run = [options] { return runRegister(*options); }; });
}

}  // namespace

void setupRegisterCommands(CLI::App& app, CommandRun& run) {
    setupOne(app, run, "register", N_("Register the add-in library Brindle.so in the registry file"), false);
    setupOne(app, run, "unregister", N_("Remove the add-in library's entries from the registry file"), true);
}

}  // namespace brindle::cli
