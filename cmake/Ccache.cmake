# JUCE stamps __DATE__/__TIME__ into some sources; without time_macros sloppiness ccache never hits.
# NOHASHDIR and BASEDIR let every build tree and checkout of the repository share cached objects
# (debug info otherwise ties each object to its build folder).
find_program(SULCATO_CCACHE ccache)
if(SULCATO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
        CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
        CCACHE_NOHASHDIR=1
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        ${SULCATO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
