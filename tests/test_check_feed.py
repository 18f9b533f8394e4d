"""check_feed on the kinds of text it takes, the documents it refuses, and its FeedReport."""

import gzip
import io
import mmap
import pickle

import pytest

import vesk_fares_to_xml
from vesk_fares_to_xml import FeedReport, check_feed

from fares import place
from feed_checks import FEEDS, clean_fare, make

CITY = "Zürich 😀 &"


@pytest.fixture(scope="module")
def google_document():
    fares = [clean_fare("google", tessaro_id=f"F{n}", origin=place(CITY)) for n in range(3000)]
    return make("google", fares)


class Pieces:
    """A binary readable that gives its bytes a few at a time, cutting characters and tags."""

    def __init__(self, data, size=7):
        self.data = memoryview(data)
        self.size = size
        self.position = 0

    def read(self, _size):
        piece = bytes(self.data[self.position : self.position + self.size])
        self.position += len(piece)
        return piece


@pytest.mark.parametrize(
    "kind",
    [
        "str",
        "bytes",
        "bytearray",
        "memoryview",
        "mmap",
        "readable",
        "readable in pieces",
        "gzip file",
    ],
)
def test_every_kind_of_text_gives_the_report_of_the_making(google_document, kind, tmp_path):
    document, report = google_document
    if kind == "str":
        text = document.decode()
    elif kind == "bytes":
        text = document
    elif kind == "bytearray":
        text = bytearray(document)
    elif kind == "memoryview":
        text = memoryview(document)
    elif kind == "mmap":
        path = tmp_path / "feed.xml"
        path.write_bytes(document)
        with open(path, "rb") as source:
            text = mmap.mmap(source.fileno(), 0, access=mmap.ACCESS_READ)
    elif kind == "readable":
        text = io.BytesIO(document)
    elif kind == "readable in pieces":
        text = Pieces(document)
    else:
        path = tmp_path / "feed.xml.gz"
        path.write_bytes(gzip.compress(document))
        text = gzip.open(path, "rb")
    assert check_feed("google", text) == report
    assert report.items == 3000
    assert report.rules["xml-markup"]["count"] == 3000


@pytest.mark.parametrize("feed", FEEDS)
def test_an_empty_feed_has_no_items(feed):
    document, report = make(feed, [])
    assert check_feed(feed, document) == report
    assert report.to_dict() == {"feed": feed, "items": 0, "errors": 0, "warnings": 0, "rules": {}}


def good(feed):
    return make(feed, [clean_fare(feed), clean_fare(feed, tessaro_id="F2")])[0].decode()


@pytest.mark.parametrize(
    ("feed", "document", "message"),
    [
        (
            "google",
            "",
            'encoding=\\"UTF-8\\"?><listings><title>" at line 1 column 1',
        ),
        ("google", "<rss>", "at line 1 column 2"),
        ("google", good("facebook"), "at line 1 column 39"),
        ("facebook", good("google"), "at line 1 column 39"),
        ("criteo", good("google"), "at line 1 column 2"),
        ("vp-facebook", good("criteo"), "at line 1 column 60"),
        ("get-blue", good("get-blue")[:-3], 'or "\\n</root>" at line'),
        ("google", good("google") + " ", "expected the end of the document at line 1 column"),
        ("google", good("google").replace("<price>", "<Price>", 1), "at line 1 column"),
        (
            "facebook",
            good("facebook").replace("\n<listing>", "\n\n<listing>", 1),
            "at line 5 column 1",
        ),
        ("google", good("google").replace("</listing>", "</listing> ", 1), "at line 1 column"),
    ],
    ids=[
        "empty",
        "another root",
        "the facebook envelope for google",
        "the google envelope for facebook",
        "google for criteo",
        "criteo for vacation packages",
        "cut short",
        "something after the end",
        "an element renamed",
        "a line too many",
        "a blank between items",
    ],
)
def test_a_document_of_another_shape_is_refused_where_it_departs(feed, document, message):
    with pytest.raises(ValueError, match=f"not a {feed} feed document: ") as raised:
        check_feed(feed, document)
    assert message in str(raised.value)


@pytest.mark.parametrize("where", ["F2", "Offers"], ids=["in an item", "in the title"])
def test_bytes_that_are_not_utf8_are_refused(where):
    document = good("google").replace(where, "F\udcff", 1).encode("utf-8", "surrogateescape")
    with pytest.raises(ValueError, match="expected UTF-8 at line 1 column"):
        check_feed("google", document)


@pytest.mark.parametrize(
    ("arguments", "error", "message"),
    [
        (("amazon", ""), ValueError, "unknown feed 'amazon': expected one of facebook, google"),
        (("get_blue", ""), ValueError, "unknown feed 'get_blue'"),
        ((b"google", ""), TypeError, "argument 'feed'"),
        (("google", 12), TypeError, "'int' object is not a str, a bytes-like object"),
        (("google",), TypeError, "missing 1 required positional argument: 'document'"),
    ],
)
def test_argument_errors(arguments, error, message):
    with pytest.raises(error, match=message):
        check_feed(*arguments)


def test_a_readable_that_gives_text_is_an_error():
    with pytest.raises(TypeError, match="read\\(\\) gave a 'str' object"):
        check_feed("google", io.StringIO(good("google")))


def test_an_exception_of_read_propagates():
    class Failing:
        def read(self, _size):
            raise OSError("disk gone")

    with pytest.raises(OSError, match="disk gone"):
        check_feed("google", Failing())


def a_report():
    fares = [clean_fare("google", tessaro_id="A"), clean_fare("google", tessaro_id="A")]
    return make("google", fares, domain="https://t.example/?a&b")[1]


def test_a_report_gives_its_json_form_and_is_rebuilt_from_it():
    report = a_report()
    form = report.to_dict()
    assert form == {
        "feed": "google",
        "items": 2,
        "errors": 2,
        "warnings": 0,
        "rules": {
            "xml-markup": {
                "severity": "error",
                "count": 1,
                "examples": [
                    {"item": None, "id": None, "field": "link", "value": "https://t.example/?a&b"}
                ],
            },
            "duplicate-id": {
                "severity": "error",
                "count": 1,
                "examples": [{"item": 1, "id": "A", "field": "id", "value": "A"}],
            },
        },
    }
    assert (report.feed, report.items, report.errors, report.warnings) == ("google", 2, 2, 0)
    assert report.rules == form["rules"]
    form["rules"].clear()  # a copy: the report keeps its own
    assert report.rules != {}
    assert FeedReport(report.to_dict()) == report
    assert pickle.loads(pickle.dumps(report)) == report
    assert repr(report) == "<FeedReport google: 2 items, 2 errors, 0 warnings>"


@pytest.mark.parametrize(
    ("form", "message"),
    [
        ([], "FeedReport\\(\\) takes a dict, not 'list'"),
        ({}, "a report's 'feed' must be a str"),
        ({"feed": "google", "items": "2", "errors": 0, "warnings": 0, "rules": {}}, "'items'"),
        ({"feed": "google", "items": 2, "errors": 0, "warnings": 0, "rules": []}, "'rules'"),
    ],
)
def test_a_report_is_rebuilt_only_from_a_json_form(form, message):
    with pytest.raises((TypeError, ValueError), match=message):
        FeedReport(form)


def test_the_module_exports_the_check():
    assert vesk_fares_to_xml.check_feed is check_feed
    assert "check_feed" in vesk_fares_to_xml.__all__
