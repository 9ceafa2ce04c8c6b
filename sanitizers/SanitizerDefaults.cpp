// Runtime options of the sanitized builds, compiled into every sanitized test and fuzzer so that a program
// run by hand behaves exactly as under scripts/test.sh. The sanitizer runtimes call these hooks at start-up;
// options given in ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS or TSAN_OPTIONS still override them one by one.
// The suppression files next to this file explain each entry they hold.

#ifndef SULCATO_SANITIZER_DIR
#error "SULCATO_SANITIZER_DIR must name the folder of the suppression files"
#endif

#define SULCATO_SANITIZER_HOOK extern "C" __attribute__ ((visibility ("default"), used))

SULCATO_SANITIZER_HOOK const char* __asan_default_options()
{
    // Leaks fail a test like any other finding; static initialisation order is checked across our libraries.
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1"
           ":print_summary=1:suppressions=" SULCATO_SANITIZER_DIR "/asan.supp";
}

SULCATO_SANITIZER_HOOK const char* __lsan_default_options()
{
    return "print_suppressions=0:suppressions=" SULCATO_SANITIZER_DIR "/lsan.supp";
}

SULCATO_SANITIZER_HOOK const char* __ubsan_default_options()
{
    // Compiled recoverable so that the suppression file works; the first unsuppressed report still ends the
    // program with a failure.
    return "halt_on_error=1:print_stacktrace=1:report_error_type=1:print_summary=1"
           ":suppressions=" SULCATO_SANITIZER_DIR "/ubsan.supp";
}

SULCATO_SANITIZER_HOOK const char* __tsan_default_options()
{
    // Every report is kept (the exit code then fails the test); deadlock reports show both stacks.
    return "second_deadlock_stack=1:history_size=4:print_suppressions=0"
           ":suppressions=" SULCATO_SANITIZER_DIR "/tsan.supp";
}
