// The C entry points. Each one catches everything, keeps the error for
// geterrorcode and returns its failure value; nothing throws across the ABI.
#include "geodll/geodll.h"

#include "geodll/GeodeticEngine.h"
#include "geodll/GeodeticError.h"

#include <atomic>
#include <new>
#include <string>

namespace brindle::geodll {
namespace {

// The state of the loaded library: the language and the last call's error. The
// C interface has no handle, so it lives here, in each loaded copy of the
// library: the language shared by all its callers, the error each thread's.
struct LibraryState {
    geodll_language language = GEODLL_LANGUAGE_ENGLISH;
    geodll_error code = GEODLL_ERROR_NONE;
    std::string english;
    std::string german;

    void clear() {
        code = GEODLL_ERROR_NONE;
        english.clear();  // keeps the buffers: nothing is allocated on success
        german.clear();
    }
    void record(geodll_error error, const char* englishText, const char* germanText) noexcept {
        code = error;
        try {
            english = englishText;
            german = germanText;
        } catch (...) {
            english.clear();
            german.clear();
        }
    }
    const std::string& text() const { return language == GEODLL_LANGUAGE_GERMAN ? german : english; }
};

// The language is the process's; the last error, as a Windows library's, is
// each thread's own, so that threads may convert side by side.
std::atomic<geodll_language> chosenLanguage = GEODLL_LANGUAGE_ENGLISH;

LibraryState& state() {
    thread_local LibraryState instance;
    instance.language = chosenLanguage.load();
    return instance;
}

// Built on first use, so loading the library costs nothing until it is called;
// one for each thread, as a PROJ context serves one thread at a time.
GeodeticEngine& engine() {
    thread_local GeodeticEngine instance;
    return instance;
}

template <typename Result, typename Body>
Result guarded(Result failure, Body&& body) noexcept {
    LibraryState& s = state();
    s.clear();
    try {
        return body();
    } catch (const GeodeticError& e) {
        s.record(e.code(), e.text(GEODLL_LANGUAGE_ENGLISH), e.text(GEODLL_LANGUAGE_GERMAN));
    } catch (const std::bad_alloc&) {
        s.record(GEODLL_ERROR_INTERNAL, "Out of memory.", "Nicht genug Speicher.");
    } catch (const std::exception& e) {
        s.record(GEODLL_ERROR_INTERNAL, e.what(), e.what());
    } catch (...) {
        s.record(GEODLL_ERROR_INTERNAL, "Unexpected failure in the geodetic library.",
                 "Unerwarteter Fehler in der geodätischen Bibliothek.");
    }
    return failure;
}

void requireTargets(const double* targetX, const double* targetY) {
    if (!targetX || !targetY)
        throw GeodeticError(GEODLL_ERROR_INVALID_ARGUMENT,
                            "No address was given for the target coordinates.",
                            "Für die Zielkoordinaten wurde keine Adresse angegeben.");
}

// A failed call leaves defined targets behind, never the previous point's.
void clearTargets(double* targetX, double* targetY) {
    if (targetX) *targetX = 0;
    if (targetY) *targetY = 0;
}

}  // namespace
}  // namespace brindle::geodll

using namespace brindle::geodll;

extern "C" int32_t setlanguage(uint32_t language) {
    return guarded<int32_t>(0, [&] {
        if (language != GEODLL_LANGUAGE_GERMAN && language != GEODLL_LANGUAGE_ENGLISH) {
            const std::string n = std::to_string(language);
            throw GeodeticError(GEODLL_ERROR_UNKNOWN_LANGUAGE,
                                "Unknown language " + n + " (1 German, 2 English).",
                                "Unbekannte Sprache " + n + " (1 Deutsch, 2 Englisch).");
        }
        chosenLanguage = static_cast<geodll_language>(language);
        return int32_t{1};
    });
}

extern "C" uint16_t coordtrans(double sourceX, double sourceY, const char* /*sourceText*/,
                               uint32_t sourceCoordSys, uint32_t sourceRefSys, double* targetX,
                               double* targetY, char* /*targetText*/, uint32_t targetCoordSys,
                               uint32_t targetRefSys, uint32_t targetStrip) {
    const uint16_t result = guarded<uint16_t>(0, [&] {
        requireTargets(targetX, targetY);
        engine().transform(sourceX, sourceY, sourceCoordSys, sourceRefSys, 0, targetCoordSys,
                           targetRefSys, targetStrip, *targetX, *targetY);
        return uint16_t{1};
    });
    if (result == 0) clearTargets(targetX, targetY);
    return result;
}

extern "C" uint16_t coordtrans3(double sourceX, double sourceY, uint32_t sourceCoordSys,
                                uint32_t sourceRefSys, uint32_t sourceStrip, double* targetX,
                                double* targetY, uint32_t targetCoordSys, uint32_t targetRefSys,
                                uint32_t targetStrip, uint32_t /*heightMode*/) {
    const uint16_t result = guarded<uint16_t>(0, [&] {
        requireTargets(targetX, targetY);
        engine().transform(sourceX, sourceY, sourceCoordSys, sourceRefSys, sourceStrip,
                           targetCoordSys, targetRefSys, targetStrip, *targetX, *targetY);
        return uint16_t{1};
    });
    if (result == 0) clearTargets(targetX, targetY);
    return result;
}

extern "C" int32_t setusercoordsys1(int32_t projection, double p1, double p2, double p3,
                                    double p4, double p5, double p6, double p7, double p8) {
    return guarded<int32_t>(0, [&] {
        engine().defineUserSystem(UserSystem{projection, {p1, p2, p3, p4, p5, p6, p7, p8}});
        return int32_t{1};
    });
}

extern "C" int32_t geterrorcode(const char** text) {
    // Reports on the call before it, so it must not clear the error itself.
    const LibraryState& s = state();
    if (text) *text = s.text().c_str();
    return static_cast<int32_t>(s.code);
}
