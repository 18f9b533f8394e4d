"""Every Converter method, in class declaration order: the fare it reads, its parameters, and for a
batch method the logger its records go to. The lists of methods the tests run over are all taken
from this table."""

import dataclasses

SINGLE_FARE = ["fare_object"]
FLIGHT_BATCH = [
    "fare_objects_list",
    "feed_title",
    "domain",
    "image_mapping",
    "default_image_url",
    "landing_page",
]
PACKAGE_BATCH = ["fare_objects_list", "feed_title", "domain"]

FLIGHT = "flight"
PACKAGE = "package"


@dataclasses.dataclass(frozen=True)
class Method:
    fare: str
    parameters: list[str]
    logger: str | None = None


METHODS = {
    "fare_to_facebook": Method(FLIGHT, SINGLE_FARE),
    "fare_to_google_xml": Method(FLIGHT, SINGLE_FARE),
    "fare_to_criteo_xml": Method(FLIGHT, SINGLE_FARE),
    "fare_to_get_blue_xml": Method(FLIGHT, SINGLE_FARE),
    "fare_to_vp_facebook_xml": Method(PACKAGE, SINGLE_FARE),
    "fares_to_facebook": Method(FLIGHT, FLIGHT_BATCH, "vesk_fares_to_xml.converter"),
    "fares_to_google_xml": Method(FLIGHT, FLIGHT_BATCH, "vesk_fares_to_xml.converter_google"),
    "fares_to_criteo_xml": Method(FLIGHT, FLIGHT_BATCH, "vesk_fares_to_xml.converter_criteo"),
    "fares_to_get_blue_xml": Method(FLIGHT, FLIGHT_BATCH, "vesk_fares_to_xml.converter_get_blue"),
    "fares_to_vp_facebook_xml": Method(
        PACKAGE, PACKAGE_BATCH, "vesk_fares_to_xml.converter_vp_facebook"
    ),
}

METHOD_PARAMETERS = {name: method.parameters for name, method in METHODS.items()}
SINGLE_FARE_METHODS = [name for name, method in METHODS.items() if method.parameters == SINGLE_FARE]
BATCH_METHODS = [name for name in METHODS if name not in SINGLE_FARE_METHODS]
SINGLE_FLIGHT_METHODS = [name for name in SINGLE_FARE_METHODS if METHODS[name].fare == FLIGHT]
FLIGHT_BATCH_METHODS = [name for name in BATCH_METHODS if METHODS[name].fare == FLIGHT]
BATCH_LOGGERS = {name: METHODS[name].logger for name in BATCH_METHODS}

# The module's streaming functions: each batch method's parameters, then the writable, the
# optional progress callable and the keyword-only flags.
STREAM_PARAMETERS = ["out", "progress"]
STREAM_FLAGS = ["escape", "check"]
STREAM_FUNCTIONS = {f"write_{name}": name for name in BATCH_METHODS}

# What `from vesk_fares_to_xml import *` gives, in order.
MODULE_EXPORTS = ["Converter", *STREAM_FUNCTIONS, "check_feed", "FeedReport"]
