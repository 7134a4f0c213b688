# Cross build for 64-bit ARM Linux with Debian's cross compiler and multiarch libraries; the tests
# run under qemu-user. Used with -DKESTRIN_DSP_ONLY=ON (see cmake/KestrinDspOnly.cmake).
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR aarch64)
set (CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set (CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set (CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set (CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# Libraries and their package configurations for the target come from /usr/lib/aarch64-linux-gnu.
# The framework's package holds only sources and host tools: the host's own serves.
if (NOT JUCE_DIR)
    file (GLOB KESTRIN_HOST_JUCE_CONFIGS /usr/lib/*-linux-gnu/cmake/JUCE-*/JUCEConfig.cmake)
    if (KESTRIN_HOST_JUCE_CONFIGS)
        list (GET KESTRIN_HOST_JUCE_CONFIGS 0 KESTRIN_HOST_JUCE_CONFIG)
        get_filename_component (JUCE_DIR "${KESTRIN_HOST_JUCE_CONFIG}" DIRECTORY)
        set (JUCE_DIR "${JUCE_DIR}" CACHE PATH "The host's JUCE package configuration")
    endif()
endif()
