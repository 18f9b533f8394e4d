// The body of the module's streaming functions: bind and convert like the batch methods, read the
// fares in the form asked for from any of the inputs they may come in, write the document to a
// binary writable (or the documents of a set of shards to several) in chunks as the batch
// produces it, and return the number of items written (per shard, for a set), or with `check`
// the report of the check.
#pragma once

#include <Python.h>

#include <array>
#include <optional>
#include <tuple>
#include <utility>

#include "feed/batch_options.hpp"
#include "feed/document.hpp"
#include "feed/feed_result.hpp"
#include "python/argument_binding.hpp"
#include "python/argument_conversion.hpp"
#include "python/cpp_exception_boundary.hpp"
#include "python/feed_method.hpp"
#include "python/feed_report.hpp"
#include "python/progress_report.hpp"
#include "python/released_gil.hpp"
#include "python/signature.hpp"
#include "python/stream_output.hpp"
#include "python/streamed_fares.hpp"
#include "xml/feed_check.hpp"

namespace vesk::python {

// A METH_FASTCALL | METH_KEYWORDS function that streams the batch `Operation` under signature
// `S`: the operation's parameters, then `out`, the optional `progress`, the keyword-only flags
// `escape` and `check`, and the keyword-only `input_format`; `Rules` gives the rules the feed's
// items are checked against.
template <const Signature& S, auto Operation, auto Rules>
PyObject* stream_function(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
    using Traits = feed_method_detail::OperationTraits<decltype(Operation)>;
    static_assert(
        Traits::arity + 5 == S.parameters.size() && S.optional == 1 && S.keyword_only == 3,
        "the signature must name the operation's parameters, out, progress, escape, check "
        "and input_format");
    return translate_cpp_exceptions([&]() -> PyObject* {
        std::array<PyObject*, Traits::arity + 5> bound{};
        if (!bind_vectorcall(S, args, nargs, kwnames, bound)) return nullptr;
        // First, since what the fares may be depends on it.
        constexpr std::size_t format_index = Traits::arity + 4;
        InputFormat format = InputFormat::Json;
        if (!convert_argument(S.parameters[format_index], bound[format_index], format)) {
            return nullptr;
        }
        StreamedFaresArgument fares(format);
        if (!convert_argument(S.parameters[0], bound[0], fares)) return nullptr;
        typename Traits::Arguments settings;
        StreamOutput out;
        CallableArgument progress;
        constexpr std::size_t out_index = Traits::arity;
        if (!feed_method_detail::convert_all<1>(S, bound, settings,
                                                std::make_index_sequence<Traits::arity - 1>{}) ||
            !convert_argument(S.parameters[out_index], bound[out_index], out) ||
            !convert_argument(S.parameters[out_index + 1], bound[out_index + 1], progress)) {
            fares.prefer_own_conversion_error();
            return nullptr;
        }
        feed::BatchOptions options;
        bool checked = false;
        if (!convert_argument(S.parameters[out_index + 2], bound[out_index + 2], options.escape) ||
            !convert_argument(S.parameters[out_index + 3], bound[out_index + 3], checked)) {
            return nullptr;
        }
        std::optional<xml::FeedCheck> check;
        if (checked) {
            options.check = &check.emplace(Rules(), out.sharded() ? out.shard_count() : 0);
            out.prepare(*check);
        }
        std::optional<ProgressReport> report;
        if (progress.callable() != nullptr) {
            report.emplace(progress.callable(), fares.utf8_size());
            fares.report_progress_to(&*report);
        }
        const feed::BatchResult written = [&]() -> feed::BatchResult {
            // Another thread could change a writable buffer under the reader, so that one is read
            // with the GIL held; the pieces of a readable are copied, with the GIL taken back for
            // each read.
            const ReleasedGil released(fares.is_immutable());
            if (!fares.open()) {
                return std::unexpected(feed::FeedError{feed::FeedErrorKind::Stopped, {}});
            }
            return std::apply(
                [&](auto&... setting) {
                    return Operation(fares.json_input(), setting..., out.documents(), options);
                },
                settings);
        }();
        if (!written) return raise_feed_error(written.error());
        if (report && !report->finished(fares.bytes_read())) return nullptr;
        if (check) return new_feed_report(check->report());
        return out.items_result(*written);
    });
}

}  // namespace vesk::python
