// The library's working part: one PROJ context, the user system, and the
// transformations made so far, each built once and kept for later calls.
#pragma once

#include "geodll/ProjHandle.h"
#include "geodll/SystemCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace brindle::geodll {

class GeodeticEngine {
public:
    // A context that never uses the network and logs nothing (errors reach
    // the caller through geterrorcode instead).
    GeodeticEngine();
    GeodeticEngine(const GeodeticEngine&) = delete;
    GeodeticEngine& operator=(const GeodeticEngine&) = delete;

    // Transforms (x, y) between two numbered systems; throws GeodeticError.
    // sourceStrip matters for a UTM source only, targetStrip for a
    // Gauss-Krueger or UTM target (0: the zone of the source longitude).
    void transform(double x, double y, std::uint32_t sourceCoordSys, std::uint32_t sourceRefSys,
                   std::uint32_t sourceStrip, std::uint32_t targetCoordSys,
                   std::uint32_t targetRefSys, std::uint32_t targetStrip, double& targetX,
                   double& targetY);

    // Defines coordinate system 1000. An unchanged definition keeps the
    // transformations built on it; a changed one drops them.
    void defineUserSystem(const UserSystem& user);

    // How many transformations have been built (each pair of systems once).
    std::size_t transformationsBuilt() const { return built_; }
    // Whether PROJ may download anything; false from construction on.
    bool networkEnabled() const { return proj_context_is_network_enabled(context_.get()) != 0; }

private:
    struct Transformation {
        SystemId source;
        SystemId target;
        PjPtr operation;  // axes normalised to (X, Y)
    };

    PJ* transformationFor(const SystemId& source, const SystemId& target);
    PjPtr buildTransformation(const SystemId& source, const SystemId& target);
    void requireBeta2007Grid();
    void validateUserSystem(const UserSystem& user);
    [[noreturn]] void failPoint(PJ* operation, double x, double y, const SystemId& source,
                                const SystemId& target);

    ContextPtr context_;  // declared first: the transformations below die before it
    std::optional<UserSystem> user_;
    std::vector<Transformation> cache_;
    std::size_t last_ = 0;  // index into cache_ of the last one used; valid when cache_ has it
    std::size_t built_ = 0;
    bool gridChecked_ = false;
};

}  // namespace brindle::geodll
