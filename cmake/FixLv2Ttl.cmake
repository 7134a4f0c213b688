# Corrects the LV2 data that JUCE 7.0.5's generator (juce_lv2_helper) writes into the bundle, so
# that sord_validate/lv2_validate with the LV2 schemas pass. Run after the generator, as a
# post-build step of the LV2 target:  cmake -DBUNDLE=<.lv2 folder> -DURI=<plug-in URI> -P FixLv2Ttl.cmake
# Each edit is an exact text replacement of what the generator writes; when a replacement finds
# nothing (already corrected, or another JUCE version) the file is left as it is.

function (replace_in file from to)
    file (READ "${file}" text)
    string (FIND "${text}" "${from}" at)
    if (at GREATER_EQUAL 0)
        string (REPLACE "${from}" "${to}" text "${text}")
        file (WRITE "${file}.tmp" "${text}")
        file (RENAME "${file}.tmp" "${file}")   # atomic
    endif()
endfunction()

if (NOT BUNDLE OR NOT URI)
    message (FATAL_ERROR "FixLv2Ttl.cmake needs -DBUNDLE and -DURI")
endif()

set (dsp "${BUNDLE}/dsp.ttl")
set (ui "${BUNDLE}/ui.ttl")
set (tab "\t")

# doap:maintainer and doap:release belong to a doap:Project: the plug-in is one.
replace_in ("${dsp}" "<${URI}>\n${tab}ui:ui <${URI}:UI> ;\n${tab}a lv2:Plugin ;"
                     "<${URI}>\n${tab}ui:ui <${URI}:UI> ;\n${tab}a lv2:Plugin , doap:Project ;")

# The bypass parameter is a patch property, not a port: lv2:portProperty does not apply to it.
# Its two scale points ("Off", "On") already say what it is.
replace_in ("${dsp}" "${tab}lv2:portProperty lv2:enumeration , lv2:toggled ;\n" "")

# The program number the generated preset stores is a state property of this plug-in: declare it.
file (READ "${dsp}" text)
string (FIND "${text}" "<${URI}:Program>\n" declared)
if (declared LESS 0)
    file (APPEND "${dsp}" "\n<${URI}:Program>\n${tab}a rdf:Property ;\n${tab}rdfs:label \"Program\" ;\n${tab}rdfs:range xsd:int .\n")
    replace_in ("${dsp}" "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n"
                         "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n")
endif()

# In the UI data, ui:noUserResize is a feature (not extension data) and opts:interface is extension
# data (not a feature); each already also appears in its right list.
replace_in ("${ui}" "${tab}${tab}opts:interface ,\n${tab}${tab}ui:noUserResize ,\n${tab}${tab}ui:resize ;"
                    "${tab}${tab}opts:interface ,\n${tab}${tab}ui:resize ;")
replace_in ("${ui}" "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:interface ,\n${tab}${tab}opts:options ;"
                    "${tab}${tab}ui:noUserResize ,\n${tab}${tab}opts:options ;")
