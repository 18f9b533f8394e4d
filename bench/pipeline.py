"""Feeds from a file of fares to a file, as pipelines make them: the vesk-fares-to-xml command
(plain, and gzip-compressed with each backend installed) against the in-memory batch method with
open().write(), each in a fresh process, timed and with its peak memory.

    python3 -m pip install '.[bench]' && python3 bench/pipeline.py [--fares 100000,1000000]

The command maps its input into memory, so its resident set counts the pages of the input it has
read; "peak beyond input" takes the input's size off its peak, which leaves what the command holds
itself. The in-memory figure "method" is the batch method's call alone, without reading the file,
decoding it into a str or writing the result.

Targets: the command's uncompressed run faster than the in-memory method alone on the same input,
and its peak memory beyond the mapped input the same for every catalogue size.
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
IMAGES = SETTINGS["image_mapping"]

IN_MEMORY = r"""
import json, sys, time
import vesk_fares_to_xml
source, target, images, settings = sys.argv[1], sys.argv[2], sys.argv[3], json.loads(sys.argv[4])
with open(images, encoding="utf-8") as file:
    settings["image_mapping"] = json.load(file)
with open(source, encoding="utf-8") as file:
    text = file.read()
converter = vesk_fares_to_xml.Converter(1)
start = time.perf_counter()
document = converter.fares_to_google_xml(text, **settings)
print(time.perf_counter() - start)
with open(target, "w", encoding="utf-8") as file:
    file.write(document)
"""


def run_measured(command, env=None, stdout=subprocess.DEVNULL):
    """(seconds, peak resident KiB) of one process."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdout=stdout, stderr=subprocess.PIPE, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    error = process.stderr.read()
    process.stderr.close()
    if status != 0:
        sys.exit(f"{' '.join(command)} failed: {error.decode()}")
    return seconds, usage.ru_maxrss


def tool_command(source, target, images):
    return [
        sys.executable, "-m", "vesk_fares_to_xml_cli", "google", source, "-o", target, "-q",
        "--title", SETTINGS["feed_title"], "--domain", SETTINGS["domain"], "--images", images,
        "--default-image", SETTINGS["default_image_url"],
        "--landing-page", SETTINGS["landing_page"],
    ]  # fmt: skip


def to_standard_output(command, target):
    """run_measured with standard output going to a new file at `target`."""
    with open(target, "wb") as out:
        return run_measured(command, stdout=out)


def in_memory(source, target, images):
    """(process seconds, peak KiB, seconds of the method alone)."""
    settings = {key: value for key, value in SETTINGS.items() if key != "image_mapping"}
    start = time.perf_counter()
    process = subprocess.Popen(
        [sys.executable, "-c", IN_MEMORY, source, target, images, json.dumps(settings)],
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
    )
    _, status, usage = os.wait4(process.pid, 0)
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(process.stderr.read().decode())
    return seconds, usage.ru_maxrss, float(process.stdout.read())


def best(runs, measure):
    results = [measure() for _ in range(runs)]
    return min(results, key=lambda result: result[0])


def measure_catalogue(count, source, folder, images, runs, backends):
    from vesk_fares_to_xml_cli.output import BACKEND_VARIABLE

    input_mb = os.path.getsize(source) / 1e6

    def report(case, seconds, peak_kib, output_path, beyond_input=True):
        peak_mb = peak_kib * 1024 / 1e6
        beyond = f"{peak_mb - input_mb:>21.1f}" if beyond_input else f"{'':>21}"
        print(f"{count:>9,} {input_mb:>9.1f} {case:<28} {seconds:>7.3f} {peak_mb:>8.1f} "
              f"{beyond} {os.path.getsize(output_path) / 1e6:>10.1f}")  # fmt: skip

    target = os.path.join(folder, "feed.xml")
    seconds, peak, method = best(runs, lambda: in_memory(source, target, images))
    report("in memory: process", seconds, peak, target, beyond_input=False)
    print(f"{'':>9} {'':>9} {'in memory: the method alone':<28} {method:>7.3f}")
    command = tool_command(source, target, images)
    seconds, peak = best(runs, lambda: run_measured(command))
    report("command, to a file", seconds, peak, target)
    command = tool_command(source, "-", images)
    seconds, peak = best(runs, lambda: to_standard_output(command, target))
    report("command, to standard output", seconds, peak, target)
    gz_target = os.path.join(folder, "feed.xml.gz")
    command = tool_command(source, gz_target, images)
    for backend in backends:
        env = {**os.environ, BACKEND_VARIABLE: backend}
        seconds, peak = best(runs, lambda env=env: run_measured(command, env=env))
        report(f"command, .gz with {backend}", seconds, peak, gz_target)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--fares", default="100000,1000000", help="catalogue sizes, comma-separated"
    )
    parser.add_argument("--runs", type=int, default=3, help="runs per case (best counts)")
    options = parser.parse_args()

    from vesk_fares_to_xml_cli.output import gzip_backends

    backends = [backend.name for backend in gzip_backends()]
    print(f"Python {sys.version.split()[0]}; gzip backends: {', '.join(backends)}; "
          f"best of {options.runs} runs")  # fmt: skip
    print(f"{'fares':>9} {'input MB':>9} {'case':<28} {'s':>7} {'peak MB':>8} "
          f"{'peak beyond input MB':>21} {'output MB':>10}")  # fmt: skip
    with tempfile.TemporaryDirectory() as folder:
        images = os.path.join(folder, "images.json")
        with open(images, "w", encoding="utf-8") as file:
            json.dump(IMAGES, file)
        for count in (int(value) for value in options.fares.split(",")):
            source = os.path.join(folder, f"fares-{count}.json")
            generate.write_flight_fares(source, count)
            measure_catalogue(count, source, folder, images, options.runs, backends)
            os.remove(source)


if __name__ == "__main__":
    main()
