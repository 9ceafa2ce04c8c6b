# The include check of the layering, run by ctest (test `layering`):
#   cmake -DSOURCE_DIR=<tree> -DLAYERS_FILE=<file> -P CheckLayering.cmake
# LAYERS_FILE holds one line per library, "name=folder=dep1,dep2" (written at configure time from the
# libraries' DEPENDS). A source of a library may include headers of its own folder and of the libraries it
# links, directly or through them; a quoted include that names another library's folder (e.g. a header of
# product/ from engine/) is an upward or missing edge and fails the check. Includes without a library
# folder (JUCE, BinaryData.h, the standard library) are not the check's business.
cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR OR NOT LAYERS_FILE)
    message(FATAL_ERROR "CheckLayering.cmake needs -DSOURCE_DIR=... and -DLAYERS_FILE=...")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

file(STRINGS "${LAYERS_FILE}" _lines)
set(_libraries "")
foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "^([^=]+)=([^=]+)=(.*)$")
        message(FATAL_ERROR "Unreadable line in ${LAYERS_FILE}: ${_line}")
    endif()
    set(_name "${CMAKE_MATCH_1}")
    list(APPEND _libraries ${_name})
    set(_folder_${_name} "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" _deps_${_name} "${CMAKE_MATCH_3}")
endforeach()

# The folder a path (relative to SOURCE_DIR) belongs to: the library with the longest folder prefix.
function(_library_of path out)
    set(_best "")
    set(_best_length 0)
    foreach(_lib IN LISTS _libraries)
        set(_f "${_folder_${_lib}}")
        string(LENGTH "${_f}" _length)
        string(FIND "${path}" "${_f}/" _at)
        if(_at EQUAL 0 AND _length GREATER _best_length)
            set(_best ${_lib})
            set(_best_length ${_length})
        endif()
    endforeach()
    set(${out} "${_best}" PARENT_SCOPE)
endfunction()

# What each library may include: itself and everything it links, transitively. Names that are not
# libraries of this list (sulcato_juce, sulcato_resources) drop out.
foreach(_lib IN LISTS _libraries)
    set(_reach ${_lib})
    set(_queue ${_deps_${_lib}})
    while(_queue)
        list(POP_FRONT _queue _next)
        if(_next IN_LIST _libraries AND NOT _next IN_LIST _reach)
            list(APPEND _reach ${_next})
            list(APPEND _queue ${_deps_${_next}})
        endif()
    endwhile()
    set(_reach_${_lib} ${_reach})
endforeach()

set(_failures 0)
foreach(_lib IN LISTS _libraries)
    file(GLOB_RECURSE _files "${SOURCE_DIR}/${_folder_${_lib}}/*.h" "${SOURCE_DIR}/${_folder_${_lib}}/*.cpp")
    foreach(_file IN LISTS _files)
        file(RELATIVE_PATH _relative "${SOURCE_DIR}" "${_file}")
        _library_of("${_relative}" _owner)
        if(NOT _owner STREQUAL _lib)
            continue() # a nested library's file, checked as that library's
        endif()
        get_filename_component(_dir "${_file}" DIRECTORY)
        file(STRINGS "${_file}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
        foreach(_include IN LISTS _includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _header "${_include}")
            if(_header MATCHES "(^|/)\\.\\./")
                # A relative path that climbs out of the folder counts by where it lands.
                get_filename_component(_absolute "${_dir}/${_header}" ABSOLUTE)
                file(RELATIVE_PATH _header "${SOURCE_DIR}" "${_absolute}")
            endif()
            _library_of("${_header}" _target)
            if(_target AND NOT _target IN_LIST _reach_${_lib})
                string(REPLACE ";" ", " _allowed "${_reach_${_lib}}")
                message("${_relative}: includes \"${_header}\" of library ${_target}, which ${_lib} does not "
                    "link (it may include: ${_allowed})")
                math(EXPR _failures "${_failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_failures GREATER 0)
    message(FATAL_ERROR "${_failures} include(s) against the layering")
endif()
list(LENGTH _libraries _count)
message(STATUS "Layering holds for ${_count} libraries")
