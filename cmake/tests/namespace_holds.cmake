# Which sources the fuzz replay and the benchmarks' shared program can compile inside a
# namespace of their own (tarvine_namespace_holds, cmake/modules.cmake), judged on a source of
# each kind. Run as `cmake -DSCRATCH=DIR -P cmake/tests/namespace_holds.cmake`: it writes the
# sources into DIR, removes DIR at the end, and fails naming every source judged wrongly.
include(${CMAKE_CURRENT_LIST_DIR}/../modules.cmake)

if(NOT SCRATCH)
  message(FATAL_ERROR "usage: cmake -DSCRATCH=DIR -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

set(wrong "")
# judged(NAME TEXT HELD): whether a source holding TEXT is held.
function(judged name text variable)
  string(MAKE_C_IDENTIFIER "${name}" file)
  file(WRITE ${SCRATCH}/${file}.cpp "${text}")
  tarvine_namespace_holds(${SCRATCH}/${file}.cpp held)
  set(${variable} ${held} PARENT_SCOPE)
endfunction()
function(held name text)
  judged("${name}" "${text}" held)
  if(NOT held)
    list(APPEND wrong "${name}: refused, though a namespace holds it")
    set(wrong "${wrong}" PARENT_SCOPE)
  endif()
endfunction()
# refused(NAME WHY TEXT): WHY says what would go wrong inside the namespace.
function(refused name why text)
  judged("${name}" "${text}" held)
  if(held)
    list(APPEND wrong "${name}: held, though ${why}")
    set(wrong "${wrong}" PARENT_SCOPE)
  endif()
endfunction()

held("includes, then code" "#include <vector>\n\nint twice(int n) { return 2 * n; }\n")
held("a conditional after the includes"
  "#include <vector>\n#if defined(__linux__)\nint linux_only;\n#endif\n")
held("an anonymous namespace" "#include <vector>\nnamespace {\nint kept;\n}\n")
set(hoisted "its include would be hoisted to the top of the written file without its condition")
refused("an include after #if" "${hoisted}"
  "#include <vector>\n#if defined(__SANITIZE_ADDRESS__)\n#include <sanitizer/lsan_interface.h>\n#endif\n")
refused("an include after #ifdef" "${hoisted}" "#ifdef TARVINE_X\n#include <cstdio>\n#endif\n")
refused("an include after #if, both indented" "${hoisted}"
  "#include <vector>\n  #  if X\n  #  include <cstdio>\n  #  endif\n")
refused("a named namespace" "inside another namespace it would be a new one"
  "#include <vector>\nnamespace tarvine {\nint kept;\n}\n")
refused("the C library's environ" "a namespace would declare another variable"
  "#include <vector>\nextern char** environ;\n")
refused("a replaced operator new" "no namespace may hold the allocation functions"
  "#include <new>\nvoid* operator new(std::size_t size) { return nullptr; }\n")

file(REMOVE_RECURSE ${SCRATCH})
if(wrong)
  list(JOIN wrong "\n" shown)
  message(FATAL_ERROR "${shown}")
endif()
