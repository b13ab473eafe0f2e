// Loading the writer modules; see WriterModules.h.
#include "writers/WriterModules.h"

#include "platform/Error.h"
#include "platform/I18n.h"
#include "preparation/RunContext.h"

#include <dlfcn.h>

#include <string>

namespace brindle::writers {
namespace {

// Never unloaded: GDAL registers what it must tidy up at the process's exit.
ModuleWriter moduleWriter(const preparation::RunContext& run, const char* module, const char* entry) {
    const std::string file = (run.addinPath() / module).string();
    // RTLD_NOW resolves the module's functions here, so a missing library or symbol shows up as a
    // load error and not in the middle of writing. A later run that opens the same module gets the
    // copy already loaded.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    // dlerror is read straight after dlopen, before another dl call can replace its text.
    const char* why = handle == nullptr ? dlerror() : nullptr;
    void* writer = handle != nullptr ? dlsym(handle, entry) : nullptr;
    // One test covers both failures: without a module the message gives dlerror's reason, without
    // the entry it gives the entry's name.
    if (writer == nullptr)
        throw platform::Error(platform::formatText(
            platform::tr("The writer module %s cannot be loaded (%s). It belongs to the add-in folder; install "
                         "Brindle again."),
            {file, why != nullptr ? why : entry}));
    // dlsym knows no types, so the exported function must match ModuleWriter exactly.
    return reinterpret_cast<ModuleWriter>(writer);
}

}  // namespace

void ExportOgrThroughModule(preparation::RunContext& run) { moduleWriter(run, kGisModule, kOgrEntry)(run); }
void ExportPdfMapsThroughModule(preparation::RunContext& run) { moduleWriter(run, kMapsModule, kPdfMapsEntry)(run); }
void ExportPngMapsThroughModule(preparation::RunContext& run) { moduleWriter(run, kMapsModule, kPngMapsEntry)(run); }
void ExportSvgMapsThroughModule(preparation::RunContext& run) { moduleWriter(run, kMapsModule, kSvgMapsEntry)(run); }

}  // namespace brindle::writers
