"""Python extension module that turns travel fares given as JSON text into XML product feeds."""

from collections.abc import Callable, Sequence
from typing import (
    Any,
    ClassVar,
    Literal,
    NotRequired,
    Protocol,
    SupportsIndex,
    TypedDict,
    final,
    overload,
)

from typing_extensions import Buffer, disjoint_base

__all__ = [
    "Converter",
    "write_fares_to_facebook",
    "write_fares_to_google_xml",
    "write_fares_to_criteo_xml",
    "write_fares_to_get_blue_xml",
    "write_fares_to_vp_facebook_xml",
    "check_feed",
    "FeedReport",
]

# Instances have a C layout of their own: a class cannot derive from it and another such base.
@disjoint_base
class Converter:
    XML_PROTOCOL: ClassVar[int]
    TSV_PROTOCOL: ClassVar[int]

    def __new__(cls, protocol: SupportsIndex) -> Converter: ...
    @property
    def protocol(self) -> int: ...

    # Single fare: the JSON text of one fare to the XML text of one feed item.
    def fare_to_facebook(self, fare_object: str) -> str: ...
    def fare_to_google_xml(self, fare_object: str) -> str: ...
    def fare_to_criteo_xml(self, fare_object: str) -> str: ...
    def fare_to_get_blue_xml(self, fare_object: str) -> str: ...
    def fare_to_vp_facebook_xml(self, fare_object: str) -> str: ...

    # Batch: the JSON text of an array of fares to a whole feed document.
    def fares_to_facebook(
        self,
        fare_objects_list: str,
        feed_title: str,
        domain: str,
        image_mapping: dict[str, str],
        default_image_url: str,
        landing_page: str,
    ) -> str: ...
    def fares_to_google_xml(
        self,
        fare_objects_list: str,
        feed_title: str,
        domain: str,
        image_mapping: dict[str, str],
        default_image_url: str,
        landing_page: str,
    ) -> str: ...
    def fares_to_criteo_xml(
        self,
        fare_objects_list: str,
        feed_title: str,
        domain: str,
        image_mapping: dict[str, str],
        default_image_url: str,
        landing_page: str,
    ) -> str: ...
    def fares_to_get_blue_xml(
        self,
        fare_objects_list: str,
        feed_title: str,
        domain: str,
        image_mapping: dict[str, str],
        default_image_url: str,
        landing_page: str,
    ) -> str: ...
    def fares_to_vp_facebook_xml(
        self, fare_objects_list: str, feed_title: str, domain: str
    ) -> str: ...
    # Pickling and copying: a Converter of the same class and protocol.
    def __reduce__(self) -> tuple[Any, ...]: ...

class _BinaryWritable(Protocol):
    def write(self, data: bytes, /) -> object: ...

class _BinaryReadable(Protocol):
    def read(self, size: int, /) -> Buffer: ...

# What the streaming functions read fares from: the text itself, or a readable giving its bytes.
# With input_format="jsonl" the fares may also come in a list or tuple of such parts.
_FareText = str | Buffer | _BinaryReadable
# Where they write: one writable, or a list or tuple of them, the shards of a set (None for a
# shard not written).
_Shards = Sequence[_BinaryWritable | None]

class _RuleExample(TypedDict):
    shard: NotRequired[int]
    item: int | None
    id: str | None
    field: str
    value: str

class _RuleCounts(TypedDict):
    severity: Literal["error", "warning"]
    count: int
    examples: list[_RuleExample]

class _ReportForm(TypedDict):
    feed: str
    items: int
    shards: NotRequired[list[int | None]]
    errors: int
    warnings: int
    rules: dict[str, _RuleCounts]

# The report of a feed check; FeedReport(form) takes back what to_dict() gives.
@final
class FeedReport:
    def __new__(cls, form: _ReportForm) -> FeedReport: ...
    @property
    def feed(self) -> str: ...
    @property
    def items(self) -> int: ...
    @property
    def errors(self) -> int: ...
    @property
    def warnings(self) -> int: ...
    @property
    def shards(self) -> list[int | None]: ...
    @property
    def rules(self) -> dict[str, _RuleCounts]: ...
    def to_dict(self) -> _ReportForm: ...
    def __reduce__(self) -> tuple[Any, ...]: ...

# A feed document made earlier, checked against its platform's rules.
def check_feed(
    feed: Literal["facebook", "google", "criteo", "get-blue", "vp-facebook"],
    document: str | Buffer | _BinaryReadable,
) -> FeedReport: ...

# Streaming: the document of the batch method of the same name without "write_", written to out in
# chunks as it is produced; the number of items written (per shard, for a set of shards), or with
# check=True the report of the check. escape=True writes every text escaped. input_format="jsonl"
# reads JSON Lines, one fare a line. progress gets None for the total when the input holds a
# readable.
@overload
def write_fares_to_facebook(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> int: ...
@overload
def write_fares_to_facebook(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> list[int | None]: ...
@overload
def write_fares_to_facebook(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[True],
    input_format: Literal["json", "jsonl"] = "json",
) -> FeedReport: ...
@overload
def write_fares_to_facebook(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: bool,
    input_format: Literal["json", "jsonl"] = "json",
) -> int | list[int | None] | FeedReport: ...
@overload
def write_fares_to_google_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> int: ...
@overload
def write_fares_to_google_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> list[int | None]: ...
@overload
def write_fares_to_google_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[True],
    input_format: Literal["json", "jsonl"] = "json",
) -> FeedReport: ...
@overload
def write_fares_to_google_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: bool,
    input_format: Literal["json", "jsonl"] = "json",
) -> int | list[int | None] | FeedReport: ...
@overload
def write_fares_to_criteo_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> int: ...
@overload
def write_fares_to_criteo_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> list[int | None]: ...
@overload
def write_fares_to_criteo_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[True],
    input_format: Literal["json", "jsonl"] = "json",
) -> FeedReport: ...
@overload
def write_fares_to_criteo_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: bool,
    input_format: Literal["json", "jsonl"] = "json",
) -> int | list[int | None] | FeedReport: ...
@overload
def write_fares_to_get_blue_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> int: ...
@overload
def write_fares_to_get_blue_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> list[int | None]: ...
@overload
def write_fares_to_get_blue_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[True],
    input_format: Literal["json", "jsonl"] = "json",
) -> FeedReport: ...
@overload
def write_fares_to_get_blue_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: bool,
    input_format: Literal["json", "jsonl"] = "json",
) -> int | list[int | None] | FeedReport: ...
@overload
def write_fares_to_vp_facebook_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    out: _BinaryWritable,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> int: ...
@overload
def write_fares_to_vp_facebook_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    out: _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[False] = False,
    input_format: Literal["json", "jsonl"] = "json",
) -> list[int | None]: ...
@overload
def write_fares_to_vp_facebook_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: Literal[True],
    input_format: Literal["json", "jsonl"] = "json",
) -> FeedReport: ...
@overload
def write_fares_to_vp_facebook_xml(
    fare_objects_list: _FareText | Sequence[_FareText],
    feed_title: str,
    domain: str,
    out: _BinaryWritable | _Shards,
    progress: Callable[[int, int | None], object] | None = None,
    *,
    escape: bool = False,
    check: bool,
    input_format: Literal["json", "jsonl"] = "json",
) -> int | list[int | None] | FeedReport: ...
