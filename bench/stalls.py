"""Times the first calls of a batch method in fresh processes: the document's memory is faulted in
ahead of the writing, and this shows that no call stalls on it (as a call can when the kernel
compacts memory for huge pages).

    python3 bench/stalls.py [--processes 20] [--calls 3] [--fares 100000] [--method METHOD]
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

import generate

PACKAGE_METHOD = "fares_to_vp_facebook_xml"


def calls_in_this_process(method, input_path, calls):
    """Prints the time of each of `calls` calls on the fares of `input_path`, in ms."""
    import vesk_fares_to_xml

    with open(input_path, encoding="utf-8") as source:
        text = source.read()
    settings = (
        generate.package_feed_settings()
        if method == PACKAGE_METHOD
        else generate.flight_feed_settings()
    )
    function = getattr(vesk_fares_to_xml.Converter(1), method)
    for _ in range(calls):
        argument = text.encode().decode()  # a new str, as a caller's would be
        start = time.perf_counter()
        function(argument, **settings)
        print((time.perf_counter() - start) * 1e3)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--processes", type=int, default=20)
    parser.add_argument("--calls", type=int, default=3, help="calls per process")
    parser.add_argument("--fares", type=int, default=100_000)
    parser.add_argument("--method", default="fares_to_google_xml")
    parser.add_argument("--in-process", nargs=2, help=argparse.SUPPRESS)
    options = parser.parse_args()
    if options.in_process:
        calls_in_this_process(options.method, options.in_process[0], int(options.in_process[1]))
        return

    records = (
        generate.package_fares(options.fares)
        if options.method == PACKAGE_METHOD
        else generate.flight_fares(options.fares)
    )
    with tempfile.TemporaryDirectory() as directory:
        input_path = os.path.join(directory, "fares.json")
        with open(input_path, "w", encoding="utf-8") as target:
            target.write(generate.to_json(records))
        first_calls, later_calls = [], []
        for _ in range(options.processes):
            output = subprocess.run(
                [
                    sys.executable,
                    __file__,
                    "--method",
                    options.method,
                    "--in-process",
                    input_path,
                    str(options.calls),
                ],
                check=True,
                capture_output=True,
                text=True,
            ).stdout
            times = [float(line) for line in output.split()]
            first_calls.append(times[0])
            later_calls.extend(times[1:])
    every_call = first_calls + later_calls
    print(
        f"{options.method}, {options.fares:,} fares, {options.processes} fresh processes, "
        f"{options.calls} calls each (ms)"
    )
    print(f"  first calls: median {statistics.median(first_calls):.1f}, max {max(first_calls):.1f}")
    print(
        f"  every call:  min {min(every_call):.1f}, median {statistics.median(every_call):.1f}, "
        f"max {max(every_call):.1f}"
    )


if __name__ == "__main__":
    main()
