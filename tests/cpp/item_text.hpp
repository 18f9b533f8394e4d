// The text the item writer gives an item, for checks against expected texts.
#pragma once

#include <string>

#include "check.hpp"
#include "xml/item_writer.hpp"

// The item's XML text; a failed write fails the check and gives "<failed>".
template <class Item>
std::string xml_of(const Item& item) {
    const auto written = vesk::xml::item_to_xml(item);
    CHECK(written.has_value());
    return written.value_or("<failed>");
}
