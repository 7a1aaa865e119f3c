# tarvine_module(NAME DIR DEPS dep... [LINK_ONLY dep...] [TEST_DEPS dep...] [LAYERS folder...])
# One static library per module (an interface library while it has no sources, so later modules
# can already name it), with its tests and fuzz harnesses. DEPS lists each module whose headers
# the module's files include, even one that another of its DEPS brings along, and the outside
# libraries it uses; LINK_ONLY is linked as DEPS are but names a module that no file of it
# includes, needed for a reason that a comment beside the call gives (scripts/include_layers
# checks both lists against the includes). LAYERS orders the module's subfolders from the bottom
# up: a library file includes none of a subfolder listed after its own, and lies in one of them
# (scripts/include_layers checks it; the build takes no notice). A module takes its folder DIR
# whole, subfolders included, so a new file lands in its module by where it is put:
# - a .cpp file directly in a tests/ folder (DIR/tests/ or SUB/tests/) is a test source;
# - a .cpp file directly in a fuzz/ folder is a fuzz harness;
# - files deeper inside tests/ or fuzz/ (tests/x11/, tests/probe/, seeds) are programs and data
#   that CMakeLists.txt declares by hand;
# - every other .cpp file is a source of the library.
# tarvine_check_modules() fails the configuration for a folder of tarvine/ or game/ that no module
# took.
#
# Tests: */tests/*_threads_test.cpp build into NAME_threads_tests, whose tests carry the CTest
# label "threads" and which the target threads_tests builds (the ThreadSanitizer run builds that
# target and runs that label); the other */tests/*_test.cpp build into NAME_tests. Test sources
# not named *_test.cpp are helpers and go into both, through the object library
# NAME_test_support, which the test programs of modules above link where their tests use them.
# Test programs link the module, its TEST_DEPS (further libraries for those tests that check the
# module through a layer above it) and the shared test support, tarvine_testing. Each test source sees TARVINE_TEST_DATA_DIR, the module's
# DIR/tests/data/ folder, given to the whole program so that a unity build can join its sources
# (CMake keeps a file with definitions of its own out of them); a test in a deeper tests/ folder
# names its data from TARVINE_SOURCE_DIR. Fuzz harnesses are one executable each, fuzz_STEM, built only with
# TARVINE_FUZZ; with the tests, each is also built into the replay program fuzz_replay and
# replayed by a test of its own, fuzz_replay_STEM (tarvine_fuzz_replay below).
function(tarvine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS;LINK_ONLY;TEST_DEPS;LAYERS" ${ARGN})
  set(sources "")
  set(test_sources "")
  set(fuzz_sources "")
  list(LENGTH ARG_UNPARSED_ARGUMENTS folders)
  if(NOT folders EQUAL 1)
    message(FATAL_ERROR "tarvine_module(${name}): one folder per module")
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/${ARG_UNPARSED_ARGUMENTS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(file IN LISTS found)
    file(RELATIVE_PATH rel ${dir} ${file})
    if(rel MATCHES "(^|/)tests/[^/]+\\.cpp$")
      list(APPEND test_sources ${file})
    elseif(rel MATCHES "(^|/)fuzz/[^/]+\\.cpp$")
      list(APPEND fuzz_sources ${file})
    elseif(NOT rel MATCHES "(^|/)(tests|fuzz)/")
      list(APPEND sources ${file})
    endif()
  endforeach()
  # The shared test support is a library where the tests are built; elsewhere its headers serve
  # the fuzz harnesses and benchmarks that include them, and GoogleTest is not looked for.
  if(name STREQUAL "tarvine_testing" AND NOT TARVINE_TESTS)
    set(sources "")
  endif()
  set_property(GLOBAL APPEND PROPERTY tarvine_module_dirs ${dir})
  set_property(GLOBAL APPEND PROPERTY tarvine_modules ${name})

  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_LINK_ONLY})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_LINK_ONLY})
  endif()

  if(TARVINE_TESTS)
    set(libraries ${name} ${ARG_TEST_DEPS})
    if(NOT name STREQUAL "tarvine_testing")
      list(APPEND libraries tarvine_testing)
    endif()
    set(helpers ${test_sources})
    list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
    set(threads_tests ${test_sources})
    list(FILTER threads_tests INCLUDE REGEX "_threads_test\\.cpp$")
    set(tests ${test_sources})
    list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
    list(FILTER tests EXCLUDE REGEX "_threads_test\\.cpp$")
    if(helpers)
      # Compiled once into object files of their own, which every test program of the module
      # takes whole, as it would its own sources (an archive would lose a helper that only
      # replaces the allocation functions), and which the test programs of modules above that
      # share these helpers link by name (CMakeLists.txt).
      add_library(${name}_test_support OBJECT ${helpers})
      target_link_libraries(${name}_test_support PUBLIC ${libraries} GTest::gtest GTest::gmock)
      target_compile_options(${name}_test_support PRIVATE -O0)
      target_compile_definitions(${name}_test_support PRIVATE
        TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        TARVINE_BUILD_DIR="${CMAKE_BINARY_DIR}"
        TARVINE_TEST_DATA_DIR="${dir}/tests/data")
      list(APPEND libraries ${name}_test_support)
    endif()
    if(tests)
      tarvine_test_program(${name}_tests "${libraries}" "" ${tests})
      target_compile_definitions(${name}_tests PRIVATE
        TARVINE_TEST_DATA_DIR="${dir}/tests/data")
    endif()
    if(threads_tests)
      tarvine_test_program(${name}_threads_tests "${libraries}" threads ${threads_tests})
      target_compile_definitions(${name}_threads_tests PRIVATE
        TARVINE_TEST_DATA_DIR="${dir}/tests/data")
      if(NOT TARGET threads_tests)
        add_custom_target(threads_tests)
      endif()
      add_dependencies(threads_tests ${name}_threads_tests)
    endif()
    foreach(src IN LISTS fuzz_sources)
      tarvine_fuzz_replay(${src} "${name};${ARG_TEST_DEPS}")
    endforeach()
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
  # Their main (tarvine/testing/tests/main/) gives a program started by hand the environment
  # CTest gives each test below, where its own names nothing else.
  if(NOT TARGET tarvine_test_main)
    add_library(tarvine_test_main OBJECT
      ${CMAKE_SOURCE_DIR}/tarvine/testing/tests/main/test_main.cpp)
    target_link_libraries(tarvine_test_main PRIVATE GTest::gtest)
  endif()
  add_executable(${program} ${ARGN})
  target_link_libraries(${program} PRIVATE ${libraries} tarvine_test_main GTest::gtest
    GTest::gmock)
  # The test code itself is compiled without optimisation in every build, and the code under test
  # keeps its own flags: under the sanitizers that halves the test code's compile time, and in an
  # optimised build it takes a quarter of it (GCC: 26 against 103 processor seconds for the
  # script's tests at -O3).
  target_compile_options(${program} PRIVATE -O0)
  target_compile_definitions(${program} PRIVATE
    TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TARVINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
  # CTest lists the program's tests when it starts and runs each of its suites as one test, with
  # SDL's dummy drivers, in UTC and with a home of its own for each test (cmake/test_suites.cmake).
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${program}_include.cmake")
  string(CONCAT include
    "set(program [==[${program}]==])\n"
    "set(executable [==[$<TARGET_FILE:${program}>]==])\n"
    "set(label [==[${label}]==])\n"
    "set(test_homes [==[${TARVINE_TEST_HOME}]==])\n"
    "set(tests_file [==[${CMAKE_CURRENT_BINARY_DIR}/${program}_tests.cmake]==])\n"
    "include([==[${CMAKE_SOURCE_DIR}/cmake/test_suites.cmake]==])\n")
  file(GENERATE OUTPUT "${include_file}" CONTENT "${include}")
  tarvine_repeated_run(${program} ${program})
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# tarvine_repeated_run(PROGRAM COMMAND...): the test program run whole, as one process, twice
# over and in a shuffled order (GoogleTest prints the order's seed first, and
# --gtest_random_seed=SEED takes it again): the CTest test PROGRAM.TwiceShuffledInOneProcess,
# labelled "repeat". What a test leaves in the process (a cache, a registration, a mount, the
# program's game) must change neither another test nor the same one run again. COMMAND starts
# the program, the arguments are added after it; it runs with the tests' drivers and time zone
# and a home of its own (tarvine_test_home, at the end of CMakeLists.txt).
function(tarvine_repeated_run program)
  set(test ${program}.TwiceShuffledInOneProcess)
  add_test(NAME ${test} COMMAND ${ARGN} --gtest_repeat=2 --gtest_shuffle)
  set_tests_properties(${test} PROPERTIES LABELS repeat TIMEOUT 3600
    ENVIRONMENT
    "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;TZ=UTC;TARVINE_TEST_HOMES=${TARVINE_TEST_HOME}")
endfunction()

# Every test runs with HOME (and XDG_DATA_HOME below it) in a folder of its own under
# TARVINE_TEST_HOME, named after the test as a C identifier, which nothing makes: a test keeps
# its files in its own scratch directory, never in the per-user directory, which on a developer's
# machine holds the player's own saved games and on CI is root's. The fixture test_home (the
# tests TestHome.*, CMakeLists.txt) empties TARVINE_TEST_HOME before the tests and afterwards
# fails on whatever a test left there, the folder naming the test. The test programs' tests get
# it with their environment (tarvine_test_program); tarvine_test_home(TEST...) gives it to tests
# added with add_test, with Mesa's shader cache off: Mesa keeps it below the home of the user's
# account entry, whatever HOME says, and only these tests draw with OpenGL.
set(TARVINE_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
function(tarvine_test_home)
  foreach(test IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "${test}" home)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "HOME=${TARVINE_TEST_HOME}/${home}" "XDG_DATA_HOME=${TARVINE_TEST_HOME}/${home}/.local/share"
      "MESA_SHADER_CACHE_DISABLE=true")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED test_home)
  endforeach()
endfunction()

# tarvine_fuzz_replay(HARNESS LIBRARIES): the harness built with the ordinary compiler into the
# replay program, fuzz_replay, which tarvine_fuzz_replays() below makes once every module has
# given its harnesses, linked with what its fuzzer links but with a main function that runs the
# harness named by its first argument once on each input named after it. Its test,
# fuzz_replay_STEM, labelled "fuzz", runs it over the seeds/ folder beside the harness, which must
# exist, and over the regressions/ folder there, inputs that once made a harness fail, when there
# is one (git keeps no empty folder). The test lists a folder's files when it runs; the first file
# of a new regressions/ folder reconfigures the build. CMakeLists.txt adds what single harnesses
# need.
#
# The harnesses share a program, and with a unity build one translation unit, because each alone
# cost a compile of the same headers and inline library code and a sanitised link. Each is
# compiled through a file that tarvine_namespaced_source() below writes, its entry points renamed
# to tarvine_fuzz_replay_STEM_test_one_input and ..._initialize: the harness's source stays as
# its fuzzer builds it.
function(tarvine_fuzz_replay harness libraries)
  get_filename_component(stem ${harness} NAME_WE)
  get_filename_component(fuzz_dir ${harness} DIRECTORY)
  set(entry tarvine_fuzz_replay_${stem})
  tarvine_namespace_holds(${harness} held)
  if(NOT held)
    message(FATAL_ERROR "${harness}: a fuzz harness is replayed inside a namespace of its own; "
      "it may open no named namespace nor declare a global variable nor replace the allocation "
      "functions, and includes no file under a conditional directive")
  endif()
  tarvine_namespaced_source(${harness} ${CMAKE_BINARY_DIR}/fuzz_replay_harnesses/${stem}.cpp
    ${entry} LLVMFuzzerTestOneInput ${entry}_test_one_input
    LLVMFuzzerInitialize ${entry}_initialize)
  file(STRINGS ${harness} initializes REGEX "LLVMFuzzerInitialize")
  set_property(GLOBAL APPEND PROPERTY tarvine_fuzz_replay_harnesses ${stem})
  if(initializes)
    set_property(GLOBAL APPEND PROPERTY tarvine_fuzz_replay_initialized ${stem})
  endif()
  set_property(GLOBAL APPEND PROPERTY tarvine_fuzz_replay_libraries ${libraries})

  set(inputs ${fuzz_dir}/seeds)
  file(GLOB_RECURSE regressions CONFIGURE_DEPENDS ${fuzz_dir}/regressions/*)
  if(regressions)
    list(APPEND inputs ${fuzz_dir}/regressions)
  endif()
  set(test fuzz_replay_${stem})
  add_test(NAME ${test} COMMAND fuzz_replay ${stem} ${inputs})
  # A single allocation above libFuzzer's default limit fails as it would under libFuzzer.
  set_tests_properties(${test} PROPERTIES LABELS fuzz TIMEOUT 300
    ENVIRONMENT "SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;TZ=UTC"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=path_list_append:max_allocation_size_mb=2048")
endfunction()

# tarvine_namespaced_source(SOURCE OUTPUT NAMESPACE [NAME NEW_NAME]...): writes OUTPUT, a source
# file that compiles SOURCE, a program's own file, where other such programs' files share a
# program and a unity batch with it. It includes the source's own includes first and then the
# source inside NAMESPACE, so that the file-local helpers of two of them (several have a check()
# or a set_up_once()) and their using-directives cannot meet, with each NAME, such as main or an
# entry point with C linkage, renamed NEW_NAME. The includes are read when the build is
# configured, and a change to the source configures it again. A source that must define
# something outside that namespace cannot be held so (tarvine_namespace_holds below).
function(tarvine_namespaced_source source output namespace)
  # A file named beside the source is found there from OUTPUT too.
  get_filename_component(source_dir ${source} DIRECTORY)
  file(STRINGS ${source} found REGEX "^[ \t]*#[ \t]*include[ \t]")
  set(includes "")
  foreach(line IN LISTS found)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\"")
      set(beside ${source_dir}/${CMAKE_MATCH_1})
      if(EXISTS ${beside})
        set(line "#include \"${beside}\"")
      endif()
    endif()
    string(APPEND includes "${line}\n")
  endforeach()
  set(renames "")
  set(restores "")
  set(names ${ARGN})
  while(names)
    list(POP_FRONT names name new_name)
    string(APPEND renames "#define ${name} ${new_name}\n")
    string(APPEND restores "#undef ${name}\n")
  endwhile()
  file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${source})
  file(CONFIGURE OUTPUT ${output} CONTENT
"// Written by cmake/modules.cmake (tarvine_namespaced_source): ${shown} in a namespace of its own.
${includes}
${renames}namespace ${namespace} {
#include \"${source}\"
}  // namespace ${namespace}
${restores}" @ONLY)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()

# tarvine_namespace_holds(SOURCE VARIABLE): sets VARIABLE to whether tarvine_namespaced_source()
# can hold SOURCE: not if it opens a named namespace at file scope, which inside another would be
# a new one where the names of the first are not found, declares a global variable of the C
# library's (extern char** environ) or replaces the global allocation functions, which no
# namespace may hold; nor if an include follows a conditional directive, as the include would be
# hoisted without its condition.
function(tarvine_namespace_holds source variable)
  file(STRINGS ${source} outside
    REGEX "^(namespace [A-Za-z_:]+ {|extern [^\"]|void\\* operator (new|delete))")
  file(STRINGS ${source} directives REGEX "^[ \t]*#[ \t]*(if|include)")
  set(conditional FALSE)
  foreach(line IN LISTS directives)
    if(line MATCHES "^[ \t]*#[ \t]*if")
      set(conditional TRUE)
    elseif(conditional)
      set(outside TRUE)
    endif()
  endforeach()
  if(outside)
    set(${variable} FALSE PARENT_SCOPE)
  else()
    set(${variable} TRUE PARENT_SCOPE)
  endif()
endfunction()

# tarvine_fuzz_replays(): the replay program of every harness that the modules gave
# (tarvine_fuzz_replay above), with the table of their entry points that its main function
# searches (tarvine/testing/tests/fuzz_replay/, built with the tests only). The replay itself is a
# library of its own, which the tests of the test-support library link too: that library needs
# GoogleTest, which only a test build finds. Test code, like the test programs' own, compiled
# without optimisation in every build; the code the harnesses feed keeps its flags.
function(tarvine_fuzz_replays)
  get_property(stems GLOBAL PROPERTY tarvine_fuzz_replay_harnesses)
  if(NOT stems)
    return()
  endif()
  get_property(initialized GLOBAL PROPERTY tarvine_fuzz_replay_initialized)
  get_property(libraries GLOBAL PROPERTY tarvine_fuzz_replay_libraries)
  list(REMOVE_DUPLICATES libraries)
  set(replay_dir ${CMAKE_SOURCE_DIR}/tarvine/testing/tests/fuzz_replay)
  add_library(tarvine_fuzz_replay STATIC ${replay_dir}/fuzz_replay.cpp)
  target_include_directories(tarvine_fuzz_replay PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(tarvine_fuzz_replay PRIVATE -O0)

  set(declarations "")
  set(rows "")
  set(sources "")
  foreach(stem IN LISTS stems)
    set(entry tarvine_fuzz_replay_${stem})
    string(APPEND declarations
      "extern \"C\" int ${entry}_test_one_input(const std::uint8_t* data, std::size_t size);\n")
    if(stem IN_LIST initialized)
      string(APPEND declarations "extern \"C\" int ${entry}_initialize(int* argc, char*** argv);\n")
      string(APPEND rows "        {\"${stem}\", &${entry}_test_one_input, &${entry}_initialize},\n")
    else()
      string(APPEND rows "        {\"${stem}\", &${entry}_test_one_input, nullptr},\n")
    endif()
    list(APPEND sources ${CMAKE_BINARY_DIR}/fuzz_replay_harnesses/${stem}.cpp)
  endforeach()
  set(table ${CMAKE_BINARY_DIR}/fuzz_replay_harnesses/harnesses.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT
"// Written by cmake/modules.cmake: the harnesses of the replay program.
#include <cstddef>
#include <cstdint>
#include <span>

#include \"tarvine/testing/tests/fuzz_replay/fuzz_replay.hpp\"

${declarations}
std::span<const tarvine::testing::fuzz_harness> tarvine_fuzz_harnesses() {
    static constexpr tarvine::testing::fuzz_harness harnesses[] = {
${rows}    };
    return harnesses;
}
" @ONLY)
  add_executable(fuzz_replay ${sources} ${table} ${replay_dir}/fuzz_replay_main.cpp)
  target_link_libraries(fuzz_replay PRIVATE ${libraries} tarvine_fuzz_replay)
  target_compile_options(fuzz_replay PRIVATE -O0)
endfunction()

# Fails the configuration for a folder of tarvine/ or game/ that is not a module's, as a new
# module whose tarvine_module() entry was forgotten, and for a module folder inside another's.
function(tarvine_check_modules)
  get_property(dirs GLOBAL PROPERTY tarvine_module_dirs)
  file(GLOB found LIST_DIRECTORIES true CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tarvine/* ${CMAKE_SOURCE_DIR}/game/*)
  foreach(dir IN LISTS found)
    if(IS_DIRECTORY ${dir} AND NOT dir IN_LIST dirs)
      message(FATAL_ERROR "${dir} belongs to no module: add a tarvine_module() for it")
    endif()
  endforeach()
  foreach(dir IN LISTS dirs)
    foreach(other IN LISTS dirs)
      if(NOT dir STREQUAL other AND other MATCHES "^${dir}/")
        message(FATAL_ERROR "${other} lies inside the module folder ${dir}")
      endif()
    endforeach()
  endforeach()
endfunction()
