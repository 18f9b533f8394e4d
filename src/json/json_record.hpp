// Record tables: how a record type declares its JSON form, and how the reader gets from a key or a
// position to the member it fills.
//
// A record type takes part by specialising `RecordDescription` with its expectation text, its
// length text and one table of (JSON key, member) pairs in declaration order. Optional members
// (`std::optional`) may be null or absent; every other member is required.
#pragma once

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/json_scan.hpp"

namespace vesk::json {

// One entry of a record's table: the JSON key and the member it fills.
template <class Record, class Member>
struct Field {
    std::string_view key;
    Member Record::* member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::* member) {
    return {key, member};
}

// Specialised by every record type with:
//   static constexpr std::string_view expecting;  // "struct City"
//   static constexpr auto fields = std::tuple{field("name", &City::name), ...};
template <class T>
struct RecordDescription;

template <class T>
concept Record = requires { RecordDescription<T>::fields; };

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// A record's table as the reader walks it: fields by index, known at compile time where the
// reader dispatches on them.
template <Record T>
struct RecordTable {
    static constexpr auto& fields = RecordDescription<T>::fields;
    static constexpr std::size_t size = std::tuple_size_v<std::remove_cvref_t<decltype(fields)>>;

    template <std::size_t I>
    static constexpr std::string_view key = std::get<I>(fields).key;

    static constexpr std::array<std::string_view, size> keys = [] {
        return std::apply([](const auto&... field) { return std::array{field.key...}; }, fields);
    }();

    template <std::size_t I>
    static auto& member(T& record) {
        return record.*(std::get<I>(fields).member);
    }

    template <std::size_t I>
    static const auto& member(const T& record) {
        return record.*(std::get<I>(fields).member);
    }

    template <std::size_t I>
    static constexpr bool is_optional_field =
        is_optional<std::remove_cvref_t<decltype(member<I>(std::declval<T&>()))>>::value;

    // `visit(std::integral_constant<std::size_t, index>{})` for a run-time `index` below size.
    template <class Visit>
    static auto with_index(std::size_t index, Visit&& visit) {
        using Result = decltype(visit(std::integral_constant<std::size_t, 0>{}));
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            Result result{};
            (void)((index == I ? (result = visit(std::integral_constant<std::size_t, I>{}), true)
                               : false) ||
                   ...);
            return result;
        }(std::make_index_sequence<size>{});
    }

    // Whether the text at `at` (after a key's opening quote, with `available` bytes) is field
    // I's key with its closing quote: then it holds no escape and is that key exactly.
    template <std::size_t I>
    static bool key_with_quote_at(const char* at, std::size_t available) {
        constexpr std::string_view expected = key<I>;
        return available > expected.size() &&
               scan::bytes_equal<expected.size()>(at, expected.data()) &&
               at[expected.size()] == '"';
    }

    // The index of the field whose key is `key`, or size when there is none.
    static std::size_t find(std::string_view key) {
        std::size_t found = size;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (void)(((key.size() == RecordTable::key<I>.size() &&
                     scan::bytes_equal<RecordTable::key<I>.size()>(key.data(),
                                                                   RecordTable::key<I>.data()))
                        ? (found = I, true)
                        : false) ||
                   ...);
        }(std::make_index_sequence<size>{});
        return found;
    }

    // A set of the record's fields, one bit each.
    class Fields {
    public:
        bool has(std::size_t field) const { return (bits_ >> field) & 1U; }
        void add(std::size_t field) { bits_ |= std::uint64_t{1} << field; }
        std::uint64_t bits() const { return bits_; }

    private:
        std::uint64_t bits_ = 0;
    };
    static_assert(size <= 64, "a record's fields are a 64-bit set");

    static constexpr std::uint64_t required_bits = [] {
        std::uint64_t bits = 0;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((bits |= is_optional_field<I> ? 0 : std::uint64_t{1} << I), ...);
        }(std::make_index_sequence<size>{});
        return bits;
    }();

    static bool all_required_in(const Fields& seen) {
        return (seen.bits() & required_bits) == required_bits;
    }

    // The key of the first required field that `seen` lacks; some must be lacking.
    static std::string_view first_missing(const Fields& seen) {
        return keys[static_cast<std::size_t>(std::countr_zero(required_bits & ~seen.bits()))];
    }

    // Empties the optional members that `seen` lacks: absent, also in a record read before.
    static void reset_unseen_optionals(T& record, const Fields& seen) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (
                [&] {
                    if constexpr (is_optional_field<I>) {
                        if (!seen.has(I)) member<I>(record).reset();
                    }
                }(),
                ...);
        }(std::make_index_sequence<size>{});
    }
};

}  // namespace vesk::json
