/*
 * Calls the progress callable with the GIL taken back, passing two ints, or an int and None when
 * the total is unknown; false leaves set the exception that building the numbers or the call
 * raised.
 */
#include "python/progress_report.hpp"

#include "python/owned_ref.hpp"
#include "python/released_gil.hpp"

namespace vesk::python {

bool ProgressReport::report(std::size_t read) {
    const HeldGil held;
    const OwnedRef read_number = OwnedRef::steal(PyLong_FromSize_t(read));
    const OwnedRef total_number =
        total_ ? OwnedRef::steal(PyLong_FromSize_t(*total_)) : OwnedRef::borrow(Py_None);
    if (!read_number || !total_number) return false;
    return OwnedRef::steal(PyObject_CallFunctionObjArgs(callable_, read_number.get(),
                                                        total_number.get(), nullptr))
               .get() != nullptr;
}

}  // namespace vesk::python
