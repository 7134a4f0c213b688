# The DSP library on its own: source/dsp (the fast paths and their straightforward references) and
# the tests under tests/dsp, with no plug-in formats, GUI or audio-file libraries. The ARM64 cross
# build in CI uses it (cmake/toolchain-aarch64-linux-gnu.cmake), so the NEON kernels are tested.

file (GLOB KESTRIN_DSP_SOURCES CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/source/dsp/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/source/dsp/*.h")
add_library (KestrinDsp STATIC ${KESTRIN_DSP_SOURCES})
target_include_directories (KestrinDsp PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source" "${CMAKE_CURRENT_SOURCE_DIR}/source/dsp")
target_compile_definitions (KestrinDsp
    PUBLIC
        ${KESTRIN_HWY_DEFINITIONS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        JUCE_STANDALONE_APPLICATION=1
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0              # the DSP reads no audio files: no codec libraries for the target
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
# The sound depends on exact single- and double-precision rounding: no fused multiply-adds.
target_compile_options (KestrinDsp PUBLIC -ffp-contract=off $<$<CXX_COMPILER_ID:GNU>:-Wno-dangling-pointer>)
target_link_libraries (KestrinDsp
    PRIVATE
        juce::juce_dsp
        juce::juce_events
    PUBLIC
        hwy::hwy
        juce::juce_recommended_config_flags)
# The framework's modules compile into the library once; its users get their headers and settings.
add_library (KestrinDspCore INTERFACE)
target_link_libraries (KestrinDspCore INTERFACE KestrinDsp)
target_include_directories (KestrinDspCore INTERFACE $<TARGET_PROPERTY:KestrinDsp,INCLUDE_DIRECTORIES>)
target_compile_definitions (KestrinDspCore INTERFACE $<TARGET_PROPERTY:KestrinDsp,COMPILE_DEFINITIONS>)

if (KESTRIN_BUILD_TESTS)
    find_package (GTest REQUIRED)
    enable_testing()
    file (GLOB KESTRIN_DSP_TEST_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/dsp/*.cpp")
    add_executable (kestrin_dsp_tests "${CMAKE_CURRENT_SOURCE_DIR}/tests/TestMain.cpp" ${KESTRIN_DSP_TEST_SOURCES})
    target_include_directories (kestrin_dsp_tests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_link_libraries (kestrin_dsp_tests PRIVATE KestrinDspCore GTest::gtest)
    # One test that runs the binary. Under the emulator (cross-compiled) it runs the kernels' and
    # the chain's equivalence tests and the saturators' and meters' kernels: the tests that wait on
    # the framework's message thread and timers, or time threads against each other, do not finish
    # under qemu-user and stay with the native run.
    if (CMAKE_CROSSCOMPILING)
        add_test (NAME kestrin_dsp_tests COMMAND kestrin_dsp_tests
                  "--gtest_filter=*Equivalence*:FiniteGuard.*:BlockLevels.*:SingleSine.*:Saturator*:SMACore.*")
    else()
        add_test (NAME kestrin_dsp_tests COMMAND kestrin_dsp_tests)
    endif()
endif()
