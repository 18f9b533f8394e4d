"""The vesk-fares-to-xml command, end to end in a process of its own: standard input and output,
files, gzip, usage errors, failures and interruptions that leave the target as it was."""

import fcntl
import gzip
import json
import os
import pty
import shutil
import signal
import struct
import subprocess
import sys
import termios

import pytest

from vesk_fares_to_xml_cli import output

from cli_runs import FLIGHT_OPTIONS, flights, leftovers, run_tool
from fares import fares_text, flight_fare, package_fare
from feed_settings import DEFAULT_IMAGE, DOMAIN, IMAGES, LANDING_PAGE, TITLE


@pytest.fixture
def fares_file(tmp_path):
    path = tmp_path / "fares.json"
    path.write_text(flights(), encoding="utf-8")
    return path


@pytest.fixture
def images_file(tmp_path):
    path = tmp_path / "images.json"
    path.write_text(json.dumps(IMAGES), encoding="utf-8")
    return path


def google_document(converter, text, images=None):
    return converter.fares_to_google_xml(
        text, TITLE, DOMAIN, images or {}, DEFAULT_IMAGE, LANDING_PAGE
    ).encode()


def test_the_console_script_is_installed():
    script = shutil.which("vesk-fares-to-xml", path=os.path.dirname(sys.executable))
    assert script is not None
    run = subprocess.run([script, "--help"], capture_output=True, text=True, check=False)
    assert run.returncode == 0
    assert "FEED INPUT" in run.stdout
    assert "vesk-fares-to-xml check FEED DOCUMENT" in run.stdout


def test_standard_input_to_standard_output(converter):
    text = flights()
    run = run_tool("google", "-", *FLIGHT_OPTIONS, stdin=text.encode())
    assert run.returncode == 0, run.stderr
    assert run.stdout == google_document(converter, text)
    assert b"INFO vesk_fares_to_xml.converter_google: Parsed 300 fare objects" in run.stderr
    assert f"vesk-fares-to-xml: 300 items, {len(run.stdout):,} bytes in ".encode() in run.stderr


def test_path_to_path_replaces_the_target_with_new_file_permissions(
    converter, tmp_path, fares_file, images_file
):
    target = tmp_path / "feed.xml"
    target.write_bytes(b"the old feed")
    target.chmod(0o600)
    run = run_tool("google", fares_file, "-o", target, "--images", images_file, *FLIGHT_OPTIONS)
    assert run.returncode == 0, run.stderr
    assert target.read_bytes() == google_document(converter, fares_file.read_text(), IMAGES)
    assert target.stat().st_mode & 0o777 == output.new_file_mode()
    assert leftovers(tmp_path, {"fares.json", "images.json", "feed.xml"}) == []


@pytest.mark.parametrize("backend", [backend.name for backend in output.gzip_backends()])
def test_gz_output_with_each_backend(converter, tmp_path, fares_file, backend):
    target = tmp_path / "feed.xml.gz"
    env = {**os.environ, output.BACKEND_VARIABLE: backend}
    run = run_tool(
        "google", fares_file, "-o", target, "--compress-level", 1, *FLIGHT_OPTIONS, env=env
    )
    assert run.returncode == 0, run.stderr
    assert gzip.decompress(target.read_bytes()) == google_document(
        converter, fares_file.read_text()
    )
    with gzip.open(target) as compressed:
        assert compressed.read(5) == b"<?xml"


def test_every_gzip_backend_writes_what_gzip_reads_and_reads_what_it_writes(tmp_path):
    document = flights(2000).encode()
    for backend in output.gzip_backends():
        for level in (0, 6, 9):
            path = tmp_path / f"{backend.name}-{level}.gz"
            with open(path, "wb") as file:
                writer = backend.writer(file, "feed.xml", level)
                writer.write(document)
                writer.close()
            assert gzip.decompress(path.read_bytes()) == document, (backend.name, level)
        path.write_bytes(gzip.compress(document))
        with backend.reader(path) as reader:
            assert reader.read() == document, backend.name


def test_package_feed(converter, tmp_path):
    text = fares_text(package_fare(), package_fare(tessaro_id="P2"))
    run = run_tool("vp-facebook", "-", "--title", TITLE, "--domain", DOMAIN, stdin=text.encode())
    assert run.returncode == 0, run.stderr
    assert run.stdout == converter.fares_to_vp_facebook_xml(text, TITLE, DOMAIN).encode()


def test_quiet_logs_nothing_but_errors(fares_file):
    run = run_tool("google", fares_file, "-q", *FLIGHT_OPTIONS)
    assert run.returncode == 0
    assert run.stderr == b""


@pytest.mark.parametrize(
    "arguments, message",
    [
        (["twitter", "{fares}", *FLIGHT_OPTIONS], "argument FEED: invalid choice: 'twitter'"),
        (
            ["google", "{fares}", "--title", TITLE, "--domain", DOMAIN],
            "the google feed needs --default-image and --landing-page",
        ),
        (
            [
                "google",
                "{fares}",
                "--domain",
                DOMAIN,
                "--default-image",
                DEFAULT_IMAGE,
                "--landing-page",
                LANDING_PAGE,
            ],
            "the following arguments are required: --title",
        ),
        (
            ["vp-facebook", "{fares}", *FLIGHT_OPTIONS],
            "--default-image, --landing-page do not apply to the vp-facebook feed",
        ),
        (
            ["google", "{folder}/missing.json", *FLIGHT_OPTIONS],
            "cannot read the input '{folder}/missing.json': No such file or directory",
        ),
        (
            ["google", "{fares}", "--images", "{folder}/missing.json", *FLIGHT_OPTIONS],
            "cannot read the image map '{folder}/missing.json'",
        ),
        (
            ["google", "{fares}", "--images", "{not_json}", *FLIGHT_OPTIONS],
            "cannot read the image map '{not_json}'",
        ),
        (
            ["google", "{fares}", "--images", "{a_list}", *FLIGHT_OPTIONS],
            "the image map '{a_list}' must hold one JSON object",
        ),
        (
            ["google", "{fares}", "--images", "{a_number}", *FLIGHT_OPTIONS],
            "the image map '{a_number}' must hold one JSON object",
        ),
        (
            ["google", "{fares}", "--compress-level", "3", *FLIGHT_OPTIONS],
            "--compress-level applies to outputs whose name ends in .gz",
        ),
        (
            ["google", "{fares}", "--compress-level", "12", "-o", "{folder}/f.gz", *FLIGHT_OPTIONS],
            "argument --compress-level: invalid choice: 12",
        ),
        (
            ["google", "{fares}", "-o", "{folder}/missing/feed.xml", *FLIGHT_OPTIONS],
            "cannot write the output '{folder}/missing/feed.xml': No such file or directory",
        ),
        (
            ["google", "{fares}", "--report", "{folder}/missing/report.json", *FLIGHT_OPTIONS],
            "cannot write the report '{folder}/missing/report.json': No such file or directory",
        ),
        (
            ["google", "{fares}", "-o", "{folder}/f.xml", "--report", "{folder}/f.xml"]
            + FLIGHT_OPTIONS,
            "--report and --output name the same file",
        ),
        (
            ["google", "{fares}", "--strict", *FLIGHT_OPTIONS],
            "--strict needs an output file (-o FILE): a feed sent to standard output cannot be "
            "taken back",
        ),
        (
            ["google", "{fares}", "--report", "-", *FLIGHT_OPTIONS],
            "--report - needs an output file (-o FILE): standard output carries the feed",
        ),
        (
            ["google", "{fares}", "--escape", *FLIGHT_OPTIONS, "--title", "Offers\x01"],
            "The feed's title holds U+0001, which XML 1.0 does not allow in any document: "
            "change --title",
        ),
        (
            [
                "google",
                "{fares}",
                "--escape",
                *FLIGHT_OPTIONS,
                "--domain",
                "https://f.example/\x02",
            ],
            "The feed's self link (domain) holds U+0002, which XML 1.0 does not allow in any "
            "document: change --domain",
        ),
        (
            ["-q", "check", "google", "{fares}"],
            "argument FEED: check comes first, before any option: vesk-fares-to-xml check FEED "
            "DOCUMENT",
        ),
    ],
    ids=[
        "unknown feed",
        "flight feed without its options",
        "missing title",
        "package feed with flight options",
        "unreadable input",
        "unreadable image map",
        "image map not JSON",
        "image map a list",
        "image map of a number value",
        "compress level without gz",
        "compress level out of range",
        "output folder missing",
        "report folder missing",
        "report on the output",
        "strict to standard output",
        "report and feed to standard output",
        "escaped title with a control character",
        "escaped domain with a control character",
        "check after an option",
    ],
)
def test_usage_errors_exit_2_with_what_to_fix(tmp_path, fares_file, arguments, message):
    names = {
        "folder": tmp_path,
        "fares": fares_file,
        "not_json": tmp_path / "not.json",
        "a_list": tmp_path / "list.json",
        "a_number": tmp_path / "number.json",
    }
    (tmp_path / "not.json").write_text("{JFK: 1}")
    (tmp_path / "list.json").write_text('["JFK"]')
    (tmp_path / "number.json").write_text('{"JFK": 1}')
    run = run_tool(*(argument.format(**names) for argument in arguments))
    assert run.returncode == 2
    assert f"vesk-fares-to-xml: error: {message.format(**names)}" in run.stderr.decode()
    assert run.stdout == b""


@pytest.mark.parametrize(
    "feed, text, message",
    [
        ("google", flights()[:-40], "EOF while parsing"),
        ("facebook", fares_text(flight_fare(destination=None)), "No translations available for"),
    ],
    ids=["reading error", "fares without city names"],
)
@pytest.mark.parametrize("with_report", [False, True], ids=["feed only", "feed and report"])
def test_a_failing_feed_exits_1_and_leaves_the_target(tmp_path, feed, text, message, with_report):
    source = tmp_path / "fares.json"
    source.write_text(text, encoding="utf-8")
    target = tmp_path / "feed.xml"
    target.write_bytes(b"the old feed")
    report = tmp_path / "report.json"
    report.write_bytes(b"the old report")
    run = run_tool(
        feed,
        source,
        "-o",
        target,
        *(["--report", report] if with_report else []),
        *FLIGHT_OPTIONS,
    )
    assert run.returncode == 1
    assert f"vesk-fares-to-xml: error: {message}" in run.stderr.decode()
    assert target.read_bytes() == b"the old feed"
    assert report.read_bytes() == b"the old report"
    assert leftovers(tmp_path, {"fares.json", "feed.xml", "report.json"}) == []


# The command, with the first chunk of its output sending its own process a signal: the signal
# comes while the feed is being written, whenever the OS runs the process.
SIGNALLED_AT_FIRST_CHUNK = """
import os
import signal
import sys

from vesk_fares_to_xml_cli import cli, output

sent = signal.Signals[sys.argv[1]]
write = output.CountingWriter.write


def write_and_signal(self, data):
    os.kill(os.getpid(), sent)
    return write(self, data)


output.CountingWriter.write = write_and_signal
sys.exit(cli.main(sys.argv[2:]))
"""


@pytest.mark.parametrize(
    "sent, status",
    [(signal.SIGINT, 130), (signal.SIGTERM, 128 + signal.SIGTERM)],
    ids=["Ctrl-C", "termination"],
)
def test_an_interrupted_run_leaves_the_target_and_no_temporary_file(tmp_path, sent, status):
    source = tmp_path / "fares.json"
    source.write_text(flights(count=20_000, city="Αθήνα"), encoding="utf-8")  # several chunks
    target = tmp_path / "feed.xml.gz"
    target.write_bytes(b"the old feed")
    run = subprocess.run(
        [
            sys.executable,
            "-c",
            SIGNALLED_AT_FIRST_CHUNK,
            sent.name,
            "google",
            str(source),
            "-o",
            str(target),
            *FLIGHT_OPTIONS,
        ],
        capture_output=True,
        timeout=300,
        check=False,
    )
    assert run.returncode == status, run.stderr
    assert target.read_bytes() == b"the old feed"
    assert leftovers(tmp_path, {"fares.json", "feed.xml.gz"}) == []


def test_progress_bar_only_on_a_terminal(fares_file):
    controller, terminal = pty.openpty()
    # A terminal of 100 columns: a progress bar fits its width.
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 100, 0, 0))
    try:
        run = subprocess.run(
            [
                sys.executable,
                "-m",
                "vesk_fares_to_xml_cli",
                "google",
                str(fares_file),
                *FLIGHT_OPTIONS,
            ],
            stdout=subprocess.PIPE,
            stderr=terminal,
            timeout=300,
            check=False,
        )
        os.close(terminal)
        terminal = None
        shown = b""
        while True:
            try:
                piece = os.read(controller, 65536)
            except OSError:
                break
            if not piece:
                break
            shown += piece
    finally:
        if terminal is not None:
            os.close(terminal)
        os.close(controller)
    assert run.returncode == 0
    assert b"reading fares" in shown
    piped = run_tool("google", fares_file, *FLIGHT_OPTIONS)
    assert b"reading fares" not in piped.stderr
