# Run-time settings for programs of the sanitizer tree (sourced by the scripts that run them).
# A finding ends the program with a full stack; leaks are reported from the program's own code
# only, since the toolkit and the ODBC drivers keep some memory until the process ends on purpose.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"
