# Runs inside `cmake --install`: CMAKE_INSTALL_PREFIX is the prefix of this install (also when given
# with --prefix), DESTDIR a packager's staging root. The KESTRIN_* paths come from KestrinInstall.cmake.
#
# Layout for the current user's prefix (~/.local):
#   ~/.vst3/Kestrin.vst3, ~/.lv2/Kestrin.lv2, ~/.local/bin/{Kestrin,kestrin-render}, ~/.local/share/…
#   and the guides and factory presets in the user's Orvane/Kestrin folder, where the plug-in reads them.
# Any other prefix (/usr/local, /usr with DESTDIR):
#   <prefix>/lib/vst3, <prefix>/lib/lv2, <prefix>/bin, <prefix>/share/…; the guides and presets stay in
#   <prefix>/share (a system install cannot write into every user's documents folder).
#
# Every file written is listed in <prefix>/share/kestrin/install-manifest.txt for the uninstall:
#   file<TAB>path                   removed by the uninstall
#   user-file<TAB>sha256<TAB>path   in the user's documents: removed only while unchanged
#   dir<TAB>path                    created by an install: removed when empty

set (prefix "${CMAKE_INSTALL_PREFIX}")
string (REGEX REPLACE "/+$" "" prefix "${prefix}")
set (stage "$ENV{DESTDIR}")

set (userLayout OFF)
if (DEFINED ENV{HOME} AND "$ENV{DESTDIR}" STREQUAL "")
    get_filename_component (homeLocal "$ENV{HOME}/.local" ABSOLUTE)
    get_filename_component (prefixAbsolute "${prefix}" ABSOLUTE)
    if (prefixAbsolute STREQUAL homeLocal)
        set (userLayout ON)
    endif()
endif()

if (userLayout)
    set (vst3Dir "$ENV{HOME}/.vst3")
    set (lv2Dir "$ENV{HOME}/.lv2")
else()
    set (vst3Dir "${prefix}/lib/vst3")
    set (lv2Dir "${prefix}/lib/lv2")
endif()
set (binDir "${prefix}/bin")
set (dataDir "${prefix}/share/kestrin")
set (docDir "${prefix}/share/doc/kestrin")
set (manifest "${dataDir}/install-manifest.txt")

# The user's documents folder as the plug-in finds it: XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs
# when it names an existing folder, else ~/Documents.
function (kestrin_documents_folder out)
    set (folder "$ENV{HOME}/Documents")
    if (EXISTS "$ENV{HOME}/.config/user-dirs.dirs")
        file (STRINGS "$ENV{HOME}/.config/user-dirs.dirs" lines REGEX "^[ \t]*XDG_DOCUMENTS_DIR")
        foreach (line IN LISTS lines)
            string (REGEX REPLACE "^[^=]*=[ \t]*\"?([^\"]*)\"?[ \t]*$" "\\1" value "${line}")
            string (REPLACE "$HOME" "$ENV{HOME}" value "${value}")
            if (IS_DIRECTORY "${value}")
                set (folder "${value}")
                break()
            endif()
        endforeach()
    endif()
    set (${out} "${folder}" PARENT_SCOPE)
endfunction()

set (manifestLines "")
set (createdDirs "")

# The directories an install creates are remembered, so that the uninstall can remove them once
# empty; a reinstall keeps the ones an earlier install created.
if (EXISTS "${stage}${manifest}")
    file (STRINGS "${stage}${manifest}" oldLines REGEX "^dir\t")
    foreach (line IN LISTS oldLines)
        string (REGEX REPLACE "^dir\t" "" dir "${line}")
        if (IS_DIRECTORY "${stage}${dir}")
            list (APPEND createdDirs "${dir}")
        endif()
    endforeach()
endif()

function (kestrin_make_dir dir)
    if (NOT dir STREQUAL "/" AND NOT dir STREQUAL "" AND NOT IS_DIRECTORY "${stage}${dir}")
        get_filename_component (parent "${dir}" DIRECTORY)
        if (NOT parent STREQUAL dir)
            kestrin_make_dir ("${parent}")
        endif()
        file (MAKE_DIRECTORY "${stage}${dir}")
        set (createdDirs ${createdDirs} "${dir}")
    endif()
    set (createdDirs ${createdDirs} PARENT_SCOPE)
endfunction()

# Copies one file to a full destination path and records it.
function (kestrin_install_file source destination)
    get_filename_component (dir "${destination}" DIRECTORY)
    get_filename_component (name "${destination}" NAME)
    kestrin_make_dir ("${dir}")
    message (STATUS "Installing: ${stage}${destination}")
    file (COPY_FILE "${source}" "${stage}${destination}")
    if (ARGN STREQUAL "EXECUTABLE")
        file (CHMOD "${stage}${destination}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
              GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
        file (CHMOD "${stage}${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    set (manifestLines ${manifestLines} "file\t${destination}" PARENT_SCOPE)
    set (createdDirs ${createdDirs} PARENT_SCOPE)
endfunction()

# Copies a bundle folder; the old bundle goes first, so nothing of an older build stays inside.
function (kestrin_install_bundle source destinationParent)
    get_filename_component (source "${source}" ABSOLUTE)
    get_filename_component (bundleName "${source}" NAME)
    set (target "${destinationParent}/${bundleName}")
    if (IS_DIRECTORY "${stage}${target}")
        file (REMOVE_RECURSE "${stage}${target}")
    endif()
    file (GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source}" "${source}/*")
    list (SORT files)
    foreach (relative IN LISTS files)
        if (IS_SYMLINK "${source}/${relative}")
            continue()
        endif()
        set (mode "")
        if (relative MATCHES "\\.so$")
            set (mode EXECUTABLE)
        endif()
        kestrin_install_file ("${source}/${relative}" "${target}/${relative}" ${mode})
    endforeach()
    # The bundle folder itself is the install's own, also when its parent was there before.
    list (FIND createdDirs "${target}" known)
    if (known EQUAL -1)
        set (createdDirs ${createdDirs} "${target}")
    endif()
    set (manifestLines ${manifestLines} PARENT_SCOPE)
    set (createdDirs ${createdDirs} PARENT_SCOPE)
endfunction()

# A file for the user's documents folder: never replaces a file of the same name that differs (the
# user's own preset or an edited copy); an identical one is adopted as installed.
function (kestrin_install_user_file source destination)
    file (SHA256 "${source}" hash)
    if (EXISTS "${destination}")
        file (SHA256 "${destination}" existingHash)
        if (NOT existingHash STREQUAL hash)
            message (STATUS "Kept (a different file of that name is there): ${destination}")
            return()
        endif()
        message (STATUS "Up-to-date: ${destination}")
    else()
        get_filename_component (dir "${destination}" DIRECTORY)
        kestrin_make_dir ("${dir}")
        message (STATUS "Installing: ${destination}")
        file (COPY_FILE "${source}" "${destination}")
        file (CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    set (manifestLines ${manifestLines} "user-file\t${hash}\t${destination}" PARENT_SCOPE)
    set (createdDirs ${createdDirs} PARENT_SCOPE)
endfunction()

kestrin_install_bundle ("${KESTRIN_VST3_BUNDLE}" "${vst3Dir}")
kestrin_install_bundle ("${KESTRIN_LV2_BUNDLE}" "${lv2Dir}")
kestrin_install_file ("${KESTRIN_STANDALONE}" "${binDir}/Kestrin" EXECUTABLE)
kestrin_install_file ("${KESTRIN_RENDER}" "${binDir}/kestrin-render" EXECUTABLE)

# Desktop entry and icon of the standalone application.
set (KESTRIN_BINARY "${binDir}/Kestrin")
configure_file ("${KESTRIN_SOURCE_DIR}/packaging/kestrin.desktop.in" "${CMAKE_CURRENT_BINARY_DIR}/kestrin.desktop" @ONLY)
kestrin_install_file ("${CMAKE_CURRENT_BINARY_DIR}/kestrin.desktop" "${prefix}/share/applications/kestrin.desktop")
kestrin_install_file ("${KESTRIN_SOURCE_DIR}/packaging/kestrin.svg" "${prefix}/share/icons/hicolor/scalable/apps/kestrin.svg")

kestrin_install_file ("${KESTRIN_SOURCE_DIR}/LICENSE" "${docDir}/LICENSE")
kestrin_install_file ("${KESTRIN_SOURCE_DIR}/source/gui/resources/Roboto-Medium-LICENSE.txt" "${docDir}/Roboto-Medium-LICENSE.txt")

file (GLOB guides "${KESTRIN_USER_GUIDES}/Kestrin User Guide-*.pdf")
list (SORT guides)
if (NOT guides)
    message (WARNING "No user guides in ${KESTRIN_USER_GUIDES}: build the kestrin_user_guides target (needs weasyprint)")
endif()
file (GLOB presets "${KESTRIN_SOURCE_DIR}/presets/*.K318Preset")
list (SORT presets)

foreach (guide IN LISTS guides)
    get_filename_component (name "${guide}" NAME)
    kestrin_install_file ("${guide}" "${docDir}/${name}")
endforeach()
foreach (preset IN LISTS presets)
    get_filename_component (name "${preset}" NAME)
    kestrin_install_file ("${preset}" "${dataDir}/presets/${name}")
endforeach()

if (userLayout)
    kestrin_documents_folder (documents)
    set (kestrinFolder "${documents}/Orvane/Kestrin")
    foreach (guide IN LISTS guides)
        get_filename_component (name "${guide}" NAME)
        kestrin_install_user_file ("${guide}" "${kestrinFolder}/User Guides/${name}")
    endforeach()
    foreach (preset IN LISTS presets)
        get_filename_component (name "${preset}" NAME)
        kestrin_install_user_file ("${preset}" "${kestrinFolder}/Presets/${name}")
    endforeach()
endif()

kestrin_make_dir ("${dataDir}")
list (REMOVE_DUPLICATES createdDirs)
foreach (dir IN LISTS createdDirs)
    list (APPEND manifestLines "dir\t${dir}")
endforeach()
list (APPEND manifestLines "file\t${manifest}")
string (REPLACE ";" "\n" manifestText "${manifestLines}")
message (STATUS "Installing: ${stage}${manifest}")
file (WRITE "${stage}${manifest}" "${manifestText}\n")
