# The plug-in: one shared-code library (Kestrin) that holds all of source/ and JUCE, and thin
# format targets around it. Tools, tests and benchmarks link the same library.

set (KESTRIN_FORMATS VST3 LV2 Standalone)
if (APPLE)
    list (APPEND KESTRIN_FORMATS AU)
endif()

set (KESTRIN_LV2_URI "urn:orvane:kestrin")

juce_add_plugin (Kestrin
    COMPANY_NAME "Orvane"
    COMPANY_WEBSITE "https://orvane.example"
    COMPANY_EMAIL "mailto:support@orvane.example"
    PRODUCT_NAME "Kestrin"
    DESCRIPTION "Stepped four-band equaliser with transformer colour, saturation, high- and low-pass"
    VERSION 1.3.1
    BUNDLE_ID "example.orvane.kestrin"
    PLUGIN_MANUFACTURER_CODE Orvn
    PLUGIN_CODE Kq4b
    FORMATS ${KESTRIN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx EQ
    AU_MAIN_TYPE kAudioUnitType_Effect
    AU_EXPORT_PREFIX KestrinAU
    LV2URI "${KESTRIN_LV2_URI}"
    LV2_SHARED_LIBRARY_NAME Kestrin)

file (GLOB_RECURSE KESTRIN_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/*.h")
# The Standalone application's own window and settings belong to the Standalone target alone.
list (FILTER KESTRIN_SOURCES EXCLUDE REGEX "/source/standalone/")
target_sources (Kestrin PRIVATE ${KESTRIN_SOURCES})
if (TARGET Kestrin_Standalone)
    file (GLOB KESTRIN_STANDALONE_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/*.cpp")
    target_sources (Kestrin_Standalone PRIVATE ${KESTRIN_STANDALONE_SOURCES})
    if (UNIX AND NOT APPLE)
        target_link_libraries (Kestrin_Standalone PRIVATE X11)   # the window manager's work area
    endif()
endif()
target_include_directories (Kestrin PUBLIC
    "${CMAKE_CURRENT_SOURCE_DIR}/source"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/core"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/dsp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/presets"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/gui")

# Artwork and font, embedded as BinaryData when present.
file (GLOB KESTRIN_RESOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/gui/resources/*.png"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/gui/resources/*.ttf")
if (KESTRIN_RESOURCES)
    # The framework's binary-data step depends only on its list of files, not on their contents: a
    # redrawn image re-runs the configuration, which rewrites that list, so the embedded copy follows.
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KESTRIN_RESOURCES})
    juce_add_binary_data (KestrinBinaryData HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${KESTRIN_RESOURCES})
    set_target_properties (KestrinBinaryData PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries (Kestrin PRIVATE KestrinBinaryData)
    target_compile_definitions (Kestrin PUBLIC KESTRIN_HAS_BINARY_DATA=1)
endif()

target_compile_definitions (Kestrin
    PUBLIC
        ${KESTRIN_HWY_DEFINITIONS}
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The Standalone offers JACK (loaded at run time, Debian's headers) as well as ALSA, and
        # brings its own application: an audio-only settings dialog and a window that fits the screen.
        JUCE_JACK=1
        JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
        JucePlugin_LV2URI="${KESTRIN_LV2_URI}")

# The sound depends on exact single- and double-precision rounding: no fused multiply-adds.
target_compile_options (Kestrin PUBLIC $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer> -ffp-contract=off)

target_link_libraries (Kestrin
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        PkgConfig::KESTRIN_AUDIO_LIBS
    PUBLIC
        hwy::hwy
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Everything outside the plug-in (tests, tools, benchmarks) links this interface: the shared code
# plus its exact compile definitions and include paths, so that JUCE's headers see the same config.
add_library (KestrinCore INTERFACE)
target_link_libraries (KestrinCore INTERFACE Kestrin PkgConfig::KESTRIN_AUDIO_LIBS)
target_compile_definitions (KestrinCore INTERFACE $<TARGET_PROPERTY:Kestrin,COMPILE_DEFINITIONS>)
target_include_directories (KestrinCore INTERFACE $<TARGET_PROPERTY:Kestrin,INCLUDE_DIRECTORIES>)
target_compile_options (KestrinCore INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)

# JUCE 7.0.5's LV2 generator writes a few statements the LV2 schemas reject (lv2_validate) and a few
# that misrepresent the plug-in to hosts: they are corrected in the bundle right after it ran (see
# cmake/FixLv2Ttl.cmake).
if (TARGET Kestrin_LV2)
    add_custom_command (TARGET Kestrin_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DBUNDLE=$<TARGET_FILE_DIR:Kestrin_LV2>" "-DURI=${KESTRIN_LV2_URI}"
                -DBYPASS_ID=qx_k318_bypass_btn -DOUTPUT_ID=qx_k318_output_sldr
                -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/FixLv2Ttl.cmake"
        VERBATIM)
endif()
