// The errors of refused library calls; see GeodeticFailure.h.
#include "spatial/GeodeticFailure.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "spatial/GeodeticCalls.h"
#include "spatial/GridloreException.h"

namespace brindle::spatial {
namespace {

// N_ only marks these texts for translation; tr looks them up when the error is raised. The second
// %s is the package in both.
constexpr const char* kGridMissing = N_("The transformation grid %s is missing: install the package %s.");
constexpr const char* kDataMissing = N_("PROJ lacks the data for this transformation (%s): install the package %s.");

}  // namespace

void RaiseLibraryError(GeodeticCalls& library, const std::string& fallback, bool throughDhdn) {
    // The number alone picks the exception type and the text only fills the message, so a library
    // that cannot tell its error number (0) ends in EGridloreException.
    const std::int32_t number = library.lastErrorNumber();
    std::string text = library.geterrorcode();
    if (text.empty()) text = fallback;
    if (number == GEODLL_ERROR_PROJ_DATA) {
        // Only a DHDN call can name the missing file; otherwise the library's text describes the
        // loss and the exception's file stays empty.
        if (throughDhdn)
            throw GeodeticDataMissing(
                platform::formatText(platform::tr(kGridMissing), {kBeta2007GridFile, kProjDataPackage}),
                kBeta2007GridFile);
        throw GeodeticDataMissing(platform::formatText(platform::tr(kDataMissing), {text, kProjDataPackage}), {});
    }
    throw EGridloreException(text);
}

}  // namespace brindle::spatial
