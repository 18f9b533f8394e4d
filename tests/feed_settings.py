"""The settings the tests make feeds with: a title, the feed's own link, an image map with an image
for CDG alone, a default image and a landing-page template."""

TITLE = "Offers"
DOMAIN = "https://feeds.example/offers.xml"
IMAGES = {"CDG": "https://img.example/paris.jpg"}
DEFAULT_IMAGE = "https://img.example/default.jpg"
LANDING_PAGE = "https://travel.example/{{market_code}}/{{origin_iata}}-{{destination_iata}}"

# The arguments of a batch method after its fare list.
FLIGHT_SETTINGS = (TITLE, DOMAIN, IMAGES, DEFAULT_IMAGE, LANDING_PAGE)
PACKAGE_SETTINGS = ("Holidays", "https://feeds.example/vp.xml")
