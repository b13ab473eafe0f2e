/*
 * Transforms points between numbered coordinate systems through PROJ. A call resolves both sides
 * to SystemId keys, source before target because the target zone may depend on it, then takes the
 * operation for that pair from a cache or builds it, and writes the targets only after the result
 * has proved finite. Defining a user system first drops the operations built on the old
 * definition, then validates the new one. The PROJ context, the cache and the user definition are
 * shared by these steps without locking, so an instance serves one thread at a time.
 */
#include "geodll/GeodeticEngine.h"

#include "geodll/GeodeticError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brindle::geodll {

namespace {

bool usesUserSystem(const SystemId& system) { return system.coordSys == GEODLL_COORDSYS_USER; }

// Exactly one side on DHDN: then PROJ goes through the BeTA2007 grid.
bool crossesDhdn(const SystemId& source, const SystemId& target) {
    // Inequality acts as exclusive or: DHDN to ETRS89 gives true, while DHDN to DHDN, such as a
    // change of Gauss-Krueger zone, gives false and needs no grid.
    return (source.refSys == GEODLL_REFSYS_DHDN) != (target.refSys == GEODLL_REFSYS_DHDN);
}

std::string pointText(double x, double y) {
    return "(" + formatNumber(x) + ", " + formatNumber(y) + ")";
}

GeodeticError invalidUser(const std::string& english, const std::string& german) {
    return GeodeticError(GEODLL_ERROR_USER_SYSTEM_INVALID, english, german);
}

// Both bounds are allowed: with limit 180, -180 and 180 pass and 180.5 throws. The index counts
// from 0, but the message counts from 1 to match p1 to p8 of setusercoordsys1.
void requireInRange(const UserSystem& user, int index, double limit) {
    const double value = user.parameters[index];
    if (std::fabs(value) <= limit) return;
    const std::string n = std::to_string(index + 1);
    const std::string text = formatNumber(value);
    const std::string low = formatNumber(-limit);
    const std::string high = formatNumber(limit);
    throw invalidUser("User system parameter " + n + " (" + text + ") lies outside " + low +
                          " to " + high + ".",
                      "Parameter " + n + " des Benutzersystems (" + text + ") liegt außerhalb " +
                          low + " bis " + high + ".");
}

// The checks PROJ would not make, or would make only at the first point.
void checkUserParameters(const UserSystem& user) {
    if (user.projection != 1 && user.projection != 2) {
        const std::string n = std::to_string(user.projection);
        throw invalidUser("Unknown user projection " + n +
                              " (1 transverse Mercator, 2 Lambert conformal conic).",
                          "Unbekannte Benutzerprojektion " + n +
                              " (1 transversale Mercator, 2 Lambert konform konisch).");
    }
    // All eight values must be finite, although transverse Mercator reads only the first five and
    // Lambert the first six. A stored NaN, even in an unread slot, would make the definition
    // unequal to itself, so defineUserSystem would never recognise a repeat.
    for (int i = 0; i < 8; ++i) {
        if (std::isfinite(user.parameters[i])) continue;
        const std::string n = std::to_string(i + 1);
        throw invalidUser("User system parameter " + n + " is not a number.",
                          "Parameter " + n + " des Benutzersystems ist keine Zahl.");
    }
    requireInRange(user, 0, 180);  // central meridian
    requireInRange(user, 1, 90);   // latitude of origin
    if (user.projection == 1 && !(user.parameters[2] > 0)) {
        const std::string k = formatNumber(user.parameters[2]);
        throw invalidUser("The scale factor " + k + " of the user system must be greater than 0.",
                          "Der Maßstabsfaktor " + k +
                              " des Benutzersystems muss größer als 0 sein.");
    }
    if (user.projection == 2) {
        requireInRange(user, 2, 90);  // standard parallels
        requireInRange(user, 3, 90);
        // Parallels symmetric about the equator define no cone.
        if (std::fabs(user.parameters[2] + user.parameters[3]) < 1e-10)
            throw invalidUser("The standard parallels of the user system must not lie symmetric "
                              "to the equator.",
                              "Die Standardparallelen des Benutzersystems dürfen nicht "
                              "symmetrisch zum Äquator liegen.");
    }
}

}  // namespace

GeodeticEngine::GeodeticEngine() : context_(proj_context_create()) {
    if (!context_)
        throw GeodeticError(GEODLL_ERROR_PROJ_DATA, "PROJ could not create its context.",
                            "PROJ konnte seinen Kontext nicht anlegen.");
    // Results must never depend on what a machine can download.
    proj_context_set_enable_network(context_.get(), 0);
    // Failures are part of normal work here, for instance when requireBeta2007Grid tries a grid
    // name that is absent, and PROJ would otherwise print them to stderr.
    proj_log_level(context_.get(), PJ_LOG_NONE);
}

void GeodeticEngine::transform(double x, double y, std::uint32_t sourceCoordSys,
                               std::uint32_t sourceRefSys, std::uint32_t sourceStrip,
                               std::uint32_t targetCoordSys, std::uint32_t targetRefSys,
                               std::uint32_t targetStrip, double& targetX, double& targetY) {
    // Infinity must be stopped here because PROJ uses it as its own error mark, and zone selection
    // needs a finite x.
    if (!std::isfinite(x) || !std::isfinite(y))
        throw GeodeticError(GEODLL_ERROR_INVALID_ARGUMENT,
                            "The source coordinates " + pointText(x, y) + " are not numbers.",
                            "Die Quellkoordinaten " + pointText(x, y) + " sind keine Zahlen.");
    const SystemId source = sourceSystem(sourceCoordSys, sourceRefSys, sourceStrip, x);
    const SystemId target = targetSystem(targetCoordSys, targetRefSys, targetStrip, source, x);
    PJ* operation = transformationFor(source, target);

    // No epoch: none of these transformations depends on time.
    const PJ_COORD result = proj_trans(operation, PJ_FWD, proj_coord(x, y, 0.0, HUGE_VAL));
    // PROJ marks a point it cannot transform with HUGE_VAL (infinity).
    if (!std::isfinite(result.xy.x) || !std::isfinite(result.xy.y))
        failPoint(operation, x, y, source, target);
    targetX = result.xy.x;
    targetY = result.xy.y;
}

// A refused definition leaves no user system at all, not the previous one: later use of system
// 1000 fails as undefined until a valid definition arrives.
void GeodeticEngine::defineUserSystem(const UserSystem& user) {
    if (user_ && *user_ == user) return;
    // Whatever happens next, nothing built on the old definition may be used again.
    std::erase_if(cache_, [](const Transformation& t) {
        return usesUserSystem(t.source) || usesUserSystem(t.target);
    });
    // Erasing shifts the remaining entries, so the remembered index is stale. Zero is fine even
    // for an empty cache, because transformationFor tests it against the size first.
    last_ = 0;
    user_.reset();
    validateUserSystem(user);
    user_ = user;
}

// Looks at the entry used last, then searches linearly, then builds. The returned pointer stays
// owned by the cache: growth of the vector moves only the owners, not the PJ objects, so it holds
// until defineUserSystem erases the entry.
PJ* GeodeticEngine::transformationFor(const SystemId& source, const SystemId& target) {
    // Runs of calls between the same two systems are the common case.
    if (last_ < cache_.size() && cache_[last_].source == source && cache_[last_].target == target)
        return cache_[last_].operation.get();
    for (std::size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i].source == source && cache_[i].target == target) {
            last_ = i;
            return cache_[i].operation.get();
        }
    }
    // If building throws, nothing is added and built_ and last_ keep their values, so the next
    // call with this pair tries again.
    cache_.push_back({source, target, buildTransformation(source, target)});
    ++built_;
    last_ = cache_.size() - 1;
    return cache_.back().operation.get();
}

PjPtr GeodeticEngine::buildTransformation(const SystemId& source, const SystemId& target) {
    if (crossesDhdn(source, target)) requireBeta2007Grid();
    const UserSystem* user = user_ ? &*user_ : nullptr;
    const PjPtr sourceCrs = createCrs(context_.get(), source, user);
    const PjPtr targetCrs = createCrs(context_.get(), target, user);
    // The same call cs2cs makes, so the same operation is chosen for every point.
    const PjPtr operation(proj_create_crs_to_crs_from_pj(context_.get(), sourceCrs.get(),
                                                         targetCrs.get(), nullptr, nullptr));
    // The EPSG geographic systems put latitude first; this step makes x the longitude or easting
    // and y the latitude or northing on both sides. A missing operation stays null, so both
    // failures share the error below.
    PjPtr normalised(operation ? proj_normalize_for_visualization(context_.get(), operation.get())
                               : nullptr);
    if (!normalised) {
        const std::string why = lastProjError(context_.get());
        throw GeodeticError(GEODLL_ERROR_PROJ_DATA,
                            "PROJ has no transformation from " + describeEnglish(source) + " to " +
                                describeEnglish(target) + ": " + why + ".",
                            "PROJ hat keine Transformation von " + describeGerman(source) +
                                " nach " + describeGerman(target) + ": " + why + ".");
    }
    return normalised;
}

// Without the grid PROJ would quietly fall back to a Helmert transformation
// metres away, enough to put a point into the wrong grid square.
void GeodeticEngine::requireBeta2007Grid() {
    // Only success is remembered. After a failure the next transformation built across DHDN looks
    // for the grid again.
    if (gridChecked_) return;
    for (const char* grid : {"de_adv_BETA2007.tif", "BETA2007.gsb"}) {
        const std::string definition = std::string("+proj=hgridshift +grids=") + grid;
        // PROJ opens the grid while creating the operation, so a non-null result shows that the
        // file was found; the object itself is discarded at once.
        if (PjPtr(proj_create(context_.get(), definition.c_str()))) {
            gridChecked_ = true;
            return;
        }
    }
    throw GeodeticError(GEODLL_ERROR_PROJ_DATA,
                        "The transformation grid BETA2007.gsb is missing: install the package proj-data.",
                        "Das Transformationsgitter BETA2007.gsb fehlt: Installieren Sie das Paket proj-data.");
}

void GeodeticEngine::validateUserSystem(const UserSystem& user) {
    checkUserParameters(user);
    // Let PROJ judge the rest by building the system once on WGS 84.
    const SystemId wgs84{GEODLL_COORDSYS_GEOGRAPHIC, GEODLL_REFSYS_WGS84, 0};
    // WGS 84 on both sides leaves only the projection to be tested, with no datum shift or grid
    // involved. The candidate is passed directly because user_ is empty at this point.
    const SystemId trial{GEODLL_COORDSYS_USER, GEODLL_REFSYS_WGS84, 0};
    try {
        const PjPtr sourceCrs = createCrs(context_.get(), wgs84, nullptr);
        const PjPtr targetCrs = createCrs(context_.get(), trial, &user);
        if (PjPtr(proj_create_crs_to_crs_from_pj(context_.get(), sourceCrs.get(), targetCrs.get(),
                                                 nullptr, nullptr)))
            return;
    } catch (const GeodeticError&) {
    }
    // Reached both when PROJ returned null and when createCrs threw; the thrown error is replaced
    // so that the code blames the definition, not the PROJ data.
    const std::string why = lastProjError(context_.get());
    throw GeodeticError(GEODLL_ERROR_USER_SYSTEM_INVALID,
                        "PROJ rejects the parameters of the user system: " + why + ".",
                        "PROJ lehnt die Parameter des Benutzersystems ab: " + why + ".");
}

void GeodeticEngine::failPoint(PJ* operation, double x, double y, const SystemId& source,
                               const SystemId& target) {
    const int error = proj_errno(operation);
    const char* text = error != 0 ? proj_context_errno_string(context_.get(), error) : nullptr;
    const std::string why = text && *text ? text : "no result";
    // The operation stays in the cache, so its error state is cleared before the next point uses
    // it; the text was copied into why beforehand.
    proj_errno_reset(operation);
    throw GeodeticError(GEODLL_ERROR_NOT_TRANSFORMABLE,
                        "The point " + pointText(x, y) + " cannot be transformed from " +
                            describeEnglish(source) + " to " + describeEnglish(target) + ": " +
                            why + ".",
                        "Der Punkt " + pointText(x, y) + " kann nicht von " +
                            describeGerman(source) + " nach " + describeGerman(target) +
                            " transformiert werden: " + why + ".");
}

}  // namespace brindle::geodll
