# Corrects the LV2 data that JUCE 7.0.5's generator (juce_lv2_helper) writes into the bundle, so that
# hosts see Kestrin as it is and sord_validate/lv2_validate with the LV2 schemas pass. Run after the
# generator, as a post-build step of the LV2 target:
#   cmake -DBUNDLE=<.lv2 folder> -DURI=<plug-in URI> -DBYPASS_ID=<id> -DOUTPUT_ID=<id> -P FixLv2Ttl.cmake
#
# - The class is lv2:EQPlugin. The maintainer and release move to the plug-in's doap:Project (a
#   plug-in is not a doap:Project, and listing that class made hosts show doap's label as the class).
# - Licence: GPL-3.0-or-later.
# - A stepped parameter's scale points carry the parameter's own values (the generator writes
#   normalised ones while the property's range is in steps). lv2:portProperty belongs to ports, so
#   the generator's lv2:enumeration on properties goes; the labelled scale points stay.
# - "M. Out" is in decibels.
# - The bypass is the host's enabled port alone: the bypass parameter is not offered as a property.
# - No preset: the generator's one program preset has an empty name and restores nothing.
# Each file is processed in blocks (the generator separates statements by blank lines); a block
# that is already corrected passes through unchanged, so running the script twice changes nothing.

cmake_minimum_required (VERSION 3.22)

if (NOT BUNDLE OR NOT URI OR NOT BYPASS_ID OR NOT OUTPUT_ID)
    message (FATAL_ERROR "FixLv2Ttl.cmake needs -DBUNDLE, -DURI, -DBYPASS_ID and -DOUTPUT_ID")
endif()

set (tab "\t")
set (licence "<https://spdx.org/licenses/GPL-3.0-or-later>")
set (project "<${URI}:project>")

# Cuts the bracketed statement that starts with `head` out of `text`; the statement goes to `out`.
function (cut_statement text_var head out_var)
    set (text "${${text_var}}")
    set (statement "")
    string (FIND "${text}" "${head}" begin)
    if (begin GREATER_EQUAL 0)
        string (SUBSTRING "${text}" ${begin} -1 tail)
        string (FIND "${tail}" "\n${tab}] ;\n" close)
        if (close GREATER_EQUAL 0)
            math (EXPR length "${close} + 6")
            string (SUBSTRING "${tail}" 0 ${length} statement)
            string (REPLACE "${statement}" "" text "${text}")
        endif()
    endif()
    set (${text_var} "${text}" PARENT_SCOPE)
    set (${out_var} "${statement}" PARENT_SCOPE)
endfunction()

# Numbers a parameter's scale points min, min + 1, … in the order the generator wrote them (step 0
# first).
function (number_scale_points block_var)
    set (block "${${block_var}}")
    if (NOT block MATCHES "lv2:minimum (-?[0-9]+)(\\.0*)? ")
        return()
    endif()
    set (value ${CMAKE_MATCH_1})
    set (result "")
    set (rest "${block}")
    while (TRUE)
        string (FIND "${rest}" "rdf:value " at)
        if (at LESS 0)
            break()
        endif()
        math (EXPR after "${at} + 10")
        string (SUBSTRING "${rest}" 0 ${after} head)
        string (SUBSTRING "${rest}" ${after} -1 rest)
        string (FIND "${rest}" " ;" end)
        string (SUBSTRING "${rest}" ${end} -1 rest)
        string (APPEND result "${head}${value}")
        math (EXPR value "${value} + 1")
    endwhile()
    set (${block_var} "${result}${rest}" PARENT_SCOPE)
endfunction()

function (fix_dsp_block block_var)
    set (block "${${block_var}}")

    if (block MATCHES "^plug:([A-Za-z0-9_]+)\n${tab}a lv2:Parameter ;")
        set (id "${CMAKE_MATCH_1}")
        if (id STREQUAL BYPASS_ID)
            set (block "")
        else()
            string (REPLACE "${tab}lv2:portProperty lv2:enumeration , lv2:toggled ;\n" "" block "${block}")
            string (REPLACE "${tab}lv2:portProperty lv2:enumeration ;\n" "" block "${block}")
            number_scale_points (block)
            if (id STREQUAL OUTPUT_ID AND NOT block MATCHES "units:unit")
                string (REPLACE "${tab}rdfs:range atom:Float ;\n" "${tab}rdfs:range atom:Float ;\n${tab}units:unit units:db ;\n"
                        block "${block}")
            endif()
        endif()
    elseif (block MATCHES "^<${URI}>\n" AND block MATCHES "${tab}a lv2:Plugin ;\n")
        cut_statement (block "${tab}doap:maintainer [" maintainer)
        cut_statement (block "${tab}doap:release [" release)
        string (REPLACE "${tab}a lv2:Plugin ;\n"
                        "${tab}a lv2:EQPlugin ;\n${tab}lv2:project ${project} ;\n${tab}doap:license ${licence} ;\n"
                        block "${block}")
        string (REPLACE "\n${tab}${tab}plug:${BYPASS_ID} ," "" block "${block}")
        string (REPLACE " ,\n${tab}${tab}plug:${BYPASS_ID} ;" " ;" block "${block}")

        set (about "${project}\n${tab}a doap:Project ;\n${tab}doap:name \"Kestrin\" ;\n${tab}doap:license ${licence} ;\n${maintainer}${release}")
        string (REGEX REPLACE " ;\n$" " .\n" about "${about}")
        set (block "${about}\n${block}")
    endif()

    set (${block_var} "${block}" PARENT_SCOPE)
endfunction()

function (fix_manifest_block block_var)
    if ("${${block_var}}" MATCHES "^<${URI}:preset[0-9]+>\n")
        set (${block_var} "" PARENT_SCOPE)
    endif()
endfunction()

# Runs `fixer` over every block of `file` and writes the result atomically when it changed.
function (fix_file file fixer)
    file (READ "${file}" text)
    set (result "")
    set (rest "${text}")
    while (NOT rest STREQUAL "")
        string (FIND "${rest}" "\n\n" at)
        if (at LESS 0)
            set (block "${rest}")
            set (rest "")
        else()
            math (EXPR next "${at} + 2")
            string (SUBSTRING "${rest}" 0 ${next} block)
            string (SUBSTRING "${rest}" ${next} -1 rest)
        endif()
        cmake_language (CALL ${fixer} block)
        string (APPEND result "${block}")
    endwhile()
    if (NOT result STREQUAL text)
        file (WRITE "${file}.tmp" "${result}")
        file (RENAME "${file}.tmp" "${file}")
    endif()
endfunction()

fix_file ("${BUNDLE}/dsp.ttl" fix_dsp_block)
fix_file ("${BUNDLE}/manifest.ttl" fix_manifest_block)

# In the UI data, ui:noUserResize is a feature (not extension data) and opts:interface is extension
# data (not a feature); each already also appears in its right list.
function (replace_in file from to)
    file (READ "${file}" text)
    string (FIND "${text}" "${from}" at)
    if (at GREATER_EQUAL 0)
        string (REPLACE "${from}" "${to}" text "${text}")
        file (WRITE "${file}.tmp" "${text}")
        file (RENAME "${file}.tmp" "${file}")
    endif()
endfunction()

set (ui "${BUNDLE}/ui.ttl")
replace_in ("${ui}" "${tab}${tab}opts:interface ,\n${tab}${tab}ui:noUserResize ,\n${tab}${tab}ui:resize ;"
                    "${tab}${tab}opts:interface ,\n${tab}${tab}ui:resize ;")
replace_in ("${ui}" "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:interface ,\n${tab}${tab}opts:options ;"
                    "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:options ;")
