# JUCE stamps __DATE__/__TIME__ into some sources; without time_macros sloppiness ccache never hits.
find_program(SULCATO_CCACHE ccache)
if(SULCATO_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime ${SULCATO_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
