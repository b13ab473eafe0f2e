#!/usr/bin/env python3
"""Times `brindle convert` from standard input against PROJ's cs2cs on the same
random points in Germany. cs2cs only transforms (EPSG:4326 to EPSG:4314, DHDN);
brindle transforms through the same datum and also writes the MTB reference.

usage: bench_convert.py BRINDLE ADDIN_DIR [--points N] [--seed S] [--system CODE] [--runs R]
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time


def write_points(path, count, seed):
    rng = random.Random(seed)
    with open(path, "w") as out:
        for _ in range(count):
            out.write("%.6f %.6f\n" % (rng.uniform(47.3, 55.0), rng.uniform(5.9, 15.0)))


def timed(command, input_path, output_path, env=None):
    with open(input_path, "rb") as stdin, open(output_path, "wb") as stdout:
        start = time.perf_counter()
        subprocess.run(command, stdin=stdin, stdout=stdout, check=True, env=env)
        return time.perf_counter() - start


def count_lines(path):
    with open(path, "rb") as f:
        return sum(1 for _ in f)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("brindle")
    parser.add_argument("addin")
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--system", default="QQQ")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()

    cs2cs = shutil.which("cs2cs")
    if cs2cs is None:
        sys.exit("cs2cs (Debian package proj-bin) is needed for the comparison")

    with tempfile.TemporaryDirectory(prefix="brindle-bench-convert-") as folder:
        points = os.path.join(folder, "points.txt")
        write_points(points, args.points, args.seed)
        ours_out = os.path.join(folder, "brindle.txt")
        theirs_out = os.path.join(folder, "cs2cs.txt")
        env = dict(os.environ, PROJ_NETWORK="OFF",
                   BRINDLE_REGISTRY=os.path.join(folder, "none.reg"))

        ours = min(timed([args.brindle, "convert", "--addin-path", args.addin, "--system", args.system],
                         points, ours_out, env) for _ in range(args.runs))
        theirs = min(timed([cs2cs, "EPSG:4326", "EPSG:4314"], points, theirs_out, env)
                     for _ in range(args.runs))

        lines = count_lines(ours_out)
        if lines != args.points:
            sys.exit("brindle wrote %d lines for %d points" % (lines, args.points))
        print("points:            %d (seed %d, system %s, best of %d runs)"
              % (args.points, args.seed, args.system, args.runs))
        print("brindle convert:   %.2f s" % ours)
        print("cs2cs 4326->4314:  %.2f s" % theirs)
        print("ratio:             %.2f" % (ours / theirs))


if __name__ == "__main__":
    main()
