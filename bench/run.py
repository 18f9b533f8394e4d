"""Times the extension against what users would write instead, on the same generated input.

    python3 -m pip install '.[bench]' && python3 bench/run.py

For 100,000 flight fares and 100,000 package fares, per feed: the extension's batch method, the
pure-Python version of the feed reading with `json` and with `orjson` (bench/python_feeds.py), the
version decoding into typed msgspec records (bench/msgspec_feeds.py), all three checked first to
give the identical document, and the floor: one copy of the input's and one of the output's UTF-8
bytes. A method that returns a str must fill the str's storage, which CPython keeps 1, 2 or 4 bytes
a character (2 for the generator's fares, which name cities in Chinese): the str floor, one copy of
the input's UTF-8 bytes and one of the returned str, shows what that costs. Then each single-fare
method against its Python twins, per call, checked likewise. Times are the best of several runs, the
cases taking turns; every run gets a new `str` of the same text (so no UTF-8 form cached inside a
str by an earlier run could help) and starts on memory handed back to the system, as a call in a
fresh process would. Python's garbage collector stays enabled, as it is for users. Peak memory is
the rise of the resident set's high-water mark during one call, in a fresh process per case.

Targets: each batch method at least 8x faster than its msgspec twin and within 1.4x the floor,
with a peak of at most 1.1x (input + output); each single-fare method at least 4x faster than its
msgspec twin. The `json` and `orjson` versions are shown for comparison.

To iterate on a few feeds, name them and leave out the single-fare timing and the memory:

    python3 bench/run.py --fares 20000 --feeds fares_to_google_xml --no-single --no-memory
"""

import argparse
import ctypes
import gc
import json
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

import msgspec
import orjson

import vesk_fares_to_xml

import generate
import msgspec_feeds
import python_feeds

CONVERTER = vesk_fares_to_xml.Converter(vesk_fares_to_xml.Converter.XML_PROTOCOL)

LIBC = ctypes.CDLL(None)
if not hasattr(LIBC, "malloc_trim"):
    LIBC = None

# (batch method, single-fare method, input kind)
FEEDS = [
    ("fares_to_facebook", "fare_to_facebook", "flights"),
    ("fares_to_google_xml", "fare_to_google_xml", "flights"),
    ("fares_to_criteo_xml", "fare_to_criteo_xml", "flights"),
    ("fares_to_get_blue_xml", "fare_to_get_blue_xml", "flights"),
    ("fares_to_vp_facebook_xml", "fare_to_vp_facebook_xml", "packages"),
]

IMPLEMENTATIONS = {
    "extension": lambda method: getattr(CONVERTER, method),
    "python+json": lambda method: getattr(python_feeds, method),
    "python+orjson": lambda method: (
        lambda *args, **kwargs: getattr(python_feeds, method)(*args, **kwargs, loads=orjson.loads)
    ),
    "python+msgspec": lambda method: getattr(msgspec_feeds, method),
}
TWINS = [name for name in IMPLEMENTATIONS if name != "extension"]

# msgspec: times faster than the msgspec twin (at least); floor: times the floor (at most);
# memory: peak / (input + output) (at most); single: times faster than the msgspec twin (at least).
TARGETS = {"msgspec": 8.0, "floor": 1.4, "memory": 1.1, "single": 4.0}


def settings(kind):
    return (
        generate.flight_feed_settings() if kind == "flights" else generate.package_feed_settings()
    )


def records(kind, count):
    return generate.flight_fares(count) if kind == "flights" else generate.package_fares(count)


def fresh(text):
    """An equal str that is a new object, without the UTF-8 form CPython caches inside a str."""
    return text.encode().decode()


def _release_free_memory():
    """Gives the memory the C allocator keeps for reuse back to the system (glibc), so that every
    timed case starts on memory it must fault in, as a call in a fresh process does, rather than
    on pages an earlier case happened to leave."""
    if LIBC is not None:
        LIBC.malloc_trim(0)


def time_once(prepare, call):
    """One timing of `call(prepare())`; `prepare` is not timed."""
    argument = prepare()
    gc.collect()
    _release_free_memory()
    start = time.perf_counter()
    result = call(argument)
    elapsed = time.perf_counter() - start
    del result, argument
    return elapsed


def best_times(runs, cases):
    """The shortest of `runs` timings of each (prepare, call) case of `cases`, taking turns."""
    best = {name: float("inf") for name in cases}
    for _ in range(runs):
        for name, (prepare, call) in cases.items():
            best[name] = min(best[name], time_once(prepare, call))
    return best


# --- memory, in a process of its own per case ------------------------------------------------


def _status_kib(field):
    with open("/proc/self/status") as status:
        return int(re.search(rf"^{field}:\s*(\d+)", status.read(), re.M).group(1))


def _reset_peak():
    """Sets the high-water mark to the current resident set; false where Linux does not allow."""
    try:
        with open("/proc/self/clear_refs", "w") as clear_refs:
            clear_refs.write("5")
        return True
    except OSError:
        return False


def memory_case(method, implementation, input_path):
    """Prints the bytes by which one call raises the resident set's high-water mark."""
    kind = next(kind for batch, _, kind in FEEDS if batch == method)
    with open(input_path, "rb") as source:
        text = source.read().decode()
    arguments = settings(kind)
    function = IMPLEMENTATIONS[implementation](method)
    gc.collect()
    if _reset_peak():
        baseline = _status_kib("VmRSS")
        result = function(text, **arguments)
        peak = _status_kib("VmHWM")
    else:  # the lifetime high-water mark; reading the input may have set it higher already
        baseline = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        result = function(text, **arguments)
        peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(max(0, peak - baseline) * 1024)
    del result


def peak_memory(method, implementation, input_path):
    output = subprocess.run(
        [sys.executable, __file__, "--memory-case", method, implementation, input_path],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    return int(output.split()[-1])


# --- the benchmark ---------------------------------------------------------------------------


def check_identical(method, text, arguments):
    expected = getattr(CONVERTER, method)(text, **arguments)
    for implementation in TWINS:
        if IMPLEMENTATIONS[implementation](method)(text, **arguments) != expected:
            sys.exit(f"{method}: the {implementation} document differs from the extension's")
    return expected


def batch_row(method, kind, text, input_path, runs, measure_memory):
    arguments = settings(kind)
    output = check_identical(method, text, arguments)
    input_bytes = text.encode()
    output_bytes = output.encode()

    def case(function):
        return (lambda: fresh(text), lambda argument: function(argument, **arguments))

    cases = {name: case(implementation(method)) for name, implementation in IMPLEMENTATIONS.items()}
    cases["floor"] = (lambda: None, lambda _: (bytearray(input_bytes), bytearray(output_bytes)))
    cases["str floor"] = (lambda: None, lambda _: (bytearray(input_bytes), output[1:]))
    times = best_times(runs, cases)
    row = {
        "feed": method,
        "input_mb": len(input_bytes) / 1e6,
        "output_mb": len(output_bytes) / 1e6,
        **times,
    }
    if measure_memory:
        row["peak"] = {name: peak_memory(method, name, input_path) for name in IMPLEMENTATIONS}
    return row


def single_row(method, fare_texts, runs):
    expected = [getattr(CONVERTER, method)(fare) for fare in fare_texts]
    cases = {}
    for name, implementation in IMPLEMENTATIONS.items():
        function = implementation(method)
        if name != "extension" and [function(fare) for fare in fare_texts] != expected:
            sys.exit(f"{method}: the {name} item differs from the extension's")

        def call_all(fares, function=function):
            for fare in fares:
                function(fare)

        cases[name] = (lambda: [fresh(fare) for fare in fare_texts], call_all)
    per_call = {name: total / len(fare_texts) for name, total in best_times(runs, cases).items()}
    return {"method": method, **per_call}


def verdict(value, target, higher_is_better=True):
    met = value >= target if higher_is_better else value <= target
    return "ok" if met else "MISSED"


def memory_ratio(row):
    """The extension's peak over the input and output sizes."""
    return row["peak"]["extension"] / 1e6 / (row["input_mb"] + row["output_mb"])


def print_report(batch_rows, single_rows, count):
    if batch_rows:
        print(
            f"\nBatch feeds, {count:,} fares each (best time; x = how many times faster the "
            "extension is; floor = one copy of the input and output UTF-8 bytes; str floor = one "
            "copy of the input's UTF-8 bytes and one of the returned str)"
        )
        print(
            f"{'feed':<26}{'in MB':>7}{'out MB':>8}{'ext ms':>8}{'MB/s':>6}"
            f"{'json ms':>9}{'x json':>7}{'orjson ms':>10}{'x orjson':>9}"
            f"{'msgspec ms':>11}{'x msgspec':>10}{'floor ms':>9}{'/floor':>7}"
            f"{'str floor ms':>13}{'/str floor':>11}"
        )
        for row in batch_rows:
            ext = row["extension"]
            print(
                f"{row['feed']:<26}{row['input_mb']:>7.1f}{row['output_mb']:>8.1f}"
                f"{ext * 1e3:>8.1f}{row['input_mb'] / ext:>6.0f}"
                f"{row['python+json'] * 1e3:>9.0f}{row['python+json'] / ext:>7.1f}"
                f"{row['python+orjson'] * 1e3:>10.0f}{row['python+orjson'] / ext:>9.1f}"
                f"{row['python+msgspec'] * 1e3:>11.0f}{row['python+msgspec'] / ext:>10.1f}"
                f"{row['floor'] * 1e3:>9.1f}{ext / row['floor']:>7.2f}"
                f"{row['str floor'] * 1e3:>13.1f}{ext / row['str floor']:>11.2f}"
            )
    if batch_rows and "peak" in batch_rows[0]:
        print(
            "\nPeak memory of one call (rise of the RSS high-water mark, MB; ratio = "
            "extension peak / (input + output))"
        )
        print(
            f"{'feed':<26}{'extension':>10}{'ratio':>7}"
            f"{'py+json':>9}{'py+orjson':>11}{'py+msgspec':>12}"
        )
        for row in batch_rows:
            peak = row["peak"]
            print(
                f"{row['feed']:<26}{peak['extension'] / 1e6:>10.1f}{memory_ratio(row):>7.2f}"
                f"{peak['python+json'] / 1e6:>9.0f}{peak['python+orjson'] / 1e6:>11.0f}"
                f"{peak['python+msgspec'] / 1e6:>12.0f}"
            )
    if single_rows:
        print("\nSingle-fare methods, per call (best run)")
        print(
            f"{'method':<26}{'ext us':>8}{'json us':>9}{'x json':>8}{'orjson us':>10}"
            f"{'x orjson':>9}{'msgspec us':>11}{'x msgspec':>10}"
        )
        for row in single_rows:
            ext = row["extension"]
            print(
                f"{row['method']:<26}{ext * 1e6:>8.2f}{row['python+json'] * 1e6:>9.2f}"
                f"{row['python+json'] / ext:>8.1f}{row['python+orjson'] * 1e6:>10.2f}"
                f"{row['python+orjson'] / ext:>9.1f}{row['python+msgspec'] * 1e6:>11.2f}"
                f"{row['python+msgspec'] / ext:>10.1f}"
            )

    print(
        f"\nTargets: batch >= {TARGETS['msgspec']:g}x msgspec, <= {TARGETS['floor']:g}x floor, "
        f"peak <= {TARGETS['memory']:g}x (input + output); "
        f"single fare >= {TARGETS['single']:g}x msgspec"
    )
    for row in batch_rows:
        ext = row["extension"]
        checks = [
            f"x msgspec {verdict(row['python+msgspec'] / ext, TARGETS['msgspec'])}",
            f"floor {verdict(ext / row['floor'], TARGETS['floor'], higher_is_better=False)}",
        ]
        if "peak" in row:
            checks.append(
                f"memory {verdict(memory_ratio(row), TARGETS['memory'], higher_is_better=False)}"
            )
        print(f"{row['feed']:<26}" + ", ".join(checks))
    for row in single_rows:
        print(
            f"{row['method']:<26}x msgspec "
            f"{verdict(row['python+msgspec'] / row['extension'], TARGETS['single'])}"
        )


def feed_list(text):
    """The FEEDS entries named in a comma-separated list of batch or single-fare method names."""
    names = {name.strip() for name in text.split(",") if name.strip()}
    known = {name for batch, single, _ in FEEDS for name in (batch, single)}
    if not names or names - known:
        raise argparse.ArgumentTypeError(
            f"unknown feed {', '.join(sorted(names - known)) or '(none)'}; choose from "
            + ", ".join(batch for batch, _, _ in FEEDS)
        )
    return [feed for feed in FEEDS if names & {feed[0], feed[1]}]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fares", type=int, default=100_000, help="fares per batch input")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per case (best counts)")
    parser.add_argument(
        "--single-fares", type=int, default=2_000, help="distinct fares per single-fare timing run"
    )
    parser.add_argument(
        "--feeds",
        type=feed_list,
        default=FEEDS,
        metavar="METHOD[,METHOD...]",
        help="only these feeds, by batch or single-fare method name (default: all five)",
    )
    parser.add_argument("--no-single", action="store_true", help="skip the single-fare timing")
    parser.add_argument("--no-memory", action="store_true", help="skip the memory subprocesses")
    parser.add_argument(
        "--memory-case",
        nargs=3,
        metavar=("METHOD", "IMPLEMENTATION", "INPUT"),
        help=argparse.SUPPRESS,
    )
    options = parser.parse_args()
    if options.memory_case:
        memory_case(*options.memory_case)
        return

    print(
        f"Python {sys.version.split()[0]}, msgspec {msgspec.__version__}, "
        f"orjson {orjson.__version__}, {os.cpu_count()} CPUs; {options.fares:,} fares, "
        f"best of {options.runs} runs"
    )
    batch_rows = []
    single_rows = []
    with tempfile.TemporaryDirectory() as directory:
        for kind in ("flights", "packages"):
            feeds = [feed for feed in options.feeds if feed[2] == kind]
            if not feeds:
                continue
            fares = records(kind, options.fares)
            text = generate.to_json(fares)
            input_path = os.path.join(directory, f"{kind}.json")
            with open(input_path, "wb") as target:
                target.write(text.encode())
            fare_texts = [
                json.dumps(fare, ensure_ascii=False) for fare in fares[: options.single_fares]
            ]
            del fares
            for batch, single, _ in feeds:
                batch_rows.append(
                    batch_row(batch, kind, text, input_path, options.runs, not options.no_memory)
                )
                measured = batch
                if not options.no_single:
                    single_rows.append(single_row(single, fare_texts, options.runs))
                    measured += f" and {single}"
                print(f"  measured {measured}", file=sys.stderr)
    print_report(batch_rows, single_rows, options.fares)


if __name__ == "__main__":
    main()
