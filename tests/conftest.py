"""Fixtures shared by the tests of the Python surface: one converter, a sample fare list, the
capture of the records the module logs, and a fresh interpreter."""

import logging
import subprocess
import sys
import textwrap

import pytest

import vesk_fares_to_xml

from fares import fares_text, flight_fare

MODULE_LOGGER = "vesk_fares_to_xml"

# The logging bridge keeps, per logger, the most verbose level that logger was enabled for at
# its first record, for the rest of the process. Opening the module's loggers before any test
# logs lets each test narrow a level and see records come and go.
logging.getLogger(MODULE_LOGGER).setLevel(logging.DEBUG)


@pytest.fixture(scope="session")
def converter():
    """One converter for every test: a Converter holds nothing but its protocol."""
    return vesk_fares_to_xml.Converter(vesk_fares_to_xml.Converter.XML_PROTOCOL)


@pytest.fixture
def one_fare_list():
    """The JSON text of a list holding one flight fare from London to New York (JFK), market GB."""
    return fares_text(flight_fare(arrival="JFK", destination="New York", market="GB"))


class LogRecords(logging.Handler):
    """Keeps every record it is given."""

    def __init__(self):
        super().__init__(logging.NOTSET)
        self.records = []

    def emit(self, record):
        self.records.append(record)

    @property
    def seen(self):
        """(logger name, level, message) of every record kept, in the order they came."""
        return [(record.name, record.levelno, record.getMessage()) for record in self.records]


@pytest.fixture
def log_handler():
    """Adds a handler to the named logger (the module's own by default) for the test's duration."""
    added = []

    def add(handler, name=MODULE_LOGGER):
        logger = logging.getLogger(name)
        logger.addHandler(handler)
        added.append((logger, handler))
        return handler

    yield add
    for logger, handler in added:
        logger.removeHandler(handler)


@pytest.fixture
def log_capture(log_handler):
    """Adds a LogRecords handler to the named logger (the module's own by default) for the test's
    duration, and gives it back."""

    def capture(name=MODULE_LOGGER):
        return log_handler(LogRecords(), name)

    return capture


@pytest.fixture
def feed_log(log_capture):
    """Every record the module logs during the test, its logger set to DEBUG meanwhile; `.seen`
    lists them as (logger name, level, message)."""
    logger = logging.getLogger(MODULE_LOGGER)
    previous_level = logger.level
    logger.setLevel(logging.DEBUG)
    yield log_capture()
    logger.setLevel(previous_level)


@pytest.fixture
def run_python(tmp_path):
    """Runs Python source in a new interpreter process, where the module is not imported yet."""

    def run(source):
        return subprocess.run(
            [sys.executable, "-c", textwrap.dedent(source)],
            capture_output=True,
            text=True,
            cwd=tmp_path,
            timeout=300,
        )

    return run
