# Builds the program and its packaging from the sources in a fresh build tree, then builds again
# with nothing changed: the second build must run no command. A step whose output never becomes
# newer than its inputs (gzip, for one, gives what it writes its source's time) would otherwise
# run on every build.
#
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DGENERATOR=... -P no_op_build.cmake
foreach(variable SOURCE_DIR BUILD_DIR GENERATOR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "no_op_build.cmake: ${variable} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${BUILD_DIR}")
execute_process(
    COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
            -DCMAKE_BUILD_TYPE=Release -DPOLYPULSE_TESTS=OFF
    OUTPUT_VARIABLE configured ERROR_VARIABLE configured RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring failed:\n${configured}")
endif()

# A command that the build runs shows as one of these lines, whichever generator writes them.
set(command_line "(Generating|Building|Linking) ")

function(build into)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}"
        OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "the build failed:\n${output}")
    endif()
    set(${into} "${output}" PARENT_SCOPE)
endfunction()

build(first)
# The first build must show what the second is checked for, or the check could never fail.
foreach(expected "Generating changelog.gz" "Building CXX object")
    string(FIND "${first}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the first build shows no \"${expected}\" line:\n${first}")
    endif()
endforeach()

build(second)
string(REGEX MATCHALL "[^\n]*${command_line}[^\n]*" commands "${second}")
if(commands)
    list(JOIN commands "\n" commands)
    message(FATAL_ERROR "a second build with nothing changed ran commands:\n${commands}")
endif()
file(REMOVE_RECURSE "${BUILD_DIR}")
