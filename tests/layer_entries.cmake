# Each layer shows the one above it its entry only: the program's main.cpp, preprocessed as it is
# built, must declare no class of the fast draw or the raster layer under it.
#
#   cmake -DCOMPILER=... -DSOURCE_DIR=... -DINCLUDES=... -P layer_entries.cmake
separate_arguments(include_flags UNIX_COMMAND "${INCLUDES}")
execute_process(
    COMMAND ${COMPILER} -std=c++20 -E -I${SOURCE_DIR}/src ${include_flags}
            ${SOURCE_DIR}/src/app/main.cpp
    OUTPUT_VARIABLE preprocessed
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "main.cpp did not preprocess (status ${status})")
endif()
set(hidden FigureDraw ChordSelection SpreadOrder RimFilter ChordPen CoverageMask)
foreach(name IN LISTS hidden)
    string(REGEX MATCH "(^|\n)(class|struct) ${name}[ \n{]" found "${preprocessed}")
    if(found)
        message(FATAL_ERROR "main.cpp sees ${name}, which its layer keeps to itself")
    endif()
endforeach()
string(REGEX MATCH "DrawCounts" counts "${preprocessed}")
if(NOT counts)
    message(FATAL_ERROR "main.cpp no longer sees the draw's counts: is it preprocessed at all?")
endif()
message(STATUS "main.cpp sees no class of the fast draw or the raster layer")
