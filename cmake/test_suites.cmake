# Included by CTest as it reads the tests (tarvine_test_program in cmake/modules.cmake writes the
# file that sets the variables below and includes this one): registers the tests of one test
# program, one CTest test per GoogleTest suite, PROGRAM.SUITE, which runs the suite's tests in one
# process. A process of its own for each test cost the sanitizers' start and leak check each time,
# about a quarter of a second of processor time, a quarter of all the tests' time. A test that
# needs a fresh process state makes it itself: it forks (TARVINE_IN_CHILD_PROCESS, bounded_child,
# death tests) and restores what it changed in the parent (scoped_environment, the game it set).
#
# The program lists its tests only when it is newer than the list, so a new test or suite is taken
# without any list to edit. Each test still has a home of its own: the suite's process names in
# TARVINE_TEST_HOMES the folder below which the test main sets HOME (and XDG_DATA_HOME) for each
# test, named after the test as a C identifier (tarvine/testing/tests/main/test_main.cpp).
#
# Variables: program, executable, label (may be empty), test_homes, tests_file.
if(NOT EXISTS "${executable}")
  add_test(${program}_NOT_BUILT ${program}_NOT_BUILT)
  return()
endif()

if(NOT EXISTS "${tests_file}" OR NOT "${tests_file}" IS_NEWER_THAN "${executable}"
    OR NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_PARENT_LIST_FILE}"
    OR NOT "${tests_file}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  execute_process(COMMAND "${executable}" --gtest_list_tests
    TIMEOUT 60
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${executable} --gtest_list_tests failed (${result}):\n${output}${errors}")
  endif()
  # Parameterised tests carry a comment after their name ("  # GetParam() = ..."), which may hold
  # any character; the names themselves are identifiers joined by '/'.
  string(REGEX REPLACE " +#[^\n]*" "" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*)\\.$")
      set(suite "${CMAKE_MATCH_1}")
      list(APPEND suites "${suite}")
      set(count_${suite} 0)
    elseif(line MATCHES "^  [^ ]")
      math(EXPR count_${suite} "${count_${suite}} + 1")
    endif()
  endforeach()

  set(script "")
  foreach(suite IN LISTS suites)
    set(test "${program}.${suite}")
    string(MAKE_C_IDENTIFIER "${test}" home)
    set(home "${test_homes}/${home}")
    # The limit turns a hang into a failure: the longest tests take a minute alone under the
    # sanitizers and five times that on a machine running four times as many tests as it has
    # cores; a whole program runs twice in an hour (the "repeat" tests), and so does any suite.
    math(EXPR timeout "${count_${suite}} * 900")
    if(timeout GREATER 3600)
      set(timeout 3600)
    endif()
    string(APPEND script
      "add_test([==[${test}]==] [==[${executable}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${timeout}"
      " FIXTURES_REQUIRED test_home ENVIRONMENT [==[SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;"
      "TZ=UTC;HOME=${home};XDG_DATA_HOME=${home}/.local/share;TARVINE_TEST_HOMES=${test_homes}]==])\n")
    if(label)
      string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES LABELS ${label})\n")
    endif()
  endforeach()
  file(WRITE "${tests_file}" "${script}")
endif()
include("${tests_file}")
