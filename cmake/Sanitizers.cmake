# Sanitizers for every target, JUCE included, so that instrumented and plain code never mix (a plain JUCE
# under TSan reports races inside its own lock-free queues; under ASan, container overflow checks need
# every translation unit instrumented alike).
#
#   SULCATO_SANITIZE=address;undefined   ASan + UBSan (+ LeakSanitizer): the whole test suite
#   SULCATO_SANITIZE=thread              TSan: the tests labelled `threads`
#   SULCATO_BUILD_FUZZERS=ON             clang only; adds libFuzzer's coverage instrumentation to every
#                                        target and implies address;undefined when nothing else is asked
#
# Every sanitized executable links sulcato_sanitizer_defaults (sanitizers/SanitizerDefaults.cpp): it
# compiles the runtime options and the suppression files of sanitizers/ into the program, so that a test
# or a fuzzer run by hand behaves exactly as it does under scripts/test.sh.
if(SULCATO_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "SULCATO_BUILD_FUZZERS needs clang (libFuzzer): configure with "
                            "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
    endif()
    if(NOT SULCATO_SANITIZE)
        set(SULCATO_SANITIZE "address;undefined")
    endif()
endif()

if(SULCATO_SANITIZE)
    if("thread" IN_LIST SULCATO_SANITIZE AND "address" IN_LIST SULCATO_SANITIZE)
        message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: use two build trees")
    endif()

    string(REPLACE ";" "," _sulcato_san "${SULCATO_SANITIZE}")
    # UBSan reports are recoverable at compile time so that its suppression file can silence a report;
    # halt_on_error=1 (SanitizerDefaults.cpp) still stops the program at the first unsuppressed one.
    add_compile_options(-fsanitize=${_sulcato_san} -fno-omit-frame-pointer -fno-optimize-sibling-calls)
    add_link_options(-fsanitize=${_sulcato_san})
    # -O1 keeps stacks readable and compiles JUCE much faster than -O2; it comes after the build type's -O2
    # on the command line, so it wins.
    add_compile_options(-O1 -g)
    # Code that must behave differently under a sanitizer runtime (the tests' allocation counter, which
    # would replace the runtime's own malloc) asks this.
    add_compile_definitions(SULCATO_SANITIZED=1)

    if(SULCATO_BUILD_FUZZERS)
        add_compile_options(-fsanitize=fuzzer-no-link)
    endif()

    add_library(sulcato_sanitizer_defaults OBJECT "${PROJECT_SOURCE_DIR}/sanitizers/SanitizerDefaults.cpp")
    target_compile_definitions(sulcato_sanitizer_defaults PRIVATE
        SULCATO_SANITIZER_DIR="${PROJECT_SOURCE_DIR}/sanitizers")
else()
    # Nothing to link in a plain build.
    add_library(sulcato_sanitizer_defaults INTERFACE)
endif()
