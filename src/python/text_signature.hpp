// Doc texts that begin with a text signature: "name($self, a, b)\n--\n\n" for a method,
// "Owner(a, b)\n--\n\n" for a class and "name(a, b, c=None, *, d=False)\n--\n\n" for a function of
// the module, followed by the signature's docstring, if any. CPython shows the signature through
// `inspect.signature` and `__text_signature__`, and what follows the marker as `__doc__` (None
// when nothing follows).
//
// The texts are built at compile time from the Signature, so names are written only once.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "python/signature.hpp"

namespace vesk::python {

namespace text_signature_detail {

enum class Form { Method, Class, Function };

template <class Put>
constexpr void write(const Signature& signature, Form form, Put put) {
    put(form == Form::Class ? signature.owner : signature.name);
    put("(");
    if (form == Form::Method) put("$self");
    for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
        if (i > 0 || form == Form::Method) put(", ");
        if (i == signature.positional()) put("*, ");
        put(signature.parameters[i]);
        if (i >= signature.positional()) {
            put("=");
            put(signature.keyword_default(i));
        } else if (i >= signature.required()) {
            put("=None");
        }
    }
    put(")\n--\n\n");
    put(signature.doc);
}

constexpr std::size_t length(const Signature& signature, Form form) {
    std::size_t size = 0;
    write(signature, form, [&](std::string_view piece) { size += piece.size(); });
    return size;
}

template <const Signature& S, Form F>
constexpr auto make() {
    std::array<char, length(S, F) + 1> text{};  // the last char stays the terminating NUL
    std::size_t size = 0;
    write(S, F, [&](std::string_view piece) {
        for (const char c : piece) text[size++] = c;
    });
    return text;
}

template <const Signature& S, Form F>
inline constexpr auto storage = make<S, F>();

}  // namespace text_signature_detail

template <const Signature& S>
constexpr const char* method_doc() {
    return text_signature_detail::storage<S, text_signature_detail::Form::Method>.data();
}

template <const Signature& S>
constexpr const char* class_doc() {
    return text_signature_detail::storage<S, text_signature_detail::Form::Class>.data();
}

template <const Signature& S>
constexpr const char* function_doc() {
    return text_signature_detail::storage<S, text_signature_detail::Form::Function>.data();
}

}  // namespace vesk::python
