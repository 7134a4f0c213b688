# Reruns the band table fitter into a scratch tree and compares its output with the committed tables.
#   cmake -DFITTER=<exe> -DSOURCE_DIR=<repo> -DSCRATCH_DIR=<dir> -P CheckReproducible.cmake
file (REMOVE_RECURSE "${SCRATCH_DIR}")
file (MAKE_DIRECTORY "${SCRATCH_DIR}/source/core")
execute_process (COMMAND "${FITTER}" "${SCRATCH_DIR}" RESULT_VARIABLE result OUTPUT_QUIET)
if (NOT result EQUAL 0)
    message (FATAL_ERROR "the fitter failed: ${result}")
endif()
foreach (name BandTables.h BandTables.cpp)
    execute_process (COMMAND "${CMAKE_COMMAND}" -E compare_files
                             "${SCRATCH_DIR}/source/core/${name}" "${SOURCE_DIR}/source/core/${name}"
                     RESULT_VARIABLE differs)
    if (NOT differs EQUAL 0)
        message (FATAL_ERROR "source/core/${name} is not what the fitter writes: rerun kestrin-fit-band-tables")
    endif()
endforeach()
