"""A set of shards of generated flight fares made on this machine: by the command, from one file,
and by the Dask example on a LocalCluster of the same machine (one worker process per core), from
the same fares in JSON Lines partitions. Each run is a fresh process, timed whole, best of several;
before timing, the script checks that every way writes the same set (the same manifest).

    python3 -m pip install '.[bench,dask]' && python3 bench/shards.py [--fares 1000000] [--shards 8]

The Dask figure includes starting and stopping the cluster, which "Dask, 100 fares" measures
alone. "peak MB" is the largest peak resident set of the run's processes (for Dask, the client and
its worker processes); a plain input file is mapped into memory, by the command and by each Dask
task, so a resident set counts the pages of the input read.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import generate

SETTINGS = generate.flight_feed_settings()
EXAMPLE = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "examples", "dask_feeds.py"
)


def settings_options(images):
    return [
        "--title", SETTINGS["feed_title"], "--domain", SETTINGS["domain"], "--images", images,
        "--default-image", SETTINGS["default_image_url"],
        "--landing-page", SETTINGS["landing_page"],
    ]  # fmt: skip


def run_measured(command):
    """(seconds, peak resident KiB) of one process. What earlier runs left for the disk is put
    there first: a run flushes its files to disk, and would otherwise wait for theirs too."""
    os.sync()
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    error = process.stderr.read()
    process.stderr.close()
    if status != 0:
        sys.exit(f"{' '.join(command)} failed: {error.decode()}")
    return seconds, usage.ru_maxrss


def command_run(source, output, shards, images, *more):
    return [
        sys.executable, "-m", "vesk_fares_to_xml_cli", "google", source, "-o", output,
        "--shards", str(shards), "-q", *settings_options(images), *more,
    ]  # fmt: skip


def dask_run(partitions, output, shards, images):
    return [
        sys.executable, EXAMPLE, "google", partitions, "-o", output, "--shards", str(shards),
        *settings_options(images),
    ]  # fmt: skip


def manifest_of(output):
    from vesk_fares_to_xml_cli.shard_set import manifest_path

    with open(manifest_path(output), encoding="utf-8") as file:
        return json.load(file)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fares", type=int, default=1_000_000)
    parser.add_argument("--shards", type=int, default=8)
    parser.add_argument("--partitions", type=int, default=8, help="JSON Lines files for Dask")
    parser.add_argument("--runs", type=int, default=3, help="runs per case (best counts)")
    options = parser.parse_args()

    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_TMPDIR")) as folder:
        images = os.path.join(folder, "images.json")
        with open(images, "w", encoding="utf-8") as file:
            json.dump(SETTINGS["image_mapping"], file)
        array = os.path.join(folder, "fares.json")
        generate.write_flight_fares(array, options.fares)
        lines = os.path.join(folder, "fares.jsonl")
        generate.write_flight_fare_lines([lines], options.fares)
        partitions = [
            os.path.join(folder, f"part-{number:03d}.jsonl") for number in range(options.partitions)
        ]
        generate.write_flight_fare_lines(partitions, options.fares)
        small = os.path.join(folder, "small.jsonl")
        generate.write_flight_fare_lines([small], 100)
        partitions_glob = os.path.join(folder, "part-*.jsonl")

        def output(case, name):
            """The output of a case, in a folder of its own: the same names every way."""
            os.mkdir(os.path.join(folder, case))
            return os.path.join(folder, case, name)

        k = options.shards
        cases = [
            ("command, JSON array", command_run(array, output("a", "f.xml"), k, images)),
            ("command, JSON Lines", command_run(lines, output("l", "f.xml"), k, images)),
            ("command, JSON Lines, .gz", command_run(lines, output("lz", "f.xml.gz"), k, images)),
            (
                f"Dask, {options.partitions} partitions",
                dask_run(partitions_glob, output("d", "f.xml"), k, images),
            ),
            (
                f"Dask, {options.partitions} partitions, .gz",
                dask_run(partitions_glob, output("dz", "f.xml.gz"), k, images),
            ),
            ("Dask, 100 fares", dask_run(small, output("s", "f.xml"), k, images)),
        ]
        for _, command in cases:
            run_measured(command)
        # The same set every way.
        outputs = {case: command[command.index("-o") + 1] for case, command in cases}
        manifests = [manifest_of(path) for path in outputs.values()]
        assert manifests[0] == manifests[1] == manifests[3], "the plain sets differ"
        assert manifests[2] == manifests[4], "the compressed sets differ"

        cores = os.cpu_count()
        print(f"Python {sys.version.split()[0]}; {options.fares:,} fares into {options.shards} "
              f"shards; {cores} cores; best of {options.runs} runs")  # fmt: skip
        print(f"{'case':<32} {'s':>7} {'peak MB':>8} {'files MB':>9}")
        for case, command in cases:
            seconds, peak = min(run_measured(command) for _ in range(options.runs))
            size = sum(entry["bytes"] for entry in manifest_of(outputs[case])["files"])
            print(f"{case:<32} {seconds:>7.2f} {peak * 1024 / 1e6:>8.0f} {size / 1e6:>9.1f}")


if __name__ == "__main__":
    main()
