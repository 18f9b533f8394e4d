"""The memory the command holds while it reads JSON Lines from a pipe: 1,000,000 generated flight
fares piped into `vesk-fares-to-xml google - --input-format jsonl -o FILE`, its peak resident set
against that of a process that only starts the interpreter and imports the module and the
command. Standard input is read as it comes, so what the command holds beyond that start is the
line being read and the output's buffers, whatever the catalogue's size: the target is at most
64 MiB.

    python3 bench/jsonl_memory.py [--fares 1000000]

A JSON array from the same pipe is measured beside it, for contrast: an array is read whole.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

import generate

SETTINGS = generate.flight_feed_settings()

# What every run holds before it reads a fare.
START = "import vesk_fares_to_xml, vesk_fares_to_xml_cli.cli"


def peak_kib(command, source=None):
    """The peak resident set of `command`, in KiB, with the file at `source` piped into it."""
    feeder = None
    if source is not None:
        feeder = subprocess.Popen(["cat", source], stdout=subprocess.PIPE)
    process = subprocess.Popen(
        command,
        stdin=feeder.stdout if feeder else subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE,
    )
    if feeder is not None:
        feeder.stdout.close()  # the command holds the pipe's only reading end
    _, status, usage = os.wait4(process.pid, 0)
    error = process.stderr.read()
    process.stderr.close()
    if feeder is not None:
        feeder.wait()
    if status != 0:
        sys.exit(f"{' '.join(command)} failed: {error.decode()}")
    return usage.ru_maxrss


def command(input_format, output, images):
    return [
        sys.executable, "-m", "vesk_fares_to_xml_cli", "google", "-", "--input-format",
        input_format, "-o", output, "-q", "--title", SETTINGS["feed_title"], "--domain",
        SETTINGS["domain"], "--images", images, "--default-image", SETTINGS["default_image_url"],
        "--landing-page", SETTINGS["landing_page"],
    ]  # fmt: skip


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--fares", type=int, default=1_000_000)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory(dir=os.environ.get("BENCH_TMPDIR")) as folder:
        images = os.path.join(folder, "images.json")
        with open(images, "w", encoding="utf-8") as file:
            json.dump(SETTINGS["image_mapping"], file)
        lines = os.path.join(folder, "fares.jsonl")
        generate.write_flight_fare_lines([lines], options.fares)
        array = os.path.join(folder, "fares.json")
        generate.write_flight_fares(array, options.fares)
        output = os.path.join(folder, "feed.xml")

        start = peak_kib([sys.executable, "-c", START]) / 1024
        jsonl = peak_kib(command("jsonl", output, images), lines) / 1024
        json_array = peak_kib(command("json", output, images), array) / 1024
        print(f"Python {sys.version.split()[0]}; {options.fares:,} fares, "
              f"{os.path.getsize(lines) / 2**20:,.0f} MiB of JSON Lines")  # fmt: skip
        print(f"interpreter, module and command imported: {start:7.1f} MiB peak")
        print(f"JSON Lines from a pipe:                   {jsonl:7.1f} MiB peak, "
              f"{jsonl - start:.1f} MiB beyond")  # fmt: skip
        print(f"JSON array from a pipe:                   {json_array:7.1f} MiB peak, "
              f"{json_array - start:.1f} MiB beyond")  # fmt: skip


if __name__ == "__main__":
    main()
