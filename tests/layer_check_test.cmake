# The layer check over a small tree holding a back-include in each spelling, also from a folder
# inside a layer, beside includes that are allowed: it must fail, and name exactly the five that
# point up.
#   cmake -DCHECK=<check_layers.cmake> -DFIXTURE=<tree> -DSTAMP=<scratch file> -P this
file(REMOVE ${STAMP})
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${FIXTURE} "-DLAYERS=platform;core;drawing;window"
    -DSTAMP=${STAMP} -P ${CHECK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0 OR EXISTS ${STAMP})
    message(FATAL_ERROR "the check passed a tree with back-includes:\n${out}")
endif()
set(expected
    "core/angle_up.h (core) includes window/: #include <window/form.h>"
    "core/climbs_up.cpp (core) includes drawing/: #include \"../drawing/picture.h\""
    "core/through_own.h (core) includes window/: #  include \"core/../window/form.h\""
    "core/frame/nested_up.cpp (core) includes window/: #include \"window/form.h\""
    "core/frame/nested_up.cpp (core) includes drawing/: #include \"../../drawing/picture.h\"")
foreach(line IN LISTS expected)
    string(FIND "${out}" "${line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the check did not report\n  ${line}\nIt said:\n${out}")
    endif()
endforeach()
string(REGEX MATCHALL "\\(([a-z]+)\\) includes" reported "${out}")
list(LENGTH reported count)
if(NOT count EQUAL 5)
    message(FATAL_ERROR "the check reported ${count} includes instead of 5:\n${out}")
endif()
