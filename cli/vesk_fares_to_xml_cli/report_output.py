"""How the report of a feed check is shown and kept: a summary with one short line per broken
rule, and the report's JSON form written to standard output or to a file that is replaced only
once the whole report is on disk."""

import json
import os
import sys

from .output import AtomicFile

# The longest value and id a rule's line shows, in characters, so that a line stays readable in a
# terminal; the report holds the whole value.
SHOWN_VALUE_LIMIT = 40
SHOWN_ID_LIMIT = 24

ENVELOPE_FIELDS = {"title": "the feed's title", "link": "the feed's self link"}


def counted(number, noun):
    return f"{number:,} {noun}" if number == 1 else f"{number:,} {noun}s"


def outcome(report):
    """'12 errors, 1 warning'."""
    return f"{counted(report.errors, 'error')}, {counted(report.warnings, 'warning')}"


def shown(text, limit):
    """`text` in at most `limit` characters before escapes: its middle is left out when it is
    longer (the end of a link, its query, tells as much as its start), and characters a terminal
    would not show (controls, the no-break space) are written as escapes."""
    if len(text) > limit:
        head = (limit - len("...")) // 2
        tail = limit - len("...") - head
        return f"{_visible(text[:head])}...{_visible(text[-tail:])}"
    return _visible(text)


def _visible(text):
    return "".join(c if c.isprintable() else f"\\u{ord(c):04x}" for c in text)


def rule_lines(report):
    """One line per broken rule, with its first example:
    'xml-markup (error): 10 items, first item 3 (id LHR-JFK-20260501), url: https://...', and
    'first shard 2 item 0 (id ...)' in the report of a set of shards."""
    lines = []
    for code, rule in report.rules.items():
        example = rule["examples"][0]
        if example["item"] is None:
            where = ENVELOPE_FIELDS.get(example["field"], example["field"])
        else:
            shard = f"shard {example['shard']} " if "shard" in example else ""
            where = (
                f"{shard}item {example['item']} (id {shown(example['id'], SHOWN_ID_LIMIT)}), "
                f"{example['field']}"
            )
        lines.append(
            f"{code} ({rule['severity']}): {counted(rule['count'], 'item')}, first {where}: "
            f"{shown(example['value'], SHOWN_VALUE_LIMIT)}"
        )
    return lines


def would_replace(report_path, path):
    """Whether a report written to `report_path` would replace the file at `path` (neither of them
    standard output)."""
    if report_path in (None, "-") or path == "-":
        return False
    return os.path.realpath(report_path) == os.path.realpath(path)


def report_json(report):
    """The UTF-8 bytes of the report's JSON form, indented, texts beyond ASCII as they are."""
    return (json.dumps(report.to_dict(), indent=2, ensure_ascii=False) + "\n").encode()


class ReportTarget:
    """Where the report goes: standard output for "-", else a file written beside its target
    under a temporary name and renamed over it by commit(), as a feed file is.

    The temporary file is made when this is created, so that a path that cannot be written is
    found before any work is done. write() puts the report on disk without making it visible, so
    that a feed can be committed only once its report is safe; commit() then makes it visible.
    As a context manager, leaving it without commit() discards it."""

    def __init__(self, path):
        self.path = path
        self._file = None if path == "-" else AtomicFile(path)
        self._data = None

    @property
    def is_standard_output(self):
        return self._file is None

    def write(self, report):
        self._data = report_json(report)
        if self._file is not None:
            self._file.write(self._data)
            self._file.sync()

    def commit(self):
        if self._file is None:
            sys.stdout.buffer.write(self._data)
            sys.stdout.buffer.flush()
        else:
            self._file.commit()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        if self._file is not None:
            self._file.discard()
        return False
