// The bodies of the Converter methods: bind, convert, call one feed operation, and return its
// text as a str or raise OSError with its failure message.
#pragma once

#include <Python.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/document_set.hpp"
#include "feed/feed_result.hpp"
#include "feed/json_input.hpp"
#include "python/argument_binding.hpp"
#include "python/argument_conversion.hpp"
#include "python/cpp_exception_boundary.hpp"
#include "python/signature.hpp"
#include "python/str/str_document.hpp"

namespace vesk::python {

// The operation's text as a new str, or null with OSError(message) raised for its failure.
PyObject* feed_result_to_python(const feed::FeedResult& result);

// Null with OSError(message) raised for a failure; a stopped batch has its exception raised
// already.
PyObject* raise_feed_error(const feed::FeedError& error);

namespace feed_method_detail {

template <class Operation>
struct OperationTraits;

// What a parameter of an operation is converted into: a TextArgument for a std::string_view,
// a TextMap for a TextMap.
template <class Param>
using Converted = std::conditional_t<std::is_same_v<std::remove_cvref_t<Param>, std::string_view>,
                                     TextArgument, std::remove_cvref_t<Param>>;

template <class... Params>
struct OperationTraits<feed::FeedResult (*)(Params...)> {
    using Arguments = std::tuple<Converted<Params>...>;
    static constexpr std::size_t arity = sizeof...(Params);
};

// The converted form of the first N of `Params`.
template <class Params, class Indices>
struct ConvertedPrefix;
template <class Params, std::size_t... I>
struct ConvertedPrefix<Params, std::index_sequence<I...>> {
    using type = std::tuple<Converted<std::tuple_element_t<I, Params>>...>;
};

// A batch writing its documents: the fare list, the settings, then the documents and the options.
template <class... Params>
struct OperationTraits<feed::BatchResult (*)(feed::JsonInput, Params...)> {
    static constexpr std::size_t setting_count = sizeof...(Params) - 2;
    static_assert(std::is_same_v<std::tuple_element_t<setting_count, std::tuple<Params...>>,
                                 feed::DocumentSet> &&
                  std::is_same_v<std::tuple_element_t<setting_count + 1, std::tuple<Params...>>,
                                 const feed::BatchOptions&>);
    using Arguments = typename ConvertedPrefix<std::tuple<Params...>,
                                               std::make_index_sequence<setting_count>>::type;
    static constexpr std::size_t arity = setting_count + 1;  // the fare list and the settings
};

// Converts parameter `First + I` into element I of `arguments`, in parameter order, and stops at
// the first value that cannot be converted.
template <std::size_t First, class Arguments, std::size_t... I>
bool convert_all(const Signature& signature, std::span<PyObject* const> bound, Arguments& arguments,
                 std::index_sequence<I...>) {
    return (convert_argument(signature.parameters[First + I], bound[First + I],
                             std::get<I>(arguments)) &&
            ...);
}

// The widest character the str's width of the fare list and of the texts among the settings
// holds.
template <class Arguments>
Py_UCS4 widest_of(const FareListArgument& fares, const Arguments& settings) {
    Py_UCS4 widest = fares.widest();
    const auto include = [&widest](const auto& setting) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(setting)>, TextArgument>) {
            widest = std::max(widest, setting.widest());
        }
    };
    std::apply([&](const auto&... setting) { (include(setting), ...); }, settings);
    return widest;
}

}  // namespace feed_method_detail

// A METH_FASTCALL | METH_KEYWORDS method that exposes `Operation` under signature `S`.
template <const Signature& S, auto Operation>
PyObject* feed_method(PyObject* /*self*/, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
    using Traits = feed_method_detail::OperationTraits<decltype(Operation)>;
    static_assert(Traits::arity == S.parameters.size(),
                  "the signature must name every parameter of the operation");
    return translate_cpp_exceptions([&]() -> PyObject* {
        std::optional<feed::FeedResult> result;
        {
            // The converted arguments (with the UTF-8 copy of a non-ASCII fare list) are released
            // before the result becomes a str, so that the two never take memory at once.
            std::array<PyObject*, Traits::arity> bound{};
            if (!bind_vectorcall(S, args, nargs, kwnames, bound)) return nullptr;
            typename Traits::Arguments arguments;
            if (!feed_method_detail::convert_all<0>(S, bound, arguments,
                                                    std::make_index_sequence<Traits::arity>{})) {
                return nullptr;
            }
            result.emplace(std::apply(Operation, arguments));
        }
        return feed_result_to_python(*result);
    });
}

// A METH_FASTCALL | METH_KEYWORDS method that exposes the batch `Operation` under signature `S`:
// the fare list is read as it is converted, and the document written straight into the str that
// is returned.
template <const Signature& S, auto Operation>
PyObject* batch_method(PyObject* /*self*/, PyObject* const* args, Py_ssize_t nargs,
                       PyObject* kwnames) noexcept {
    using Traits = feed_method_detail::OperationTraits<decltype(Operation)>;
    static_assert(Traits::arity == S.parameters.size(),
                  "the signature must name every parameter of the operation");
    return translate_cpp_exceptions([&]() -> PyObject* {
        std::array<PyObject*, Traits::arity> bound{};
        if (!bind_vectorcall(S, args, nargs, kwnames, bound)) return nullptr;
        FareListArgument fares;
        if (!convert_argument(S.parameters[0], bound[0], fares)) return nullptr;
        typename Traits::Arguments settings;
        if (!feed_method_detail::convert_all<1>(S, bound, settings,
                                                std::make_index_sequence<Traits::arity - 1>{})) {
            fares.prefer_own_conversion_error();
            return nullptr;
        }
        // Feed documents are about as long as their fare lists, up to a quarter longer.
        str::StrDocument str(feed_method_detail::widest_of(fares, settings),
                             fares.length() + fares.length() / 4 + 4096);
        feed::Document document(&str);
        const feed::BatchResult written = std::apply(
            [&](auto&... setting) {
                return Operation(fares.text(), setting..., document, feed::BatchOptions{});
            },
            settings);
        if (!written) return raise_feed_error(written.error());
        return str.finish();
    });
}

}  // namespace vesk::python
