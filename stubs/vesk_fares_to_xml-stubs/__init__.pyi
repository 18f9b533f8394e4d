"""Python extension module that turns travel fares given as JSON text into XML product feeds."""

from collections.abc import Callable
from typing import Any, ClassVar, Protocol, SupportsIndex

from typing_extensions import Buffer, disjoint_base

__all__ = [
    "Converter",
    "write_fares_to_facebook",
    "write_fares_to_google_xml",
    "write_fares_to_criteo_xml",
    "write_fares_to_get_blue_xml",
    "write_fares_to_vp_facebook_xml",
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

# Streaming: the document of the batch method of the same name without "write_", written to out in
# chunks as it is produced; the number of items written.
def write_fares_to_facebook(
    fare_objects_list: str | Buffer,
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int], object] | None = None,
) -> int: ...
def write_fares_to_google_xml(
    fare_objects_list: str | Buffer,
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int], object] | None = None,
) -> int: ...
def write_fares_to_criteo_xml(
    fare_objects_list: str | Buffer,
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int], object] | None = None,
) -> int: ...
def write_fares_to_get_blue_xml(
    fare_objects_list: str | Buffer,
    feed_title: str,
    domain: str,
    image_mapping: dict[str, str],
    default_image_url: str,
    landing_page: str,
    out: _BinaryWritable,
    progress: Callable[[int, int], object] | None = None,
) -> int: ...
def write_fares_to_vp_facebook_xml(
    fare_objects_list: str | Buffer,
    feed_title: str,
    domain: str,
    out: _BinaryWritable,
    progress: Callable[[int, int], object] | None = None,
) -> int: ...
