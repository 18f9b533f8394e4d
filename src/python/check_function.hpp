// check_feed(feed, document): the check of a feed document made earlier, a function of the module.
#pragma once

#include <Python.h>

#include <array>
#include <string_view>

#include "python/signature.hpp"

namespace vesk::python {

// The order fixes the slot indices check_feed reads: bound[0] is the feed name and bound[1] is the
// document.
inline constexpr std::array<std::string_view, 2> check_feed_parameters{"feed", "document"};
// The empty owner makes binding errors name the callable "check_feed()". The last field holds the
// function's description, and the function takes no keyword-only flag.
inline constexpr Signature check_feed_signature{
    {},
    "check_feed",
    check_feed_parameters,
    0,
    "Checks a feed document made earlier against the platform's rules and returns its\n"
    "FeedReport.\n\n"
    "feed names the feed as the command does: \"facebook\", \"google\", \"criteo\",\n"
    "\"get-blue\" or \"vp-facebook\". document is the document's text: a str, a bytes-like\n"
    "object holding UTF-8 (bytes, bytearray, memoryview, mmap.mmap), or a binary readable,\n"
    "read in pieces until it is exhausted.\n\n"
    "Every document the feed's methods write is read, also one that is not well-formed XML.\n"
    "ValueError for an unknown feed, or a document of another shape than the feed's (with the\n"
    "line and column where it departs from it)."};

// Uses the vectorcall form that bind_vectorcall expects: the argument array, the positional count,
// and a tuple of keyword names or null.
PyObject* check_feed(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) noexcept;

}  // namespace vesk::python
