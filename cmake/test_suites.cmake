# Included by CTest as it reads the tests (tarvine_test_program in cmake/modules.cmake writes the
# file that sets the variables below and includes this one): registers the tests of one test
# program as CTest tests that each run a batch of its GoogleTest suites in one process. A process
# under the sanitizers costs its start (the sanitizers' own, SDL's shared libraries) and the leak
# check at its end, 0.15-0.35 processor seconds here: a process of its own for each test cost a
# quarter of all the tests' time, one for each suite still some 400 processes. A test that needs a
# fresh process state makes it itself: it forks (TARVINE_IN_CHILD_PROCESS, bounded_child, death
# tests) and restores what it changed in the parent (scoped_environment, the game it set); every
# program passes run whole in one process, twice over (the "repeat" tests), so no suite needs a
# process of its own.
#
# The program lists its tests only when it is newer than the list, so a new test or suite is taken
# without any list to edit. Each test still has a home of its own: the batch's process names in
# TARVINE_TEST_HOMES the folder below which the test main sets HOME (and XDG_DATA_HOME) for each
# test, named after the test as a C identifier (tarvine/testing/tests/main/test_main.cpp).
#
# Variables: program, executable, label (may be empty), test_homes, tests_file.

# Appends to script the CTest test that runs the suites in batch, batch_count tests, in one
# process: PROGRAM.SUITE for a suite alone, else PROGRAM.FIRST..LAST, its first and last suite in
# the order --gtest_list_tests prints them (the test's output shows the filter and each suite).
function(test_suites_add_batch)
  list(GET batch 0 first)
  list(GET batch -1 last)
  if(first STREQUAL last)
    set(test "${program}.${first}")
  else()
    set(test "${program}.${first}..${last}")
  endif()
  list(JOIN batch ".*:" filter)
  string(MAKE_C_IDENTIFIER "${test}" home)
  set(home "${test_homes}/${home}")
  # The limit turns a hang into a failure: the longest tests take a minute alone under the
  # sanitizers and five times that on a machine running four times as many tests as it has
  # cores; a whole program runs twice in an hour (the "repeat" tests), and so does any batch.
  math(EXPR timeout "${batch_count} * 900")
  if(timeout GREATER 3600)
    set(timeout 3600)
  endif()
  string(APPEND script
    "add_test([==[${test}]==] [==[${executable}]==] [==[--gtest_filter=${filter}.*]==])\n"
    "set_tests_properties([==[${test}]==] PROPERTIES TIMEOUT ${timeout}"
    " FIXTURES_REQUIRED test_home ENVIRONMENT [==[SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;"
    "TZ=UTC;HOME=${home};XDG_DATA_HOME=${home}/.local/share;TARVINE_TEST_HOMES=${test_homes}]==])\n")
  if(label)
    string(APPEND script "set_tests_properties([==[${test}]==] PROPERTIES LABELS ${label})\n")
  endif()
  set(script "${script}" PARENT_SCOPE)
endfunction()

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

  # Consecutive suites, in the program's order, share a process up to batch_tests tests; a suite
  # of that many or more runs alone. The count keeps a batch short enough for CTest to spread the
  # batches over many cores: the game's tests that play take seconds each, and the longest batch
  # takes about 40 s under the sanitizers, half as long as the play tests, which set how long a
  # run on many cores takes. 398 suites (the threaded ones aside) run in 108 processes; twice as
  # many tests to a batch would save 50 more processes' start and end and make the longest batch
  # almost twice as long.
  set(batch_tests 20)
  set(script "")
  set(batch "")
  set(batch_count 0)
  foreach(suite IN LISTS suites)
    math(EXPR with_suite "${batch_count} + ${count_${suite}}")
    if(batch_count GREATER 0 AND (count_${suite} GREATER_EQUAL batch_tests
                                  OR with_suite GREATER batch_tests))
      test_suites_add_batch()
      set(batch "")
      set(with_suite ${count_${suite}})
    endif()
    list(APPEND batch "${suite}")
    set(batch_count ${with_suite})
  endforeach()
  if(NOT batch STREQUAL "")
    test_suites_add_batch()
  endif()
  file(WRITE "${tests_file}" "${script}")
endif()
include("${tests_file}")
