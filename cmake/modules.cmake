# tarvine_module(NAME ENTRY... DEPS dep... [TEST_DEPS dep...])
# One static library per module (an interface library while it has no sources, so later modules
# can already name it), with its tests and fuzz harnesses. An ENTRY is a folder or one file stem
# of a folder:
# - DIR/STEM takes DIR/STEM.cpp, its tests DIR/tests/STEM_test.cpp and
#   DIR/tests/STEM_threads_test.cpp and its fuzz harnesses DIR/fuzz/STEM.cpp and
#   DIR/fuzz/STEM_*.cpp;
# - DIR/tests/NAME or DIR/fuzz/NAME takes that one test or fuzz source;
# - DIR takes every DIR/*.cpp, DIR/tests/*.cpp and DIR/fuzz/*.cpp that no module declared before
#   took (none while the folder does not exist yet).
# So one folder can hold two layers: the lower module names its stems and the upper one takes
# the rest. tarvine_check_modules() fails the configuration for a source that no module took.
#
# Tests: DIR/tests/*_threads_test.cpp build into NAME_threads_tests, whose tests carry the CTest
# label "threads" and which the target threads_tests builds (the ThreadSanitizer run builds that
# target and runs that label); the other DIR/tests/*_test.cpp build into NAME_tests. Test
# sources not named *_test.cpp are helpers and go into both. TEST_DEPS are further libraries the
# tests and fuzz harnesses link, for those that check the module through a layer above it. Each test source sees
# TARVINE_TEST_DATA_DIR, the data/ folder beside it. Fuzz harnesses are one executable each,
# fuzz_STEM, built only with TARVINE_FUZZ.
function(tarvine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  get_property(taken GLOBAL PROPERTY tarvine_taken_sources)
  set(sources "")
  set(test_sources "")
  set(fuzz_sources "")
  foreach(entry IN LISTS ARG_UNPARSED_ARGUMENTS)
    set(path ${CMAKE_SOURCE_DIR}/${entry})
    if(NOT EXISTS ${path}.cpp)
      # A folder, perhaps one whose code is still to come.
      set(dir ${path})
      file(GLOB s CONFIGURE_DEPENDS ${dir}/*.cpp)
      file(GLOB t CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
      file(GLOB f CONFIGURE_DEPENDS ${dir}/fuzz/*.cpp)
      if(taken)
        list(REMOVE_ITEM s ${taken})
        list(REMOVE_ITEM t ${taken})
        list(REMOVE_ITEM f ${taken})
      endif()
    else()
      get_filename_component(dir ${path} DIRECTORY)
      get_filename_component(stem ${path} NAME)
      get_filename_component(kind ${dir} NAME)
      if(kind STREQUAL "tests" OR kind STREQUAL "fuzz")
        set(s "")
        set(t "")
        set(f "")
        if(kind STREQUAL "tests")
          set(t ${path}.cpp)
        else()
          set(f ${path}.cpp)
        endif()
        get_filename_component(dir ${dir} DIRECTORY)
      else()
        set(s ${path}.cpp)
        file(GLOB t CONFIGURE_DEPENDS ${dir}/tests/${stem}_test.cpp
          ${dir}/tests/${stem}_threads_test.cpp)
        file(GLOB f CONFIGURE_DEPENDS ${dir}/fuzz/${stem}.cpp ${dir}/fuzz/${stem}_*.cpp)
      endif()
      foreach(file IN LISTS s t f)
        if(file IN_LIST taken)
          message(FATAL_ERROR "tarvine_module(${name}): ${file} belongs to an earlier module")
        endif()
      endforeach()
    endif()
    foreach(file IN LISTS t)
      set_property(SOURCE ${file} APPEND PROPERTY COMPILE_DEFINITIONS
        "TARVINE_TEST_DATA_DIR=\"${dir}/tests/data\"")
    endforeach()
    list(APPEND sources ${s})
    list(APPEND test_sources ${t})
    list(APPEND fuzz_sources ${f})
    set_property(GLOBAL APPEND PROPERTY tarvine_taken_sources ${s} ${t} ${f})
    set_property(GLOBAL APPEND PROPERTY tarvine_module_dirs ${dir})
  endforeach()

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()

  if(TARVINE_TESTS)
    set(helpers ${test_sources})
    list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
    set(threads_tests ${test_sources})
    list(FILTER threads_tests INCLUDE REGEX "_threads_test\\.cpp$")
    set(tests ${test_sources})
    list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
    list(FILTER tests EXCLUDE REGEX "_threads_test\\.cpp$")
    if(tests)
      tarvine_test_program(${name}_tests "${name};${ARG_TEST_DEPS}" "" ${tests} ${helpers})
    endif()
    if(threads_tests)
      tarvine_test_program(${name}_threads_tests "${name};${ARG_TEST_DEPS}" threads
        ${threads_tests} ${helpers})
      if(NOT TARGET threads_tests)
        add_custom_target(threads_tests)
      endif()
      add_dependencies(threads_tests ${name}_threads_tests)
    endif()
  endif()

  if(TARVINE_FUZZ)
    foreach(src IN LISTS fuzz_sources)
      get_filename_component(fname ${src} NAME_WE)
      add_executable(fuzz_${fname} ${src})
      target_link_libraries(fuzz_${fname} PRIVATE ${name} ${ARG_TEST_DEPS})
      target_link_options(fuzz_${fname} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
endfunction()

# tarvine_test_program(PROGRAM LIBRARIES LABEL source...): one GoogleTest program of a module,
# linking the module and its test dependencies; an empty LABEL gives its tests none.
function(tarvine_test_program program libraries label)
  add_executable(${program} ${ARGN})
  target_link_libraries(${program} PRIVATE ${libraries} GTest::gtest_main GTest::gmock)
  # The test code itself is compiled without optimisation in Debug builds: under the sanitizers
  # that halves its compile time, and the code under test keeps its own flags.
  target_compile_options(${program} PRIVATE $<$<CONFIG:Debug>:-O0>)
  target_compile_definitions(${program} PRIVATE
    TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set(label_property "")
  if(label)
    set(label_property LABELS ${label})
  endif()
  gtest_discover_tests(${program}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ${label_property})
  # Every test runs with SDL's dummy drivers and in UTC. Set once discovery has listed the tests:
  # given to the discovery, the list of variables would be split into separate properties.
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_environment.cmake")
  file(WRITE "${environment_file}"
    "foreach(t IN LISTS ${program}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT\n"
    "    \"SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;TZ=UTC\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()

# Fails the configuration for a source in a module's folder that no module took, as a new file
# in a folder whose modules all name their stems.
function(tarvine_check_modules)
  get_property(taken GLOBAL PROPERTY tarvine_taken_sources)
  get_property(dirs GLOBAL PROPERTY tarvine_module_dirs)
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/tests/*.cpp ${dir}/fuzz/*.cpp)
    foreach(file IN LISTS found)
      if(NOT file IN_LIST taken)
        message(FATAL_ERROR "${file} belongs to no module: add its stem to a tarvine_module")
      endif()
    endforeach()
  endforeach()
endfunction()
