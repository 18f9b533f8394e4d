// The extension module vesk_fares_to_xml: its initialisation and the Converter class.
#include <Python.h>
#include <structmember.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converter.hpp"
#include "converter_criteo.hpp"
#include "converter_get_blue.hpp"
#include "converter_google.hpp"
#include "converter_vp_facebook.hpp"
#include "python/argument_binding.hpp"
#include "python/argument_conversion.hpp"
#include "python/check_function.hpp"
#include "python/cpp_exception_boundary.hpp"
#include "python/feed_method.hpp"
#include "python/feed_report.hpp"
#include "python/logging_bridge.hpp"
#include "python/owned_ref.hpp"
#include "python/signature.hpp"
#include "python/stream_function.hpp"
#include "python/text_signature.hpp"

namespace vesk {

namespace {

using python::OwnedRef;
using python::Signature;

// The owner of every Converter signature, and the __name__ that create_converter_type gives the
// type after PyType_FromSpec.
constexpr std::string_view class_name = "Converter";

// The protocol numbers a caller may pass; stored, readable, and otherwise unused.
constexpr long xml_protocol = 1;
// Set on the class as XML_PROTOCOL and TSV_PROTOCOL; converter_new stores whatever
// convert_argument makes of its argument without comparing it with either.
constexpr long tsv_protocol = 2;

// The instance layout: PyObject_HEAD comes first so a PyObject* of this type can be reinterpreted
// as ConverterObject*; converter_spec gives its sizeof as the basic size, and converter_members
// exposes protocol by its offset.
struct ConverterObject {
    PyObject_HEAD
    std::uint8_t protocol;
};

// Each array's size fixes how many argument slots binding fills; converter_new sizes its bound
// array from constructor_parameters.size().
constexpr std::array<std::string_view, 1> constructor_parameters{"protocol"};
constexpr std::array<std::string_view, 1> single_fare_parameters{"fare_object"};
constexpr std::array<std::string_view, 6> flight_batch_parameters{
    "fare_objects_list", "feed_title",        "domain",
    "image_mapping",     "default_image_url", "landing_page"};
// The package batch lacks image_mapping, default_image_url and landing_page; only
// fares_to_vp_facebook_xml uses it.
constexpr std::array<std::string_view, 3> package_batch_parameters{"fare_objects_list",
                                                                   "feed_title", "domain"};

// With optional and keyword_only left at 0, protocol is required and may be given by position or
// by keyword; the empty doc leaves only the text signature.
constexpr Signature constructor{class_name, "__new__", constructor_parameters};
constexpr Signature fare_to_facebook{class_name, "fare_to_facebook", single_fare_parameters};
constexpr Signature fare_to_google_xml{class_name, "fare_to_google_xml", single_fare_parameters};
constexpr Signature fare_to_criteo_xml{class_name, "fare_to_criteo_xml", single_fare_parameters};
constexpr Signature fare_to_get_blue_xml{class_name, "fare_to_get_blue_xml",
                                         single_fare_parameters};
constexpr Signature fare_to_vp_facebook_xml{class_name, "fare_to_vp_facebook_xml",
                                            single_fare_parameters};
// Every batch signature has all its parameters required and none keyword-only.
constexpr Signature fares_to_facebook{class_name, "fares_to_facebook", flight_batch_parameters};
constexpr Signature fares_to_google_xml{class_name, "fares_to_google_xml", flight_batch_parameters};
constexpr Signature fares_to_criteo_xml{class_name, "fares_to_criteo_xml", flight_batch_parameters};
constexpr Signature fares_to_get_blue_xml{class_name, "fares_to_get_blue_xml",
                                          flight_batch_parameters};
constexpr Signature fares_to_vp_facebook_xml{class_name, "fares_to_vp_facebook_xml",
                                             package_batch_parameters};

// The streaming functions of the module: a batch method's parameters, then the writable, an
// optional progress callable, and the keyword-only flags and form of the input.
constexpr std::array<std::string_view, 11> flight_stream_parameters{
    "fare_objects_list", "feed_title", "domain",   "image_mapping", "default_image_url",
    "landing_page",      "out",        "progress", "escape",        "check",
    "input_format"};
// Five positional parameters here against eight in the flight list; the same three keyword-only
// flags follow.
constexpr std::array<std::string_view, 8> package_stream_parameters{
    "fare_objects_list", "feed_title", "domain", "out",
    "progress",          "escape",     "check",  "input_format"};
// Defaults for the three keyword-only parameters in order: escape, check, input_format.
constexpr std::array<std::string_view, 3> stream_keyword_defaults{"False", "False", "'json'"};

// METHOD and FAILURES must be string literals, since the whole docstring is built by literal
// concatenation; the macro is undefined once the five signatures below are built.
#define VESK_STREAM_DOC(METHOD, FAILURES)                                                        \
    "Writes the feed document that Converter." METHOD                                            \
    " returns to out, in chunks as it is\n"                                                      \
    "produced, and returns the number of items written.\n\n"                                     \
    "fare_objects_list holds the fares: a str; a bytes-like object holding UTF-8 (bytes,\n"      \
    "bytearray, memoryview, mmap.mmap), read in place; or a binary readable (a file opened\n"    \
    "\"rb\", gzip.GzipFile, sys.stdin.buffer: anything with read(size)), read in pieces of\n"    \
    "about 1 MiB until it gives b\"\". With input_format=\"json\", the default, it is the\n"     \
    "JSON text of an array of fares. With input_format=\"jsonl\" it is JSON Lines, one fare\n"   \
    "a line, blank lines skipped, and may also be a list or tuple of such parts, read one\n"     \
    "after another as one input (a part that does not end with a line feed ends its last\n"      \
    "line); the document is that of the same fares as an array. out is a binary writable\n"      \
    "(a file opened \"wb\", gzip.GzipFile, io.BytesIO, sys.stdout.buffer): out.write() is\n"     \
    "called with bytes of at most 1 MiB, whose concatenation is exactly the UTF-8 of the\n"      \
    "method's document; the method's log records are emitted as it emits them. progress, when\n" \
    "given, is called with (input bytes read, input bytes in total) about once per MiB of\n"     \
    "input and once at the end; the total is None when the input holds a readable.\n\n"          \
    "Raises what the method raises. A line of JSON Lines that cannot be read raises OSError\n"   \
    "with the message that reading that line alone as one fare gives, after \"line N: \", N\n"   \
    "counting every line, blank ones too. For input read from a readable, the logged\n"          \
    "\"Json string: \" record of a reading error holds what the reader still holds of it (for\n" \
    "JSON Lines, the line). A failure found after some chunks were written (" FAILURES           \
    ") raises the method's OSError: what was written must then be discarded. An exception\n"     \
    "raised by out.write(), progress or read() stops the call and propagates. Other threads\n"   \
    "run while the document is made (a readable's read() is called with the GIL held),\n"        \
    "unless the input holds a writable buffer (a bytearray, say).\n\n"                           \
    "escape=True writes every text escaped (& < > as entity references, and the double quote\n"  \
    "in the self link), so the document always parses; an item holding a character that XML\n"   \
    "1.0 forbids is then left out and logged, and such a title or domain raises ValueError.\n"   \
    "check=True checks every item against the platform's rules as it is written and returns\n"   \
    "the FeedReport instead of the number of items. input_format other than \"json\" and\n"      \
    "\"jsonl\" raises ValueError.\n\n"                                                           \
    "out may also be a list or tuple of K writables (1 to 4096), the shards of a set: each\n"    \
    "gets the whole document of its shard, holding the items whose id hashes to it (the first\n" \
    "8 bytes of the SHA-256 of the id's UTF-8, big-endian, modulo K), in input order; a None\n"  \
    "in its place is a shard this call does not write, whose fares are skipped. The result is\n" \
    "then the list of each shard's items (None for one not written), and a report covers the\n"  \
    "whole set, each example naming its shard."

// Empty owner marks a module function. Traced through Signature: 11 parameters, keyword_only 3, so
// positional() is 8 and required() is 7, leaving progress (index 7) optional with default None;
// keyword_default(8) gives "False" for escape and keyword_default(10) gives "'json'" for
// input_format.
constexpr Signature write_fares_to_facebook{
    {},
    "write_fares_to_facebook",
    flight_stream_parameters,
    1,
    VESK_STREAM_DOC("fares_to_facebook",
                    "a reading error at a later fare, or fares without\n"
                    "city names, which is found at the end"),
    3,
    stream_keyword_defaults};
constexpr Signature write_fares_to_google_xml{
    {},
    "write_fares_to_google_xml",
    flight_stream_parameters,
    1,
    VESK_STREAM_DOC("fares_to_google_xml", "a reading error at a later fare"),
    3,
    stream_keyword_defaults};
constexpr Signature write_fares_to_criteo_xml{
    {},
    "write_fares_to_criteo_xml",
    flight_stream_parameters,
    1,
    VESK_STREAM_DOC("fares_to_criteo_xml", "a reading error at a later fare"),
    3,
    stream_keyword_defaults};
constexpr Signature write_fares_to_get_blue_xml{
    {},
    "write_fares_to_get_blue_xml",
    flight_stream_parameters,
    1,
    VESK_STREAM_DOC("fares_to_get_blue_xml",
                    "a reading error at a later fare, or fares without\n"
                    "city names, which is found at the end"),
    3,
    stream_keyword_defaults};
// With the package list, positional() is 5 and required() is 4: progress is again the one optional
// positional parameter.
constexpr Signature write_fares_to_vp_facebook_xml{
    {},
    "write_fares_to_vp_facebook_xml",
    package_stream_parameters,
    1,
    VESK_STREAM_DOC("fares_to_vp_facebook_xml", "a reading error at a later fare"),
    3,
    stream_keyword_defaults};
#undef VESK_STREAM_DOC

// The flags tell CPython the function's real calling convention; the cast through void (*)() only
// changes the pointer's type to the PyCFunction that ml_meth declares.
template <const Signature& S, auto Function>
constexpr PyMethodDef definition() {
    // Methods take method_doc, while stream_definition uses function_doc for the module functions,
    // whose signatures have no owner.
    return {S.name.data(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Function)),
            METH_FASTCALL | METH_KEYWORDS, python::method_doc<S>()};
}

// A single-fare method: its operation returns the item's text.
template <const Signature& S, auto Operation>
constexpr PyMethodDef single_fare_definition() {
    return definition<S, &python::feed_method<S, Operation>>();
}

// A batch method: its operation writes the document into the str that the method returns.
template <const Signature& S, auto Operation>
constexpr PyMethodDef batch_definition() {
    return definition<S, &python::batch_method<S, Operation>>();
}

// A streaming function of the module: its operation writes the document to a writable, checked
// against `Rules` when asked.
template <const Signature& S, auto Operation, auto Rules>
constexpr PyMethodDef stream_definition() {
    // The stream functions are bound with both the producing operation and the matching rules, so
    // check=True checks items against that feed's own rules.
    const auto function = &python::stream_function<S, Operation, Rules>;
    return {S.name.data(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
            METH_FASTCALL | METH_KEYWORDS, python::function_doc<S>()};
}

// In class declaration order: the single-fare methods, then the batch methods.
PyMethodDef converter_methods[] = {
    single_fare_definition<fare_to_facebook, &converter::fare_to_facebook_xml>(),
    single_fare_definition<fare_to_google_xml, &converter_google::fare_to_google_xml>(),
    single_fare_definition<fare_to_criteo_xml, &converter_criteo::fare_to_criteo_xml>(),
    single_fare_definition<fare_to_get_blue_xml, &converter_get_blue::fare_to_get_blue_xml>(),
    single_fare_definition<fare_to_vp_facebook_xml,
                           &converter_vp_facebook::fare_to_vp_facebook_xml>(),
    batch_definition<fares_to_facebook, &converter::write_fares_to_facebook_xml>(),
    batch_definition<fares_to_google_xml, &converter_google::write_fares_to_google_xml>(),
    batch_definition<fares_to_criteo_xml, &converter_criteo::write_fares_to_criteo_xml>(),
    batch_definition<fares_to_get_blue_xml, &converter_get_blue::write_fares_to_get_blue_xml>(),
    batch_definition<fares_to_vp_facebook_xml,
                     &converter_vp_facebook::write_fares_to_vp_facebook_xml>(),
};

// Converters travel by pickle (to worker processes) and by copy: rebuilt as an instance of the
// same class with the same protocol, through copyreg.__newobj__ as pickle's own protocol 2 does,
// so that a subclass gets its state (an instance dict) back and no __init__ is run again.
PyObject* converter_reduce(PyObject* self, PyObject* /*unused*/) {
    // The body runs inside translate_cpp_exceptions, as PyInit runs create_module, so a C++
    // exception leaves as a Python error rather than crossing into CPython.
    return python::translate_cpp_exceptions([self]() -> PyObject* {
        // A null result carries the import error out as this call's exception.
        const OwnedRef copyreg = OwnedRef::steal(PyImport_ImportModule("copyreg"));
        if (!copyreg) return nullptr;
        const OwnedRef new_object =
            OwnedRef::steal(PyObject_GetAttrString(copyreg.get(), "__newobj__"));
        // Called through attribute lookup, so a subclass that overrides __getstate__ supplies its
        // own state.
        const OwnedRef state = OwnedRef::steal(PyObject_CallMethod(self, "__getstate__", nullptr));
        if (!new_object || !state) return nullptr;
        // Builds (copyreg.__newobj__, (cls, protocol), state): unpickling calls cls.__new__(cls,
        // protocol), which reaches converter_new with protocol by position. For a Converter with
        // protocol 2 the arguments are (Converter, 2). The "O" codes take their own references, so
        // the OwnedRefs still release theirs; protocol widens to int for the "i" code.
        return Py_BuildValue("(O(Oi)O)", new_object.get(), Py_TYPE(self),
                             static_cast<int>(reinterpret_cast<ConverterObject*>(self)->protocol),
                             state.get());
    });
}

// Kept out of converter_methods and added by create_converter_type after every other method, so it
// is the last entry of the class dict.
PyMethodDef converter_reduce_definition = {"__reduce__", converter_reduce, METH_NOARGS,
                                           "Pickling and copying: a Converter of the same class "
                                           "and protocol."};

// In __all__ after "Converter".
PyMethodDef module_functions[] = {
    stream_definition<write_fares_to_facebook, &converter::write_fares_to_facebook_xml,
                      &converter::check_rules>(),
    stream_definition<write_fares_to_google_xml, &converter_google::write_fares_to_google_xml,
                      &converter_google::check_rules>(),
    stream_definition<write_fares_to_criteo_xml, &converter_criteo::write_fares_to_criteo_xml,
                      &converter_criteo::check_rules>(),
    stream_definition<write_fares_to_get_blue_xml, &converter_get_blue::write_fares_to_get_blue_xml,
                      &converter_get_blue::check_rules>(),
    stream_definition<write_fares_to_vp_facebook_xml,
                      &converter_vp_facebook::write_fares_to_vp_facebook_xml,
                      &converter_vp_facebook::check_rules>(),
    {python::check_feed_signature.name.data(),
     reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&python::check_feed)),
     METH_FASTCALL | METH_KEYWORDS, python::function_doc<python::check_feed_signature>()},
    {nullptr, nullptr, 0, nullptr},
};

// T_UBYTE matches the uint8_t field, so reading gives an int from 0 to 255; READONLY makes
// assignment raise. The zeroed entry ends the table.
PyMemberDef converter_members[] = {
    {"protocol", T_UBYTE, offsetof(ConverterObject, protocol), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// Binds and converts the argument before allocating, so a bad call returns with its exception set
// and no instance to free.
PyObject* converter_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    // Zero-initialised slots; bind_tuple_and_dict fills them from the positional tuple and the
    // keyword dict.
    std::array<PyObject*, constructor_parameters.size()> bound{};
    if (!python::bind_tuple_and_dict(constructor, args, kwargs, bound)) return nullptr;
    std::uint8_t protocol = 0;
    if (!python::convert_argument(constructor_parameters[0], bound[0], protocol)) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    // Stored only once allocation has succeeded; a null from tp_alloc returns with its exception
    // set.
    reinterpret_cast<ConverterObject*>(self)->protocol = protocol;
    return self;
}

// The type pointer is read before the instance is freed, and the type's reference is dropped only
// after tp_free, so the type outlives the call to its own free slot.
void converter_dealloc(PyObject* self) {
    // Instances of a heap type own a reference to it.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

// tp_doc is built from the constructor signature; create_converter_type later replaces __doc__
// with None.
PyType_Slot converter_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(converter_new)},
    {Py_tp_dealloc, reinterpret_cast<void*>(converter_dealloc)},
    {Py_tp_members, converter_members},
    {Py_tp_doc, const_cast<char*>(python::class_doc<constructor>())},
    {0, nullptr},
};

// Dotted, so that CPython sets __module__ from it (without a dot it warns that the type has no
// __module__); the class is then renamed to the plain "Converter" that messages show.
PyType_Spec converter_spec = {
    "vesk_fares_to_xml.Converter",
    sizeof(ConverterObject),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE,
    converter_slots,
};

// The Converter class. Its methods are added after the protocol constants so that the class
// dict lists XML_PROTOCOL, TSV_PROTOCOL, then the methods in declaration order.
OwnedRef create_converter_type() {
    // A heap type; Py_TPFLAGS_BASETYPE in the spec lets Python code subclass it, which
    // converter_reduce accounts for.
    OwnedRef type = OwnedRef::steal(PyType_FromSpec(&converter_spec));
    if (!type) return {};
    const OwnedRef name =
        OwnedRef::steal(PyUnicode_FromStringAndSize(class_name.data(), class_name.size()));
    // Each failing step returns an empty OwnedRef with the Python exception set, which
    // create_module turns into a failed import.
    if (!name || PyObject_SetAttrString(type.get(), "__name__", name.get()) < 0) return {};
    // The class doc holds only a text signature: no docstring.
    if (PyObject_SetAttrString(type.get(), "__doc__", Py_None) < 0) return {};
    // A failed PyLong_FromLong is caught at the check on the next lines, before its value is used.
    const OwnedRef xml = OwnedRef::steal(PyLong_FromLong(xml_protocol));
    const OwnedRef tsv = OwnedRef::steal(PyLong_FromLong(tsv_protocol));
    if (!xml || PyObject_SetAttrString(type.get(), "XML_PROTOCOL", xml.get()) < 0) return {};
    if (!tsv || PyObject_SetAttrString(type.get(), "TSV_PROTOCOL", tsv.get()) < 0) return {};
    // PyDescr_NewMethod needs the type as a PyTypeObject*.
    auto* converter_type = reinterpret_cast<PyTypeObject*>(type.get());
    // Wraps a definition in a method descriptor bound to this type and stores it under its
    // ml_name; false leaves the exception set.
    const auto add_method = [&](PyMethodDef& definition) {
        const OwnedRef descriptor = OwnedRef::steal(PyDescr_NewMethod(converter_type, &definition));
        return descriptor &&
               PyObject_SetAttrString(type.get(), definition.ml_name, descriptor.get()) == 0;
    };
    // converter_methods has no terminating entry: the range-for visits its ten definitions,
    // single-fare then batch, in array order.
    for (PyMethodDef& definition : converter_methods) {
        if (!add_method(definition)) return {};
    }
    if (!add_method(converter_reduce_definition)) return {};
    return type;
}

// Creates __all__ as an empty list on the first call and appends to it afterwards, so the order of
// calls in create_module is the order of names in __all__.
bool add_to_all(PyObject* module, const char* name) {
    PyObject* module_dict = PyModule_GetDict(module);  // borrowed
    // PyDict_GetItemString gives null without setting an error when the key is absent, which is
    // how the first call knows to create the list.
    OwnedRef all = OwnedRef::borrow(PyDict_GetItemString(module_dict, "__all__"));
    if (!all) {
        all = OwnedRef::steal(PyList_New(0));
        if (!all || PyDict_SetItemString(module_dict, "__all__", all.get()) < 0) return false;
    }
    const OwnedRef text = OwnedRef::steal(PyUnicode_FromString(name));
    return text && PyList_Append(all.get(), text.get()) == 0;
}

// m_size 0 (not -1): when the module is imported again after removal from sys.modules, CPython
// calls PyInit again instead of copying the old module dict into a new module object, and
// PyInit hands back the one module of the process.
PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "vesk_fares_to_xml",
    "Python extension module that turns travel fares given as JSON text into XML product feeds.",
    0,
    module_functions,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The module of this process and the interpreter that created it.
PyObject* the_module = nullptr;
// Set only after a successful first import, together with the_module.
PyInterpreterState* module_interpreter = nullptr;

// The finished module's __all__ reads Converter, the five write_ functions, the check function,
// then FeedReport.
PyObject* create_module() {
    // PyModule_Create also adds every function of module_functions to the module.
    OwnedRef module = OwnedRef::steal(PyModule_Create(&module_definition));
    if (!module) return nullptr;
    // First, so that every later log record reaches Python.
    if (!python::install_logging_bridge()) return nullptr;
    const OwnedRef type = create_converter_type();
    // PyModule_AddObjectRef takes its own reference, so the OwnedRef still releases the one
    // PyType_FromSpec gave.
    if (!type || PyModule_AddObjectRef(module.get(), "Converter", type.get()) < 0 ||
        !add_to_all(module.get(), "Converter")) {
        return nullptr;
    }
    // Walks module_functions to its null-named terminator, adding each name in table order.
    for (const PyMethodDef* function = module_functions; function->ml_name != nullptr; ++function) {
        if (!add_to_all(module.get(), function->ml_name)) return nullptr;
    }
    if (!python::add_feed_report_type(module.get()) || !add_to_all(module.get(), "FeedReport")) {
        return nullptr;
    }
    // The single new reference passes to PyInit, which keeps it in the_module.
    return module.release();
}

}  // namespace

}  // namespace vesk

// The first import creates the module and keeps it; later imports in the same interpreter each get
// a new reference to that same object; an import from another interpreter fails.
PyMODINIT_FUNC PyInit_vesk_fares_to_xml() {
    using namespace vesk;
    PyInterpreterState* interpreter = PyInterpreterState_Get();
    // A null module_interpreter means no import has yet succeeded, so any interpreter may try.
    if (module_interpreter != nullptr && module_interpreter != interpreter) {
        PyErr_SetString(PyExc_ImportError,
                        "vesk_fares_to_xml can only be imported in the interpreter that first "
                        "imported it");
        return nullptr;
    }
    if (the_module == nullptr) {
        // A failed first import leaves the_module and module_interpreter null, so the next import
        // tries again from the start.
        the_module = python::translate_cpp_exceptions(create_module);
        if (the_module == nullptr) return nullptr;
        module_interpreter = interpreter;
    }
    // the_module keeps its own reference for the life of the process; the caller gets a separate
    // one.
    return Py_NewRef(the_module);
}
