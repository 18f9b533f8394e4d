"""The five feeds as a Python user would write them with msgspec: the fares decoded straight into
typed records, then the same items and documents as bench/python_feeds.py.

Every function takes the same arguments as the `Converter` method of the same name and returns
the same text for well-formed fares. Input that does not fit the records raises
`msgspec.ValidationError` or `msgspec.DecodeError`, not the extension's reading errors.

The records declare only the keys the feeds read; msgspec skips the others while decoding. Keys
are the camelCase of the field names (`rename="camel"`). Keys a fare may omit or leave null are
`X | None = None`. The records are `gc=False`: they hold only texts, numbers, other records and
the list of hotel image links, so they can never be part of a reference cycle, and the cyclic
garbage collector need not track the hundreds of thousands of them a batch makes. Each decoder is
made once, at import.
"""

import msgspec

from python_feeds import (
    criteo_document,
    criteo_item,
    facebook_document,
    get_blue_document,
    get_blue_row,
    google_document,
    listing,
    log_fare_count,
    log_fare_without_images,
    rating_text,
    vp_facebook_document,
)


class Record(msgspec.Struct, rename="camel", gc=False):
    """Base of the fare records: camelCase keys, not tracked by the garbage collector."""


# --- flight fares ----------------------------------------------------------------------------


class City(Record):
    name: str


class FlightPlace(Record):
    city: City


class FlightLeg(Record):
    departure_airport_iata_code: str
    arrival_airport_iata_code: str
    origin: FlightPlace | None = None
    destination: FlightPlace | None = None


class FlightPrice(Record):
    currency_code: str
    formated_total_price: str


class FlightFare(Record):
    tessaro_id: str
    price_specification: FlightPrice
    outbound_flight: FlightLeg
    departure_date: str
    return_date: str | None = None
    market: str | None = None


# --- package fares ---------------------------------------------------------------------------


class Country(Record):
    name: str


class PictureCity(Record):
    name: str
    image: str


class PackagePlace(Record):
    country: Country
    city: PictureCity


class PackageLeg(Record):
    departure_airport_iata_code: str
    arrival_airport_iata_code: str
    flight_type: str
    route_type: str
    origin: PackagePlace | None = None
    destination: PackagePlace | None = None


class PackagePrice(Record):
    currency_code: str
    formatted_total_price: str


class Guests(Record):
    count: int


class Rating(Record):
    value: float


class Hotel(Record):
    id: str
    name: str
    room_count: int
    guests: Guests
    rating: Rating
    images: list[str]


class PackageFare(Record):
    tessaro_id: str
    price_specification: PackagePrice
    outbound_flight: PackageLeg
    hotel: Hotel
    quon_redirect_url: str


FLIGHT = msgspec.json.Decoder(FlightFare)
FLIGHTS = msgspec.json.Decoder(list[FlightFare])
PACKAGE = msgspec.json.Decoder(PackageFare)
PACKAGES = msgspec.json.Decoder(list[PackageFare])


def _flight_fields(fare):
    """The texts of a flight fare that the items are made of (see python_feeds._flight_fields)."""
    flight = fare.outbound_flight
    price = fare.price_specification
    origin = flight.origin
    destination = flight.destination
    return {
        "id": fare.tessaro_id,
        "origin_airport": flight.departure_airport_iata_code,
        "destination_airport": flight.arrival_airport_iata_code,
        "origin_city": origin.city.name if origin is not None else "",
        "destination_city": destination.city.name if destination is not None else "",
        "price": price.formated_total_price,
        "currency": price.currency_code,
        "departure_date": fare.departure_date,
        "return_date": fare.return_date or "",
        "market": fare.market,
    }


def _package_item(fare):
    """The item of python_feeds._package_item, read from the record's attributes."""
    flight = fare.outbound_flight
    hotel = fare.hotel
    price = fare.price_specification
    origin = flight.origin
    destination = flight.destination
    origin_city, origin_country = (
        (origin.city.name, origin.country.name) if origin is not None else ("", "")
    )
    destination_city, destination_country, destination_image = (
        (destination.city.name, destination.country.name, destination.city.image)
        if destination is not None
        else ("", "", "")
    )
    return (
        f"<item><g:product_id>{fare.tessaro_id}</g:product_id>"
        f"<g:origin_airport>{flight.departure_airport_iata_code}</g:origin_airport>"
        f"<g:destination_airport>{flight.arrival_airport_iata_code}</g:destination_airport>"
        f"<g:flight_type>{flight.flight_type}</g:flight_type>"
        f"<g:route_type>{flight.route_type}</g:route_type>"
        f"<g:origin_city_name>{origin_city}</g:origin_city_name>"
        f"<g:origin_country_name>{origin_country}</g:origin_country_name>"
        f"<g:destination_city_name>{destination_city}</g:destination_city_name>"
        f"<g:destination_country_name>{destination_country}</g:destination_country_name>"
        f"<g:image>{destination_image}</g:image><g:url>{fare.quon_redirect_url}</g:url>"
        f"<g:unique_id>{hotel.id}</g:unique_id><g:name>{hotel.name}</g:name>"
        f"<g:room_count>{hotel.room_count}</g:room_count>"
        f"<g:no_guest>{hotel.guests.count}</g:no_guest>"
        f"<g:hotel_rating>{rating_text(hotel.rating.value)}</g:hotel_rating>"
        f"<g:price>{price.formatted_total_price}</g:price>"
        f"<g:currency_code>{price.currency_code}</g:currency_code>"
        f"<g:image_url>{hotel.images[0]}</g:image_url></item>"
    )


# --- single fare -----------------------------------------------------------------------------


def fare_to_facebook(fare_object):
    return listing(_flight_fields(FLIGHT.decode(fare_object)))


def fare_to_google_xml(fare_object):
    return listing(_flight_fields(FLIGHT.decode(fare_object)))


def fare_to_criteo_xml(fare_object):
    return criteo_item(_flight_fields(FLIGHT.decode(fare_object)))


def fare_to_get_blue_xml(fare_object):
    return get_blue_row(_flight_fields(FLIGHT.decode(fare_object)))


def fare_to_vp_facebook_xml(fare_object):
    return _package_item(PACKAGE.decode(fare_object))


# --- batches ---------------------------------------------------------------------------------


def fares_to_facebook(
    fare_objects_list, feed_title, domain, image_mapping, default_image_url, landing_page
):
    fares = FLIGHTS.decode(fare_objects_list)
    log_fare_count("facebook", fares)
    return facebook_document(
        map(_flight_fields, fares),
        feed_title,
        domain,
        image_mapping,
        default_image_url,
        landing_page,
    )


def fares_to_google_xml(
    fare_objects_list, feed_title, domain, image_mapping, default_image_url, landing_page
):
    fares = FLIGHTS.decode(fare_objects_list)
    log_fare_count("google", fares)
    return google_document(
        map(_flight_fields, fares),
        feed_title,
        domain,
        image_mapping,
        default_image_url,
        landing_page,
    )


def fares_to_criteo_xml(
    fare_objects_list, feed_title, domain, image_mapping, default_image_url, landing_page
):
    fares = FLIGHTS.decode(fare_objects_list)
    log_fare_count("criteo", fares)
    return criteo_document(
        map(_flight_fields, fares),
        feed_title,
        domain,
        image_mapping,
        default_image_url,
        landing_page,
    )


def fares_to_get_blue_xml(
    fare_objects_list, feed_title, domain, image_mapping, default_image_url, landing_page
):
    fares = FLIGHTS.decode(fare_objects_list)
    log_fare_count("get_blue", fares)
    return get_blue_document(
        map(_flight_fields, fares),
        feed_title,
        domain,
        image_mapping,
        default_image_url,
        landing_page,
    )


def fares_to_vp_facebook_xml(fare_objects_list, feed_title, domain):
    fares = PACKAGES.decode(fare_objects_list)
    log_fare_count("vp_facebook", fares)
    items = []
    for fare in fares:
        if not fare.hotel.images:
            log_fare_without_images(fare.tessaro_id)
            continue
        items.append(_package_item(fare))
    return vp_facebook_document(items, feed_title, domain)
