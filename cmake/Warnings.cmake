# Warning flags for our own code only; JUCE's sources are compiled without -Werror (GCC 12 reports
# -Wdangling-pointer from JUCE's own headers).
add_library(sulcato_warnings INTERFACE)
target_compile_options(sulcato_warnings INTERFACE
    -Wall -Wextra -Wpedantic
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wcast-align
    -Wunused
    -Wimplicit-fallthrough
    # JUCE headers included by our code trigger this one from inside juce::HeapBlock and friends
    # (GCC 12 only; clang, used by the fuzz tree, has no such warning).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>
    # JUCE's headers use variadic macros with zero arguments.
    $<$<CXX_COMPILER_ID:Clang>:-Wno-gnu-zero-variadic-macro-arguments>)
# Off unless asked for: a user's build of any configuration must not stop on a warning, and GCC reports false
# ones at some optimisation levels (-Warray-bounds inside std::vector at -O3). The project's scripts turn it
# on for the developers' and CI's trees (scripts/common.sh).
option(SULCATO_WERROR "Treat warnings in our own code as errors" OFF)
if(SULCATO_WERROR)
    target_compile_options(sulcato_warnings INTERFACE -Werror)
endif()

# Helper for every subsystem library: sources globbed from the folder (one class per .h/.cpp pair),
# JUCE from the shared library, our warnings.
# EXCLUDE names subfolders that are libraries of their own.
#
# Layering: the top-level CMakeLists adds the subsystems lowest layer first, so a library may only depend on
# targets that exist already; naming a later (higher) one stops the configure. Each library's folder and
# dependencies are recorded for the include check (cmake/CheckLayering.cmake, the ctest test `layering`).
function(sulcato_add_subsystem_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
    foreach(_dep ${ARG_DEPENDS})
        if(NOT TARGET ${_dep})
            message(FATAL_ERROR "Library ${name} depends on ${_dep}, which is not defined before it: "
                "a library may only use the layers added before it (see the subsystem list in CMakeLists.txt).")
        endif()
    endforeach()
    file(RELATIVE_PATH _folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(JOIN "," _dep_list ${ARG_DEPENDS})
    set_property(GLOBAL APPEND PROPERTY SULCATO_LAYERS "${name}=${_folder}=${_dep_list}")
    file(GLOB_RECURSE _sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach(_sub ${ARG_EXCLUDE})
        list(FILTER _sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/")
    endforeach()
    if(NOT _sources)
        # A subsystem whose classes have not arrived yet still gives its dependents the right links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}")
        target_link_libraries(${name} INTERFACE sulcato_juce ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC sulcato_juce ${ARG_DEPENDS} PRIVATE sulcato_warnings)
endfunction()
