# `cmake --install build` puts the plug-ins where Linux hosts look for them, the standalone
# application and the renderer in bin, a desktop entry with its icon, the user guides and the factory
# presets. The layout is chosen when the install runs (cmake/InstallKestrin.cmake), so that
# `cmake --install build --prefix P` and a packager's DESTDIR work from one configured build.
#
# Uninstall: `cmake --build build --target uninstall`, or `bash scripts/uninstall.sh [PREFIX]`; both
# read the list of installed files that the install left in <prefix>/share/kestrin.

if (NOT UNIX OR APPLE)
    return()
endif()

# A user's build installs into ~/.local by default, root's into /usr/local.
if (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    execute_process (COMMAND id -u OUTPUT_VARIABLE KESTRIN_UID OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if (NOT KESTRIN_UID STREQUAL "0" AND NOT KESTRIN_UID STREQUAL "")
        set (CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
    endif()
endif()

set (KESTRIN_USER_GUIDE_DIR "${CMAKE_BINARY_DIR}/user-guides")

install (CODE "
    set (KESTRIN_VST3_BUNDLE \"$<TARGET_FILE_DIR:Kestrin_VST3>/../..\")
    set (KESTRIN_LV2_BUNDLE \"$<TARGET_FILE_DIR:Kestrin_LV2>\")
    set (KESTRIN_STANDALONE \"$<TARGET_FILE:Kestrin_Standalone>\")
    set (KESTRIN_RENDER \"$<TARGET_FILE:kestrin-render>\")
    set (KESTRIN_USER_GUIDES \"${KESTRIN_USER_GUIDE_DIR}\")
    set (KESTRIN_SOURCE_DIR \"${PROJECT_SOURCE_DIR}\")
    set (KESTRIN_BINARY_DIR \"${CMAKE_BINARY_DIR}\")
    include (\"${PROJECT_SOURCE_DIR}/cmake/InstallKestrin.cmake\")
")

add_custom_target (uninstall
    COMMAND "${CMAKE_COMMAND}" "-DPREFIX=${CMAKE_INSTALL_PREFIX}" -P "${PROJECT_SOURCE_DIR}/cmake/UninstallKestrin.cmake"
    COMMENT "Removing what the last install into ${CMAKE_INSTALL_PREFIX} put there"
    VERBATIM)

if (KESTRIN_BUILD_TESTS)
    add_test (NAME install.roundtrip
        COMMAND bash "${PROJECT_SOURCE_DIR}/tests/tools/check-install.sh" "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
    set_tests_properties (install.roundtrip PROPERTIES LABELS install RUN_SERIAL TRUE)
endif()
