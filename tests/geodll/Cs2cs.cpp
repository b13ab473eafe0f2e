/*
 * Runs points through the cs2cs program in a child process and parses its reply, and builds the
 * point set for such comparisons. Points go out through a temporary file that the shell feeds to
 * cs2cs, and a pipe brings back one line per point. Results keep the order of the points, so
 * callers pair them by index.
 */
#include "geodll/Cs2cs.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace brindle::geodll::test {

namespace {

struct PipeClose {
    void operator()(FILE* pipe) const noexcept { pclose(pipe); }
};

}  // namespace

std::vector<Pair> runCs2cs(const std::string& from, const std::string& to,
                           const std::vector<Pair>& points) {
    const auto input = std::filesystem::temp_directory_path() /
                       ("geodll-cs2cs-" + std::to_string(getpid()) + ".txt");
    {
        std::ofstream out(input);
        // Seventeen significant digits bring a finite double back unchanged, so cs2cs starts from
        // the very value the caller holds.
        out.precision(17);
        for (const Pair& p : points) out << p[0] << ' ' << p[1] << '\n';
    }
    const std::string command = std::string("PROJ_NETWORK=OFF ") + CS2CS_EXECUTABLE +
                                " -f %.12f " + from + " " + to + " < " + input.string();
    std::unique_ptr<FILE, PipeClose> pipe(popen(command.c_str(), "r"));
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::vector<Pair> results;
    char line[256];
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::istringstream fields(line);
        Pair p{};
        // cs2cs prints asterisks for a point it cannot transform, so such a line fails to parse
        // and throws.
        if (!(fields >> p[0] >> p[1])) throw std::runtime_error(std::string("cs2cs gave: ") + line);
        results.push_back(p);
    }
    // Closing the pipe waits for cs2cs to exit, so its input is removed only afterwards.
    pipe.reset();
    std::filesystem::remove(input);
    if (results.size() != points.size()) throw std::runtime_error("cs2cs lost points: " + command);
    return results;
}

// The offset is added to the latitude and taken from the longitude, so one step crosses both
// borders: 52.0, 9.0 becomes 51.9999, 9.0001.
std::vector<Pair> pointsAcrossGermany() {
    std::vector<Pair> points;
    for (double lat = 47.3; lat <= 55.05; lat += 0.31)
        for (double lon = 5.9; lon <= 15.05; lon += 0.37) points.push_back({lat, lon});
    // Sheet borders every 0.1 degree of latitude and 1/6 degree of longitude, a
    // quadrant border halfway; each approached from both sides by about 10 m.
    for (const double lat : {52.0, 52.05, 50.9, 48.15, 54.3})
        for (const double lon : {9.0, 9.0 + 1.0 / 12, 7.0 - 1.0 / 6, 13.5, 11.0 + 1.0 / 24})
            for (const double d : {-1e-4, 0.0, 1e-4}) points.push_back({lat + d, lon - d});
    return points;
}

}  // namespace brindle::geodll::test
