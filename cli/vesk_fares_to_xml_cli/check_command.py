"""vesk-fares-to-xml check: a feed document made earlier, checked against its platform's rules.

    vesk-fares-to-xml check FEED DOCUMENT [--report REPORT] [-q]

The summary goes to standard output, or to standard error when the report itself goes to
standard output (--report -), so that standard output holds nothing but the JSON.

Exit status: 0 when the document breaks no rule of severity error (warnings allowed); 1 when it
breaks one; 2 for a usage error, a document that cannot be read, or a document of another shape
than the feed's; 130 when interrupted.
"""

import argparse
import contextlib
import gzip
import mmap
import os
import sys
import zlib

import vesk_fares_to_xml

from .program import (
    EXIT_FAILED,
    EXIT_INTERRUPTED,
    EXIT_USAGE,
    FLIGHT_FEEDS,
    PACKAGE_FEEDS,
    PROGRAM,
    UsageError,
    exit_on_termination,
    made_for_writing,
)
from .report_output import ReportTarget, counted, outcome, rule_lines, would_replace

FEEDS = [*FLIGHT_FEEDS, *PACKAGE_FEEDS]

USAGE = f"{PROGRAM} check FEED DOCUMENT [--report REPORT] [-q]"


def argument_parser():
    parser = argparse.ArgumentParser(
        prog=f"{PROGRAM} check",
        usage=USAGE,
        description="Checks a feed document made earlier against its platform's rules and "
        "prints what it breaks. Exits 0 when it breaks no rule of severity error, 1 when it "
        "does, 2 when it cannot be read or is not a document of that feed.",
    )
    parser.add_argument(
        "feed",
        metavar="FEED",
        choices=FEEDS,
        help="the feed the document was made for: " + ", ".join(FEEDS),
    )
    parser.add_argument(
        "document",
        metavar="DOCUMENT",
        help="the feed document: a file (decompressed on the fly when its name ends in .gz), "
        "or - for standard input",
    )
    parser.add_argument(
        "--report",
        metavar="REPORT",
        help="also write the report's JSON form to this file (replaced only once complete), "
        "or to standard output for -",
    )
    parser.add_argument(
        "-q", "--quiet", action="store_true", help="print no summary: the exit status tells"
    )
    return parser


class Document:
    """The bytes of DOCUMENT as check_feed takes them: a plain file mapped into memory, a .gz
    file as the gzip reader decompressing it, standard input as its binary stream. Closes what it
    opened when done."""

    def __init__(self, path):
        self._opened = None
        self._mapping = None
        if path == "-":
            self.source = sys.stdin.buffer
            return
        try:
            if path.endswith(".gz"):
                self._opened = self.source = gzip.open(path, "rb")
                return
            with open(path, "rb") as file:
                if os.fstat(file.fileno()).st_size == 0:
                    self.source = b""  # an empty file cannot be mapped
                else:
                    self._mapping = self.source = mmap.mmap(
                        file.fileno(), 0, access=mmap.ACCESS_READ
                    )
        except OSError as error:
            raise UsageError(f"cannot read the document {path!r}: {error.strerror}") from error

    def close(self):
        for resource in (self._opened, self._mapping):
            if resource is not None:
                resource.close()


def main(argv):
    parser = argument_parser()
    options = parser.parse_args(argv)
    if would_replace(options.report, options.document):
        parser.error("--report names the document itself: the report would replace it")
    try:
        document = Document(options.document)
    except UsageError as error:
        parser.error(str(error))
    exit_on_termination()
    target = None

    try:
        with contextlib.ExitStack() as cleanup:
            cleanup.callback(document.close)
            if options.report is not None:
                target = cleanup.enter_context(
                    made_for_writing("report", options.report, lambda: ReportTarget(options.report))
                )
            try:
                report = vesk_fares_to_xml.check_feed(options.feed, document.source)
            except ValueError as error:
                # Another shape than the feed's, with the line and column where it departs.
                print(f"{PROGRAM} check: error: {options.document}: {error}", file=sys.stderr)
                return EXIT_USAGE
            except (OSError, EOFError, zlib.error) as error:
                # Unreadable, or a .gz file cut short or not gzip at all.
                print(
                    f"{PROGRAM} check: error: cannot read the document {options.document!r}: "
                    f"{error}",
                    file=sys.stderr,
                )
                return EXIT_USAGE
            if target is not None:
                try:
                    target.write(report)
                    target.commit()
                except OSError as error:
                    print(f"{PROGRAM} check: error: {error}", file=sys.stderr)
                    return EXIT_FAILED
    except UsageError as error:
        parser.error(str(error))
    except KeyboardInterrupt:
        print(f"{PROGRAM} check: interrupted", file=sys.stderr)
        return EXIT_INTERRUPTED
    if not options.quiet:
        summary = sys.stderr if target is not None and target.is_standard_output else sys.stdout
        print(
            f"{report.feed} feed: {counted(report.items, 'item')}, {outcome(report)}", file=summary
        )
        for line in rule_lines(report):
            print(f"  {line}", file=summary)
        summary.flush()
    return EXIT_FAILED if report.errors else 0
