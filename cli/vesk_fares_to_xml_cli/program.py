"""What the command's two forms share: its name, its feeds, its exit statuses, the usage error
and the handling of a termination signal and of Ctrl-C."""

import contextlib
import signal

import vesk_fares_to_xml

PROGRAM = "vesk-fares-to-xml"

# The feeds by the names the command and the module's reports give them, with the streaming
# function that writes each.
FLIGHT_FEEDS = {
    "facebook": vesk_fares_to_xml.write_fares_to_facebook,
    "google": vesk_fares_to_xml.write_fares_to_google_xml,
    "criteo": vesk_fares_to_xml.write_fares_to_criteo_xml,
    "get-blue": vesk_fares_to_xml.write_fares_to_get_blue_xml,
}
PACKAGE_FEEDS = {"vp-facebook": vesk_fares_to_xml.write_fares_to_vp_facebook_xml}

EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130


class UsageError(Exception):
    """Arguments that cannot be used, with what to fix."""


def _terminate(signal_number, frame):
    raise SystemExit(128 + signal_number)


def exit_on_termination():
    """Makes a termination signal raise SystemExit (status 128 + the signal) instead of ending the
    process at once, so that the temporary files of a file output or report are removed and their
    targets are left as they were."""
    signal.signal(signal.SIGTERM, _terminate)


# The signals the command acts on, in its main thread.
HANDLED_SIGNALS = (signal.SIGINT, signal.SIGTERM)


@contextlib.contextmanager
def signals_kept_for_the_main_thread():
    """Threads started in the block never take Ctrl-C or a termination signal: the kernel gives a
    process's signal to any thread that does not block it, and one taken by another thread leaves
    the main thread asleep in a read from a pipe that may never end, where it would otherwise be
    woken to act on it. A signal that comes meanwhile waits for the block's end."""
    previous = signal.pthread_sigmask(signal.SIG_BLOCK, HANDLED_SIGNALS)
    try:
        yield
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, previous)


@contextlib.contextmanager
def signals_deferred():
    """Holds back Ctrl-C and a termination signal until the block is done, then acts on the first
    that came as it would have: a set of files being put in place is never left half renamed.

    The handlers are replaced rather than the signals blocked, because a signal blocked in the
    main thread is delivered to any other thread, and Python then acts on it in the main thread
    all the same."""
    received = []

    def note(signal_number, frame):
        received.append(signal_number)

    previous = {
        signal_number: signal.signal(signal_number, note) for signal_number in HANDLED_SIGNALS
    }
    try:
        yield
    finally:
        for signal_number, handler in previous.items():
            signal.signal(signal_number, handler)
    if received:
        handler = previous[received[0]]
        if callable(handler):
            handler(received[0], None)
        else:
            signal.raise_signal(received[0])


@contextlib.contextmanager
def made_and_entered(make):
    """The context manager that make() returns, entered: a signal that comes while it is made is
    acted on only once it is entered, so that its exit removes whatever it made (temporary files)
    instead of leaving it behind."""
    with contextlib.ExitStack() as stack:
        with signals_deferred():
            entered = stack.enter_context(make())
        yield entered


def made_for_writing(what, path, make):
    """made_and_entered(make) for the temporary files of the command's `what` ("output",
    "report") at `path`; a file that cannot be made is a usage error."""

    def made():
        try:
            return make()
        except OSError as error:
            raise UsageError(f"cannot write the {what} {path!r}: {error.strerror}") from error

    return made_and_entered(made)
