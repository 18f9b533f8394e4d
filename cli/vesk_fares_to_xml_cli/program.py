"""What the command's two forms share: its name, its exit statuses and the usage error."""

PROGRAM = "vesk-fares-to-xml"

EXIT_FAILED = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130


class UsageError(Exception):
    """Arguments that cannot be used, with what to fix."""
