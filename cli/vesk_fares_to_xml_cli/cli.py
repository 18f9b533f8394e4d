"""vesk-fares-to-xml: one feed from a file of fares, streamed to a file or to standard output, or
cut into a set of shards with their manifest, checked against its platform's rules on request as
it is written; or, with `check` first, a feed document made earlier checked (see check_command).

    vesk-fares-to-xml FEED INPUT [-o OUTPUT] --title TEXT --domain URL ... [--shards K]
                      [--report REPORT] [--strict] [--escape]
    vesk-fares-to-xml check FEED DOCUMENT [--report REPORT] [-q]

Exit status: 0 when the feed was written, whatever its check found; 1 when it failed (a reading
error, fares without city names, a failed write) or when --strict kept it back because its check
found errors, with the message on standard error; 2 for a usage error; 130 when interrupted. A
failed, refused or interrupted run leaves an output file's target as it was (every shard file and
the manifest of a set), and a report file's.
"""

import argparse
import contextlib
import functools
import json
import logging
import os
import sys
import time

import vesk_fares_to_xml

from . import check_command
from .background_writer import BackgroundWriter
from .fares_input import INPUT_FORMATS, FaresInput, input_format_of
from .manifest import write_manifest
from .output import DEFAULT_COMPRESS_LEVEL, AtomicFile, CountingWriter, chosen_gzip_backend
from .program import (
    EXIT_FAILED,
    EXIT_INTERRUPTED,
    FLIGHT_FEEDS,
    PACKAGE_FEEDS,
    PROGRAM,
    UsageError,
    exit_on_termination,
    made_for_writing,
    signals_deferred,
    signals_kept_for_the_main_thread,
)
from .progress import ProgressBar
from .report_output import ReportTarget, counted, outcome, rule_lines, would_replace
from .shard_set import ShardSet, manifest_path, shard_paths

# Log messages are cut to this many characters: the record of a reading error carries the whole
# fare list.
LOG_MESSAGE_LIMIT = 2000

# The start of the ValueError an escaped feed raises for a setting no escaping can save, and the
# option that gave that setting.
FORBIDDEN_SETTING_OPTIONS = (("The feed's title", "--title"), ("The feed's self link", "--domain"))

# The most shards a set may have, as the streaming functions take them.
MAX_SHARDS = 4096


class _ShortMessages(logging.Formatter):
    def format(self, record):
        text = super().format(record)
        if len(text) <= LOG_MESSAGE_LIMIT:
            return text
        return f"{text[:LOG_MESSAGE_LIMIT]}... ({len(text):,} characters in all)"


def _feed_name(text):
    if text == "check":
        raise argparse.ArgumentTypeError(
            f"check comes first, before any option: {check_command.USAGE}"
        )
    return text


def _shard_count(text):
    try:
        count = int(text)
    except ValueError:
        count = None
    if count is None or not 1 <= count <= MAX_SHARDS:
        raise argparse.ArgumentTypeError(
            f"K is a whole number from 1 to {MAX_SHARDS}, not {text!r}"
        )
    return count


def argument_parser():
    indent = " " * (len("usage: ") + len(PROGRAM) + 1)
    parser = argparse.ArgumentParser(
        prog=PROGRAM,
        usage=f"{PROGRAM} FEED INPUT [-o OUTPUT] --title TEXT --domain URL [--images FILE]\n"
        f"{indent}[--default-image URL] [--landing-page TEMPLATE] [--input-format FORMAT]\n"
        f"{indent}[--compress-level N] [--shards K] [--report REPORT] [--strict] [--escape]\n"
        f"{indent}[-q | -v]\n"
        f"       {check_command.USAGE}",
        description="Writes one product feed made from a JSON list of fares, or from JSON Lines "
        "of them. An INPUT or OUTPUT path ending in .gz is read or written gzip-compressed; a "
        "path is replaced only once the whole feed is written. With check first, checks a feed "
        "document made earlier instead.",
        epilog=f"{PROGRAM} check --help: checking a feed document made earlier.",
    )
    parser.add_argument(
        "feed",
        metavar="FEED",
        type=_feed_name,
        choices=[*FLIGHT_FEEDS, *PACKAGE_FEEDS],
        help="the feed: facebook, google, criteo, get-blue (flight fares) or vp-facebook "
        "(vacation packages)",
    )
    parser.add_argument(
        "input",
        metavar="INPUT",
        help="a file holding a JSON list of fares or JSON Lines of them (decompressed on the fly "
        "when its name ends in .gz), or - for standard input",
    )
    parser.add_argument(
        "-o", "--output", default="-", help="the feed file, or - (the default) for standard output"
    )
    parser.add_argument("--title", required=True, metavar="TEXT", help="the feed's title")
    parser.add_argument("--domain", required=True, metavar="URL", help="the feed's self link")
    parser.add_argument(
        "--images",
        metavar="FILE",
        help="flight feeds: a JSON file of one object, airport code to image link (default: none)",
    )
    parser.add_argument(
        "--default-image", metavar="URL", help="flight feeds: the image of codes without one"
    )
    parser.add_argument(
        "--landing-page",
        metavar="TEMPLATE",
        help="flight feeds: the link template, with {{market_code}}, {{origin_iata}}, "
        "{{destination_iata}} and {{template_content_value}}",
    )
    parser.add_argument(
        "--input-format",
        choices=INPUT_FORMATS,
        metavar="FORMAT",
        help="json (a JSON list of fares) or jsonl (JSON Lines, one fare a line); by default "
        "jsonl for an INPUT ending in .jsonl or .jsonl.gz, json for any other",
    )
    parser.add_argument(
        "--compress-level",
        type=int,
        choices=range(10),
        metavar="N",
        help=f".gz outputs: 0 (fastest) to 9 (smallest), default {DEFAULT_COMPRESS_LEVEL}",
    )
    parser.add_argument(
        "--shards",
        type=_shard_count,
        metavar="K",
        help=f"cut the feed into K documents (1 to {MAX_SHARDS}) by a hash of each fare's id: "
        "OUTPUT DIR/NAME.xml gives DIR/NAME-000.xml, DIR/NAME-001.xml, ... and last "
        "DIR/NAME.manifest.json; needs an OUTPUT file",
    )
    parser.add_argument(
        "--report",
        metavar="REPORT",
        help="check every item as it is written and write the report's JSON form to this file "
        "(replaced only once complete), or to standard output for - when OUTPUT is a file",
    )
    parser.add_argument(
        "--strict",
        action="store_true",
        help="check every item, and leave OUTPUT as it was (exit status 1) when the check finds "
        "errors; needs an OUTPUT file",
    )
    parser.add_argument(
        "--escape",
        action="store_true",
        help="escape every text (& < > as &amp; &lt; &gt;) so that the document always parses; "
        "an item holding a character XML forbids is left out",
    )
    verbosity = parser.add_mutually_exclusive_group()
    verbosity.add_argument("-q", "--quiet", action="store_true", help="log errors only")
    verbosity.add_argument("-v", "--verbose", action="store_true", help="log everything")
    return parser


def image_mapping(path):
    """The image map of the file at `path`: one JSON object of strings."""
    if path is None:
        return {}
    try:
        with open(path, encoding="utf-8") as source:
            mapping = json.load(source)
    except (OSError, ValueError) as error:
        raise UsageError(f"cannot read the image map {path!r}: {error}") from error
    if not isinstance(mapping, dict) or not all(
        isinstance(value, str) for value in mapping.values()
    ):
        raise UsageError(
            f"the image map {path!r} must hold one JSON object of airport codes to image links "
            '(strings), such as {"JFK": "https://images.example/new-york.jpg"}'
        )
    return mapping


def feed_arguments(options):
    """The feed's function and the arguments that follow the fares."""
    if options.feed in PACKAGE_FEEDS:
        given = [
            flag
            for flag, value in (
                ("--images", options.images),
                ("--default-image", options.default_image),
                ("--landing-page", options.landing_page),
            )
            if value is not None
        ]
        if given:
            verb = "does" if len(given) == 1 else "do"
            raise UsageError(f"{', '.join(given)} {verb} not apply to the {options.feed} feed")
        return PACKAGE_FEEDS[options.feed], (options.title, options.domain)
    missing = [
        flag
        for flag, value in (
            ("--default-image", options.default_image),
            ("--landing-page", options.landing_page),
        )
        if value is None
    ]
    if missing:
        raise UsageError(f"the {options.feed} feed needs {' and '.join(missing)}")
    return FLIGHT_FEEDS[options.feed], (
        options.title,
        options.domain,
        image_mapping(options.images),
        options.default_image,
        options.landing_page,
    )


def compressor(options):
    """open(file, name inside the gzip header) of the chosen gzip backend at the chosen level for
    an output whose name ends in .gz; None for any other."""
    if not options.output.endswith(".gz"):
        return None
    try:
        backend = chosen_gzip_backend()
    except LookupError as error:
        raise UsageError(str(error)) from error
    level = DEFAULT_COMPRESS_LEVEL if options.compress_level is None else options.compress_level
    return lambda file, name: backend.writer(file, name, level)


def write_feed(options, make, settle):
    """Writes the feed that make(out) writes to `out` and returns the result of, to standard
    output, to a file or to a set of shards (write_shards). settle(result) is called once the
    whole feed is written, before a file output takes its target's place, and says whether it
    may. (result, bytes of the feed, bytes of the file when compressed, whether the feed was
    kept)."""
    if options.shards is not None:
        return write_shards(options, make, settle)
    if options.output == "-":
        with BackgroundWriter([sys.stdout.buffer]) as background:
            out = CountingWriter(background.writables[0])
            result = make(out)
        sys.stdout.buffer.flush()
        settle(result)
        return result, out.count, None, True
    compress = compressor(options)
    with made_for_writing("output", options.output, lambda: AtomicFile(options.output)) as target:
        # Compressed on the writer thread, beside the making of the feed.
        sink = target if compress is None else compress(target, _name_inside_gzip(options.output))
        with BackgroundWriter([sink]) as background:
            out = CountingWriter(background.writables[0])
            result = make(out)
        if sink is not target:
            sink.close()
        kept = settle(result)
        if kept:
            target.commit()
        return result, out.count, None if compress is None else target.size, kept


def write_shards(options, make, settle):
    """write_feed for a set of shards: every shard file is written under a temporary name, all of
    them take their targets' places once the whole set is written, and the manifest last."""
    compress = compressor(options)
    paths = shard_paths(options.output, options.shards)
    new_set = functools.partial(ShardSet, paths, compressor=compress)
    with made_for_writing("output", options.output, new_set) as shards:
        result = make(shards.writables)
        shards.close()
        kept = settle(result)
        if kept:
            items = result.shards if isinstance(result, vesk_fares_to_xml.FeedReport) else result
            # Renamed together: an interruption now would leave a set of two runs' files.
            with signals_deferred():
                shards.commit()
                write_manifest(manifest_path(options.output), options.feed, shards.entries(items))
        return result, shards.document_bytes, None if compress is None else shards.file_bytes, kept


def _name_inside_gzip(path):
    return os.path.basename(path)[: -len(".gz")]


def forbidden_setting_message(error):
    """The message of an escaped feed's ValueError, with the option to change."""
    for start, option in FORBIDDEN_SETTING_OPTIONS:
        if str(error).startswith(start):
            return f"{error}: change {option}"
    return str(error)


def main(argv=None):
    argv = sys.argv[1:] if argv is None else list(argv)
    if argv[:1] == ["check"]:
        return check_command.main(argv[1:])
    parser = argument_parser()
    options = parser.parse_args(argv)
    if options.compress_level is not None and not options.output.endswith(".gz"):
        parser.error("--compress-level applies to outputs whose name ends in .gz")
    if options.output == "-":
        if options.shards is not None:
            parser.error(
                "--shards needs an output file (-o DIR/NAME.xml): the set is written beside it, "
                "as DIR/NAME-000.xml, ... and DIR/NAME.manifest.json"
            )
        if options.strict:
            parser.error(
                "--strict needs an output file (-o FILE): a feed sent to standard output cannot "
                "be taken back"
            )
        if options.report == "-":
            parser.error(
                "--report - needs an output file (-o FILE): standard output carries the feed"
            )
    elif options.shards is None and would_replace(options.report, options.output):
        parser.error("--report and --output name the same file")
    elif options.shards is not None and any(
        would_replace(options.report, path)
        for path in [*shard_paths(options.output, options.shards), manifest_path(options.output)]
    ):
        parser.error("--report names a file of the set of shards")
    input_format = options.input_format or input_format_of(options.input)
    try:
        function, arguments = feed_arguments(options)
        fares = FaresInput(options.input, input_format)
    except UsageError as error:
        parser.error(str(error))

    handler = logging.StreamHandler(sys.stderr)
    handler.setFormatter(_ShortMessages("%(levelname)s %(name)s: %(message)s"))
    logger = logging.getLogger("vesk_fares_to_xml")
    logger.addHandler(handler)
    logger.setLevel(
        logging.ERROR if options.quiet else logging.DEBUG if options.verbose else logging.INFO
    )
    logger.propagate = False
    exit_on_termination()

    # --strict cannot decide without the check, even when no report is kept.
    checking = options.strict or options.report is not None
    report_target = None
    progress = None

    def make(out):
        return function(
            fares.data,
            *arguments,
            out,
            progress,
            escape=options.escape,
            check=checking,
            input_format=input_format,
        )

    def settle(result):
        if report_target is not None:
            report_target.write(result)
        return not (options.strict and result.errors > 0)

    start = time.perf_counter()
    try:
        with contextlib.ExitStack() as cleanup:
            if options.report is not None:
                report_target = cleanup.enter_context(
                    made_for_writing("report", options.report, lambda: ReportTarget(options.report))
                )
            if sys.stderr.isatty() and not options.quiet:
                # tqdm's bar starts a monitoring thread of its own.
                with signals_kept_for_the_main_thread():
                    progress = ProgressBar()
            result, document_bytes, file_bytes, kept = write_feed(options, make, settle)
            if report_target is not None:
                report_target.commit()
    except UsageError as error:
        parser.error(str(error))
    except ValueError as error:
        # Escaping cannot save a title or a self link holding a character XML forbids.
        parser.error(forbidden_setting_message(error))
    except KeyboardInterrupt:
        print(f"{PROGRAM}: interrupted", file=sys.stderr)
        return EXIT_INTERRUPTED
    except OSError as error:
        print(f"{PROGRAM}: error: {error}", file=sys.stderr)
        return EXIT_FAILED
    finally:
        if progress is not None:
            progress.close()
        fares.close()
    report = result if checking else None
    if not options.quiet:
        if report is not None:
            items = report.items
        else:
            items = result if options.shards is None else sum(result)
        sharded = "" if options.shards is None else f" in {counted(options.shards, 'shard')}"
        compressed = "" if file_bytes is None else f" ({file_bytes:,} gzip-compressed)"
        seconds = time.perf_counter() - start
        checked = "" if report is None else f"; {outcome(report)}"
        print(
            f"{PROGRAM}: {items:,} items{sharded}, {document_bytes:,} bytes{compressed} in "
            f"{seconds:.2f} s{checked}",
            file=sys.stderr,
        )
        for line in [] if report is None else rule_lines(report):
            print(f"  {line}", file=sys.stderr)
    if not kept:
        if report_target is None:
            where = ""
        elif report_target.is_standard_output:
            where = " (report on standard output)"
        else:
            where = f" (report: {options.report})"
        left = (
            f"{options.output!r} as it was"
            if options.shards is None
            else f"the shards of {options.output!r} and their manifest as they were"
        )
        print(
            f"{PROGRAM}: error: the check found {counted(report.errors, 'error')}: --strict left "
            f"{left}{where}",
            file=sys.stderr,
        )
        return EXIT_FAILED
    return 0
