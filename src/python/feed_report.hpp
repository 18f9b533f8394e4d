// FeedReport: the report of a feed check, as Python code sees it. It holds the report's JSON form
// (feed, items, errors, warnings and the broken rules with their examples), which to_dict()
// copies out and FeedReport(mapping) takes back, so that reports travel by pickle and can be
// rebuilt from the JSON a command wrote.
#pragma once

#include <Python.h>

#include "xml/feed_check.hpp"

namespace vesk::python {

// Creates the FeedReport type and adds it to `module`. False with an exception set.
[[nodiscard]] bool add_feed_report_type(PyObject* module);

// A new FeedReport for `report`; null with an exception set.
PyObject* new_feed_report(const xml::Report& report);

}  // namespace vesk::python
