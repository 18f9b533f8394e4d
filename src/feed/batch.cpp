/*
 * Rejects a title or self-link domain that holds a character XML 1.0 forbids, which no escaping
 * can fix, as an InvalidSetting error naming the setting and the code point.
 */
#include "feed/batch.hpp"

namespace vesk::feed::batch_detail {

std::optional<FeedError> unacceptable_setting(std::string_view title, std::string_view domain) {
    // The title is checked before the domain, so when both hold a forbidden character only the
    // title's is reported.
    for (const auto& [name, text] :
         {std::pair{"title", title}, std::pair{"self link (domain)", domain}}) {
        const auto character = xml::forbidden_character(text);
        if (!character) continue;
        std::string message = "The feed's ";
        message.append(name).append(" holds U+");
        text::number_text::append_code_point_hex(message, *character);
        message.append(", which XML 1.0 does not allow in any document");
        return FeedError{FeedErrorKind::InvalidSetting, std::move(message)};
    }
    return std::nullopt;
}

}  // namespace vesk::feed::batch_detail
