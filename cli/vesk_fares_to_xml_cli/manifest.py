"""The manifest of a set of shards: what readers of the set trust.

    {"feed": "google", "shards": 4, "items": 100000,
     "files": [{"path": "NAME-000.xml.gz", "items": 25012, "bytes": 1234567, "sha256": "..."}, ...]}

It is written last, once every shard file is in place, and replaced atomically as they are. A
reader that checks the files against their sizes and SHA-256 never takes the files of one run
for those of another, even while a new set is being put in place.
"""

import json
import os

from .output import AtomicFile


def manifest_form(feed, entries, folder):
    """The manifest of the set whose shard files, in shard order, have `entries` (path, items,
    bytes, sha256), with their paths made relative to `folder`, where the manifest lies."""
    files = [{**entry, "path": os.path.relpath(entry["path"], folder)} for entry in entries]
    return {
        "feed": feed,
        "shards": len(files),
        "items": sum(entry["items"] for entry in files),
        "files": files,
    }


def write_manifest(path, feed, entries):
    """Writes the manifest of a set whose files have `entries` to `path`, atomically; returns
    its form."""
    form = manifest_form(feed, entries, os.path.dirname(os.path.abspath(path)))
    with AtomicFile(path) as file:
        file.write((json.dumps(form, indent=2, ensure_ascii=False) + "\n").encode())
        file.commit()
    return form
