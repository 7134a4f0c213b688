# Reruns the artwork generator into a scratch tree (with the committed font) and compares every image,
# the contact sheet and the list of printed marks with the committed files.
#   cmake -DGENERATOR=<exe> -DSOURCE_DIR=<repo> -DSCRATCH_DIR=<dir> -P CheckReproducible.cmake
file (REMOVE_RECURSE "${SCRATCH_DIR}")
file (MAKE_DIRECTORY "${SCRATCH_DIR}/source/gui/resources" "${SCRATCH_DIR}/docs")
file (GLOB fonts "${SOURCE_DIR}/source/gui/resources/*.ttf")
file (COPY ${fonts} DESTINATION "${SCRATCH_DIR}/source/gui/resources")
execute_process (COMMAND "${GENERATOR}" "${SCRATCH_DIR}" RESULT_VARIABLE result OUTPUT_QUIET)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "the artwork generator failed: ${result}")
endif()
file (GLOB images RELATIVE "${SCRATCH_DIR}" "${SCRATCH_DIR}/source/gui/resources/*.png")
foreach (name ${images} docs/artwork-contact-sheet.png docs/artwork-marks.json)
    execute_process (COMMAND "${CMAKE_COMMAND}" -E compare_files "${SCRATCH_DIR}/${name}" "${SOURCE_DIR}/${name}"
                     RESULT_VARIABLE differs)
    if (NOT differs EQUAL 0)
        message (FATAL_ERROR "${name} is not what the generator draws: rerun kestrin-draw-artwork")
    endif()
endforeach()
file (REMOVE_RECURSE "${SCRATCH_DIR}")
