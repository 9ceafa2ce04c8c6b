# JUCE is compiled exactly once, into sulcato_juce, which the plug-in, the tests, the tools and the
# benchmarks all link. Its include paths and module definitions travel with it as usage requirements.
# Exactly this JUCE: framework/OutsideXml.cpp refuses what this version's XML parser would loop on, read past
# or recurse into without end, by rules that hold for its parser only (a static_assert there says the same
# to the compiler; the ctest juce_version_guard configures against another version).
set(SULCATO_JUCE_VERSION 7.0.5)
find_package(JUCE ${SULCATO_JUCE_VERSION} EXACT CONFIG)
if(NOT JUCE_FOUND)
    if(JUCE_CONSIDERED_VERSIONS)
        set(_juce_found "found JUCE ${JUCE_CONSIDERED_VERSIONS} (${JUCE_CONSIDERED_CONFIGS})")
    else()
        set(_juce_found "found no JUCE")
    endif()
    message(FATAL_ERROR
        "JUCE ${SULCATO_JUCE_VERSION} is required, exactly; ${_juce_found}. "
        "framework/OutsideXml.cpp guards JUCE's XML parser with rules checked against JUCE "
        "${SULCATO_JUCE_VERSION}'s juce_XmlDocument.cpp only. For another JUCE, re-check those rules (the "
        "document walk, the character-reference and processing-instruction checks, maxDepth) against that "
        "version's parser and run the OutsideXml tests and fuzz targets before changing SULCATO_JUCE_VERSION "
        "in cmake/JuceLibrary.cmake and the static_assert in framework/OutsideXml.cpp.")
endif()
find_package(PkgConfig REQUIRED)
# Debian's JUCE is built without its bundled codecs: the system libraries fill them in.
pkg_check_modules(SULCATO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
pkg_check_modules(SULCATO_IMG REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
pkg_check_modules(SULCATO_CURL REQUIRED IMPORTED_TARGET libcurl)

add_library(sulcato_juce STATIC)
target_link_libraries(sulcato_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_cryptography
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_opengl
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::SULCATO_CODECS
        PkgConfig::SULCATO_IMG
        PkgConfig::SULCATO_CURL)

target_compile_definitions(sulcato_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        # One JUCE for the plug-in and the test host that loads it.
        JUCE_PLUGINHOST_VST3=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_XSHM=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:sulcato_juce,COMPILE_DEFINITIONS>)

target_include_directories(sulcato_juce
    INTERFACE $<TARGET_PROPERTY:sulcato_juce,INCLUDE_DIRECTORIES>)

set_target_properties(sulcato_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# JUCE's core and events modules are compiled in files of ours that include them (juce/JuceCore.cpp,
# juce/JuceEvents.cpp), which name the locks JUCE keeps in its own files for a fork's handlers
# (juce/JuceProcessLocks.h): the modules' own files are left out.
foreach(_module juce_core juce_events)
    get_target_property(_module_path juce::${_module} INTERFACE_JUCE_MODULE_PATH)
    set_source_files_properties("${_module_path}/${_module}/${_module}.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
endforeach()
target_sources(sulcato_juce PRIVATE
    "${PROJECT_SOURCE_DIR}/juce/JuceCore.cpp"
    "${PROJECT_SOURCE_DIR}/juce/JuceEvents.cpp"
    "${PROJECT_SOURCE_DIR}/juce/JuceProcessLocks.h")
