// The parameter list of a callable that Python code reaches: what argument binding checks calls
// against, and what the text signatures shown by `inspect` are made of.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vesk::python {

struct Signature {
    std::string_view owner;  // the class, e.g. "Converter"; empty for a function of the module
    std::string_view name;   // e.g. "fare_to_facebook"; "__new__" for the constructor
    // By position or by keyword, all required but the `optional` ones, which default to None;
    // then the last `keyword_only` ones, given by keyword only: flags that default to False, but
    // for those that `keyword_defaults` gives another default.
    std::span<const std::string_view> parameters;
    std::size_t optional = 0;
    // The docstring after the text signature; none for the Converter's members.
    std::string_view doc = {};
    std::size_t keyword_only = 0;
    // The defaults of the first keyword-only parameters, as Python source ("'json'").
    std::span<const std::string_view> keyword_defaults = {};

    constexpr std::size_t positional() const { return parameters.size() - keyword_only; }
    constexpr std::size_t required() const { return positional() - optional; }
    // The default of keyword-only parameter `i` (an index into `parameters`), as Python source.
    constexpr std::string_view keyword_default(std::size_t i) const {
        const std::size_t keyword = i - positional();
        return keyword < keyword_defaults.size() ? keyword_defaults[keyword] : "False";
    }
};

}  // namespace vesk::python
