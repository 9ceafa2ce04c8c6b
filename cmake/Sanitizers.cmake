# Applied to every target (JUCE included) so that instrumented and plain code never mix.
if(SULCATO_SANITIZE)
    string(REPLACE ";" "," _sulcato_san "${SULCATO_SANITIZE}")
    add_compile_options(-fsanitize=${_sulcato_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_sulcato_san})
    # JUCE's atomics and leak detectors are fine under TSan, but its -O3 inlining hides stacks.
    add_compile_options(-O1 -g)
endif()
