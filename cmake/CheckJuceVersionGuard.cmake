# Configures the project where the only JUCE says it is 7.0.6 (and compatible with any request) and passes when
# the configure stops with the guard's message from cmake/JuceLibrary.cmake. The real JUCE's config folders
# (HIDE) are left out of the search.
#   cmake -DSOURCE_DIR=<project> -DWORK_DIR=<scratch> -DGENERATOR=<generator> -DHIDE=<folders> -P CheckJuceVersionGuard.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
set(_package "${WORK_DIR}/juce/lib/cmake/JUCE-7.0.6")
file(WRITE "${_package}/JUCEConfigVersion.cmake" "set(PACKAGE_VERSION 7.0.6)\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
file(WRITE "${_package}/JUCEConfig.cmake" "message(FATAL_ERROR \"JUCE 7.0.6 was taken\")\n")

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        "-DCMAKE_PREFIX_PATH=${WORK_DIR}/juce" "-DCMAKE_IGNORE_PATH=${HIDE}"
    RESULT_VARIABLE _result
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _errors)
file(REMOVE_RECURSE "${WORK_DIR}")

# CMake wraps its messages: compare them as one line.
string(REGEX REPLACE "[ \t\r\n]+" " " _errors "${_errors}")
if(_result EQUAL 0)
    message(FATAL_ERROR "The project configured against JUCE 7.0.6.")
endif()
if(NOT _errors MATCHES "JUCE 7\\.0\\.5 is required, exactly; found JUCE 7\\.0\\.6 .*re-check those rules .*framework/OutsideXml\\.cpp")
    message(FATAL_ERROR "The configure stopped, but not with the JUCE version guard's message: ${_errors}")
endif()
message(STATUS "The configure against JUCE 7.0.6 stopped with the guard's message.")
