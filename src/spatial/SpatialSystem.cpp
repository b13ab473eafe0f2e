/*
 * Loads one spatial system definition from XML and turns a latitude and longitude, given as text,
 * into a reference of that system. Loading runs inside the constructor: the calcmethod type picks
 * a configure method, which fills the system numbers, origins, user projection or script engine
 * that conversions read later. A conversion parses both texts, transforms the numbers through the
 * geodetic library, then picks a notation by the definition's code before it considers a script. A
 * point that gets no reference falls back to a hemisphere text, while unreadable numbers and
 * stopped scripts leave as exceptions.
 */
#include "spatial/SpatialSystem.h"

#include "geodll/geodll.h"
#include "platform/I18n.h"
#include "platform/Regional.h"
#include "platform/TextCompare.h"
#include "platform/Feedback.h"
#include "spatial/GeodeticFailure.h"
#include "spatial/GridloreException.h"
#include "spatial/MtbGraticule.h"
#include "spatial/ReferenceFormatters.h"
#include "spatial/ScriptEngine.h"
#include "spatial/Trace.h"

#include <pugixml.hpp>

#include <chrono>

namespace brindle::spatial {
namespace {

using platform::ConversionError;
using platform::formatText;
using platform::tr;

// The defaults of the custom definitions. The MTB sheets are drawn on the DHDN graticule.
constexpr GridOrigin kMtbDefaults{mtb::kOriginLongitude, mtb::kOriginLatitude};
// Fallbacks for a custom definition that leaves out coordsys or refsys; a value in the XML wins
// over them.
constexpr std::int32_t kMtbCoordSys = GEODLL_COORDSYS_GEOGRAPHIC;
constexpr std::int32_t kMtbRefSys = GEODLL_REFSYS_DHDN;
constexpr GridOrigin kIfblDefaults{2012, 258180};
constexpr std::int32_t kIfblCoordSys = GEODLL_COORDSYS_BELGIAN_LAMBERT_72;
constexpr std::int32_t kIfblRefSys = GEODLL_REFSYS_BELGE_1972;

constexpr const char* kFailedToInitialise = N_("Failed to initialise Gridlore addin. Error:\r\n%s");
constexpr const char* kInvalidParameter =
    N_("The XML file for reference system %s specifies a %s parameter value of %s which is invalid.");
constexpr const char* kInvalidCustomName =
    N_("The XML file for reference system %s specifies a custom calculation method with a name %s which is invalid.");
constexpr const char* kUnsupportedLanguage =
    N_("The XML file for reference system %s specifies the script language %s, which is not supported. Use JScript, JavaScript or ECMAScript.");
constexpr const char* kScriptRejected =
    N_("The script in the XML file for reference system %s could not be loaded: %s");
constexpr const char* kScriptErrorText =
    N_("An error of type \"%s\" occurred in the script defining the %s system.");
constexpr const char* kScriptTimedOut = N_("The script of the spatial system %s ran longer than %s seconds and was stopped.");
constexpr const char* kScriptTooLarge =
    N_("The script of the spatial system %s needed more than %s MiB of memory and was stopped.");
constexpr const char* kMissingAttribute = N_("%s: the element \"%s\" has no \"%s\" attribute.");
constexpr const char* kMissingElement = N_("%s: the element \"%s\" has no \"%s\" element.");
constexpr const char* kNotWholeNumber = N_("%s: \"%s\" reads '%s', which is not a valid whole number.");
constexpr const char* kNotDecimalNumber = N_("%s: \"%s\" reads '%s', which is not a valid decimal number.");

// The library takes system numbers as unsigned 16-bit values.
std::uint32_t libraryNumber(std::int32_t value) {
    // Keeps the low 16 bits without a range check, so -1 reaches the library as 65535.
    return static_cast<std::uint16_t>(value);
}

std::string attributeTraceLine(const std::string& name, const std::string& value) {
    return "Attribute \"" + name + "\": " + value;
}

// The engine's time-limit error again, naming the system whose script it stopped.
[[noreturn]] void raiseTimedOut(const ScriptTimedOut& error, const std::string& caption) {
    // A floating-point duration keeps fractions of a second: a limit of 1500 ms is reported as
    // 1.5, not cut to 1.
    const std::string seconds = platform::formatGeneral(std::chrono::duration<double>(error.limit()).count());
    throw ScriptTimedOut(formatText(tr(kScriptTimedOut), {caption, seconds}), error.limit());
}

[[noreturn]] void raiseTooLarge(const ScriptTooLarge& error, const std::string& caption) {
    // Shifting by 20 divides by 1048576, so the default limit of 64 << 20 bytes reads as 64; a
    // remainder below one MiB is dropped.
    throw ScriptTooLarge(formatText(tr(kScriptTooLarge), {caption, std::to_string(error.limit() >> 20)}), error.limit());
}

// The XML parser has already decoded ordinary entities, so what is left to replace here is literal
// text, as in a CDATA section. Each match shrinks to one character and the search resumes right
// behind it: in a&quot;b the match at 1 becomes a quote and the scan goes on at 2.
std::string replaceQuotEntities(std::string source) {
    const std::string entity = "&quot;";
    for (auto at = source.find(entity); at != std::string::npos; at = source.find(entity, at + 1))
        source.replace(at, entity.size(), "\"");
    return source;
}

}  // namespace

TSpatialSystem::TSpatialSystem(const pugi::xml_node& root, GeodeticCalls& library,
                               platform::Feedback& feedback, std::string sourceName)
    : library_(library), feedback_(feedback), sourceName_(std::move(sourceName)) {
    // An exception from here leaves the constructor, so a half-loaded definition can't be used.
    Configure(root);
}

// Defaulted here rather than in the header, where ScriptEngine is only declared: destroying the
// unique_ptr needs the complete type.
TSpatialSystem::~TSpatialSystem() = default;

void TSpatialSystem::CheckLibraryResult(std::int32_t result) {
    if (result == 0) throw EGridloreException(formatText(tr(kFailedToInitialise), {library_.geterrorcode()}));
}

// Every value a definition needs is read here; a missing or unreadable one ends the load.
void TSpatialSystem::Configure(const pugi::xml_node& root) {
    WriteTrace("SpatialSystem.Configure start.");
    {
        TraceIndent indent;
        // An absent optional attribute leaves its member untouched, so these zeros are what a
        // definition without it ends up with.
        coordSys_ = refSys_ = stripNo_ = 0;
        xOrigin_ = yOrigin_ = 0;
        CheckLibraryResult(library_.setlanguage(GEODLL_LANGUAGE_ENGLISH));

        // Rejects a missing attribute but lets an empty one through; the caption relies on that
        // for its fallback to the code.
        const auto requiredAttribute = [&](const pugi::xml_node& node, const char* name) {
            const pugi::xml_attribute attribute = node.attribute(name);
            if (!attribute)
                throw ConversionError(formatText(tr(kMissingAttribute), {sourceName_, node.name(), name}));
            return std::string(attribute.value());
        };
        caption_ = requiredAttribute(root, "caption");
        WriteTrace(attributeTraceLine("caption", caption_));
        code_ = requiredAttribute(root, "code");
        WriteTrace(attributeTraceLine("code", code_));
        // Later messages name the system by its caption, so an empty one is replaced before the
        // calculation method is read.
        if (caption_.empty()) caption_ = code_;
        // Optional: pugixml gives an empty text for an attribute that isn't there.
        equivalentBaseCode_ = root.attribute("equivalentbasecode").value();

        const pugi::xml_node method = root.child("calcmethod");
        if (!method)
            throw ConversionError(formatText(tr(kMissingElement), {sourceName_, root.name(), "calcmethod"}));
        const std::string type = requiredAttribute(method, "type");
        WriteTrace("Calc Method Type: \"" + type + "\".");

        // Exact names: any other type loads a definition without calculation settings.
        if (type == "standard") configureStandard(method);
        else if (type == "user") configureUser(method);
        else if (type == "custom") configureCustom(method);
        else if (type == "script") configureScript(method);
    }
    WriteTrace("SpatialSystem.Configure end.");
}

namespace {

std::int32_t wholeNumber(const std::string& source, const char* name, const std::string& text) {
    std::int32_t value = 0;
    if (!platform::tryParseInt(text, value))
        throw ConversionError(formatText(tr(kNotWholeNumber), {source, name, text}));
    return value;
}

double decimalNumber(const std::string& source, const char* name, const std::string& text) {
    double value = 0;
    if (!platform::tryParseFloat(text, value))
        throw ConversionError(formatText(tr(kNotDecimalNumber), {source, name, text}));
    return value;
}

// Stores the attribute's whole number when it is present; absent leaves target as it is.
void readWholeAttribute(const std::string& source, const pugi::xml_node& node, const char* name,
                        std::int32_t& target) {
    // An attribute that is present but unreadable throws before the assignment; it is not treated
    // as absent.
    if (const pugi::xml_attribute attribute = node.attribute(name))
        target = wholeNumber(source, name, attribute.value());
}

// An element that exists but holds no text passes as an empty string, so it is left to the
// caller's number parsing to judge it.
std::string requiredChildText(const std::string& source, const pugi::xml_node& node, const char* name) {
    const pugi::xml_node child = node.child(name);
    if (!child) throw ConversionError(formatText(tr(kMissingElement), {source, node.name(), name}));
    return child.child_value();
}

}  // namespace

void TSpatialSystem::configureStandard(const pugi::xml_node& method) {
    WriteTrace("Loading attributes for [standard] type");
    readWholeAttribute(sourceName_, method, "coordsys", coordSys_);
    readWholeAttribute(sourceName_, method, "refsys", refSys_);
    readWholeAttribute(sourceName_, method, "stripno", stripNo_);
}

// Unlike the standard type, nothing is optional here: the projection number and the whole run of
// parameters must be present and readable before the library is told of the projection.
void TSpatialSystem::configureUser(const pugi::xml_node& method) {
    WriteTrace("Loading attributes for [user] type");
    UserProjection projection;
    projection.projection = wholeNumber(sourceName_, "projnum", requiredChildText(sourceName_, method, "projnum"));
    for (std::size_t i = 0; i < projection.parameters.size(); ++i) {
        // Element names count from one while the array counts from zero: parameters[0] comes from
        // param1.
        const std::string name = "param" + std::to_string(i + 1);
        projection.parameters[i] =
            decimalNumber(sourceName_, name.c_str(), requiredChildText(sourceName_, method, name.c_str()));
    }
    CheckLibraryResult(library_.defineUserSystem(projection));
    // Kept so that TransformLatLong can compare it with the library's current user system and
    // define it again when another definition has replaced it.
    userProjection_ = projection;
    // The reference system and strip number stay at the zeros set in Configure, since this type
    // reads neither.
    coordSys_ = GEODLL_COORDSYS_USER;
}

void TSpatialSystem::configureCustom(const pugi::xml_node& method) {
    WriteTrace("Loading attributes for [custom] type");
    const pugi::xml_attribute nameAttribute = method.attribute("name");
    if (!nameAttribute)
        throw ConversionError(formatText(tr(kMissingAttribute), {sourceName_, method.name(), "name"}));
    // The name is matched in exact case and chooses nothing but the defaults. Which notation is
    // written depends on the definition's code, in formatReference, so both MTB names can share
    // one branch.
    const std::string name = nameAttribute.value();
    if (name == "MTBQQQ" || name == "MTBQYX")
        readCustomSettings(method, kMtbCoordSys, kMtbRefSys, kMtbDefaults.x, kMtbDefaults.y);
    else if (name == "IFBL")
        readCustomSettings(method, kIfblCoordSys, kIfblRefSys, kIfblDefaults.x, kIfblDefaults.y);
    else
        throw EGridloreException(formatText(tr(kInvalidCustomName), {caption_, name}));
}

// Differs from wholeNumber in its error: a bad value raises EGridloreException naming the system
// and the parameter, not a ConversionError naming the source. The fallback covers an absent
// attribute, not an unreadable one.
std::int32_t TSpatialSystem::customWholeNumber(const pugi::xml_node& method, const char* name,
                                               std::int32_t fallback) const {
    const pugi::xml_attribute attribute = method.attribute(name);
    if (!attribute) return fallback;
    std::int32_t value = 0;
    if (!platform::tryParseInt(attribute.value(), value))
        throw EGridloreException(formatText(tr(kInvalidParameter), {caption_, name, attribute.value()}));
    return value;
}

// Each setting falls back on its own: an IFBL element with just x-origin="2000" gets the origin
// (2000, 258180). An unreadable origin raises ConversionError, unlike the two system numbers above
// it.
void TSpatialSystem::readCustomSettings(const pugi::xml_node& method, std::int32_t coordSys,
                                        std::int32_t refSys, double xOrigin, double yOrigin) {
    coordSys_ = customWholeNumber(method, "coordsys", coordSys);
    refSys_ = customWholeNumber(method, "refsys", refSys);
    const pugi::xml_attribute x = method.attribute("x-origin");
    xOrigin_ = x ? decimalNumber(sourceName_, "x-origin", x.value()) : xOrigin;
    const pugi::xml_attribute y = method.attribute("y-origin");
    yOrigin_ = y ? decimalNumber(sourceName_, "y-origin", y.value()) : yOrigin;
}

void TSpatialSystem::configureScript(const pugi::xml_node& method) {
    WriteTrace("Loading attributes for [script] type");
    const pugi::xml_attribute language = method.attribute("language");
    if (!language)
        throw ConversionError(formatText(tr(kMissingAttribute), {sourceName_, method.name(), "language"}));
    if (!ScriptEngine::supportsLanguage(language.value()))
        throw EGridloreException(formatText(tr(kUnsupportedLanguage), {caption_, language.value()}));
    scriptEngine_ = std::make_unique<ScriptEngine>();
    try {
        // Both sources run at global scope in the same engine, in this order, so the second can
        // use what the first declared and replaces a function of the same name. A missing element
        // yields an empty source instead of a load error; if CoordsToRef is then undefined, that
        // shows at the first conversion.
        scriptEngine_->addCode(replaceQuotEntities(method.child("reftocoords").child_value()));
        scriptEngine_->addCode(replaceQuotEntities(method.child("coordstoref").child_value()));
    } catch (const ScriptError& error) {
        throw EGridloreException(formatText(tr(kScriptRejected), {caption_, error.what()}));
    } catch (const ScriptTimedOut& error) {
        raiseTimedOut(error, caption_);
    } catch (const ScriptTooLarge& error) {
        raiseTooLarge(error, caption_);
    }
    // The reference system is read only without a coordinate system, as definitions expect.
    if (method.attribute("coordsys"))
        readWholeAttribute(sourceName_, method, "coordsys", coordSys_);
    else
        readWholeAttribute(sourceName_, method, "refsys", refSys_);
}

CoordPair TSpatialSystem::TransformLatLong(double latitude, double longitude) {
    const LatLongPair input{latitude, longitude};
    // The comparison is exact, and a NaN never equals itself, so such input goes to the library
    // again.
    if (hasLastOutput_ && input == lastInput_) return lastOutput_;

    // Another user definition may have redefined the library's user system since this one was loaded.
    const bool throughDhdn = refSys_ == GEODLL_REFSYS_DHDN;
    if (userProjection_ && !library_.userSystemIs(*userProjection_) &&
        library_.defineUserSystem(*userProjection_) == 0)
        RaiseLibraryError(library_, {}, throughDhdn);

    // The library takes X before Y, so longitude is passed first, the reverse of this method's own
    // parameter order.
    CoordPair output;
    // The source of every conversion: the host's WGS 84 latitudes and longitudes.
    if (library_.coordtrans(longitude, latitude, GEODLL_COORDSYS_GEOGRAPHIC_DEGREES, GEODLL_REFSYS_WGS84,
                            output.X, output.Y, libraryNumber(coordSys_), libraryNumber(refSys_),
                            libraryNumber(stripNo_)) == 0)
        RaiseLibraryError(library_, {}, throughDhdn);
    // Scaling depends on the code alone, whatever the calculation type: (8.5, 50.25) becomes (510,
    // 5025). It comes before the pair is stored, so a cache hit returns the scaled values and must
    // not scale them again.
    if (platform::equalsIgnoringCase(code_, "Bess")) {
        output.X *= 60;
        output.Y *= 100;
    }
    // Stored after the last step that can throw, so a failed conversion leaves the previous input
    // and output matched.
    lastInput_ = input;
    lastOutput_ = output;
    hasLastOutput_ = true;
    return output;
}

// Gives no value when the script raises an error, which leads to the hemisphere form. A script
// that returns null or undefined is different: its empty text counts as a reference and is
// returned as it is. ScriptInterrupted is not caught, so a cancelled run ends with its own
// exception type.
std::optional<std::string> TSpatialSystem::runScript(const CoordPair& pair) {
    try {
        // The script function receives Y before X, followed by the regional list separator as a
        // one-character string.
        return scriptEngine_->runCoordsFunction("CoordsToRef", pair.Y, pair.X,
                                                std::string(1, platform::regionalSettings().listSeparator));
    } catch (const ScriptError& error) {
        // Shown for every failing call: each one loses a record's reference.
        feedback_.tellError(formatText(tr(kScriptErrorText), {error.what(), caption_}));
        return std::nullopt;
    } catch (const ScriptTimedOut& error) {
        raiseTimedOut(error, caption_);
    } catch (const ScriptTooLarge& error) {
        raiseTooLarge(error, caption_);
    }
}

void TSpatialSystem::setInterruptCheck(std::function<bool()> check) {
    // The engine exists once the constructor is done, so the definition's own code has by then run
    // without this check, bounded by the time and memory limits alone.
    if (scriptEngine_) scriptEngine_->setInterruptCheck(std::move(check));
}

// The order of the tests matters: a code of QQQ, QYX or IFBL, in any letter case, selects the
// built-in notation even for a script definition, whose CoordsToRef is then not called. Whatever
// matches neither a code nor a script is written as a plain pair.
std::optional<std::string> TSpatialSystem::formatReference(const CoordPair& pair) {
    const GridOrigin origin{xOrigin_, yOrigin_};
    if (platform::equalsIgnoringCase(code_, "QQQ")) return FormatMtbQuadrant(pair.X, pair.Y, origin);
    if (platform::equalsIgnoringCase(code_, "QYX")) return FormatMtbMinute(pair.X, pair.Y, origin);
    if (platform::equalsIgnoringCase(code_, "IFBL")) return FormatIfbl(pair.X, pair.Y, origin);
    if (scriptEngine_) return runScript(pair);
    return FormatPlainPair(pair.X, pair.Y, platform::regionalSettings());
}

std::string TSpatialSystem::LatLongToRef(const std::string& latitudeText, const std::string& longitudeText) {
    const platform::RegionalSettings& settings = platform::regionalSettings();
    double latitude = 0;
    double longitude = 0;
    // Both texts are parsed before any library call. A failure is noted in lastError_ and passed
    // on, because without numbers there is no hemisphere form to fall back to.
    try {
        latitude = platform::parseFloat(latitudeText, settings);
        longitude = platform::parseFloat(longitudeText, settings);
    } catch (const ConversionError& error) {
        lastError_ = error.what();
        throw;
    }

    std::optional<std::string> reference;
    try {
        reference = formatReference(TransformLatLong(latitude, longitude));
    } catch (const EGridloreException& error) {
        // A point the library cannot place is beyond the system's limits, not a
        // failed run. Missing PROJ data and a stopped script are failed runs.
        lastError_ = error.what();
        reference.reset();
    }
    // Reached for a point the library refused, one beyond the grid, and one whose script failed.
    // Of these, the library failure alone updates lastError_, and a later success doesn't clear
    // it. A reference that is present but empty does not count as missing.
    if (!reference) return HemisphereForm(latitudeText, latitude, longitudeText, longitude, settings);
    return *reference;
}

}  // namespace brindle::spatial
