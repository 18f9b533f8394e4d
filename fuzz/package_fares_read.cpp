// Fuzz target: the list read of package fares and the vacation-package items built from its
// records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "expected_items.hpp"
#include "models/package_json_model.hpp"
#include "models/xml_vp_facebook_model.hpp"
#include "plain_text.hpp"
#include "read_properties.hpp"
#include "record_texts.hpp"
#include "require.hpp"
#include "xml/item_writer.hpp"
#include "xml_tree.hpp"

using namespace vesk;

// Reads a list of fares and builds each record's item directly; when the list read fails, only the
// read's error properties are checked.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto fares = models::package_json_model::read_package_fares(input);
    if (!fares) {
        fuzz::require_read_error(fares.error(), input);
        return 0;
    }
    // Computed once for the whole input, since every record is read from it.
    const bool valid_utf8 = fuzz::is_valid_utf8(input);
    for (const auto& fare : fares->value) {
        const auto built =
            models::xml_vp_facebook_model::PackageFeedItem::from_package_fare_object(fare);
        // Building must succeed exactly when the hotel has at least one image, so a build that
        // fails for any other reason aborts.
        fuzz::require(built.has_value() == !fare.hotel.images.empty(),
                      "a package fare gives an item exactly when its hotel has an image");
        // Writing is required to succeed only for valid UTF-8 input, so other input skips it.
        if (!built || !valid_utf8) continue;
        const auto written = vesk::xml::item_to_xml(*built);
        fuzz::require(written.has_value(), "an item of valid UTF-8 texts is written");
        // Checked per record: a record with markup skips only its own XML comparison, not the
        // others'.
        if (!fuzz::all_texts_plain(fare)) continue;
        const auto item = fuzz::xml_tree::parse_document(*written);
        fuzz::require(item.has_value(), "an item of plain texts is well-formed XML",
                      item ? std::string_view() : std::string_view(item.error().reason));
        // The label names the list path in the failure message, apart from the single-fare target.
        fuzz::require_item(*item, fuzz::single_fare_item(fare), "item of a listed package fare");
    }
    return 0;
}
