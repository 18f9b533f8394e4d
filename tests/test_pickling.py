"""Converters travel: pickle and copy give a Converter of the same class and protocol, so that one
can be handed to worker processes (a process pool, Dask or Spark executors)."""

import concurrent.futures
import copy
import multiprocessing
import pickle

import pytest

from vesk_fares_to_xml import Converter

from fares import fares_text, flight_fare

SETTINGS = ["Offers", "https://feeds.example/offers.xml", {}, "https://img.example/d.jpg", "/x"]


class MarketConverter(Converter):
    """A subclass with state of its own, as users write them."""

    def __init__(self, protocol):
        self.market = "GB"


def rebuilt(converter, how):
    if how == "copy":
        return copy.copy(converter)
    if how == "deepcopy":
        return copy.deepcopy(converter)
    return pickle.loads(pickle.dumps(converter, protocol=how))


HOW = ["copy", "deepcopy", *range(pickle.HIGHEST_PROTOCOL + 1)]


@pytest.mark.parametrize("how", HOW)
@pytest.mark.parametrize("protocol", [0, 1, 2, 255])
def test_a_converter_comes_back_with_its_protocol(how, protocol):
    again = rebuilt(Converter(protocol), how)
    assert type(again) is Converter
    assert again.protocol == protocol


@pytest.mark.parametrize("how", HOW)
def test_a_subclass_comes_back_with_its_state(how):
    converter = MarketConverter(2)
    converter.market = "FR"  # what __init__ set no longer: the state comes back, not __init__
    again = rebuilt(converter, how)
    assert type(again) is MarketConverter
    assert (again.protocol, again.market) == (2, "FR")
    assert again is not converter


def _feed_in_worker(converter, text):
    return (
        type(converter).__name__,
        converter.protocol,
        converter.fares_to_google_xml(text, *SETTINGS),
    )


def test_converters_work_in_a_process_pool():
    text = fares_text(flight_fare(), flight_fare(tessaro_id="F2"))
    converters = [Converter(1), MarketConverter(2)]
    # Workers started afresh rather than forked: the suite runs in pytest-xdist's worker
    # processes, which have threads of their own, and a child forked from a process with threads
    # can wait forever for a lock that one of them held.
    spawn = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=2, mp_context=spawn) as pool:
        results = list(pool.map(_feed_in_worker, converters, [text] * 2))
    expected = Converter(1).fares_to_google_xml(text, *SETTINGS)
    assert results == [("Converter", 1, expected), ("MarketConverter", 2, expected)]
