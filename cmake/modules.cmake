# tarvine_module(NAME DIR... DEPS dep...)
# One static library per module from the .cpp files directly in each DIR; the tests of the
# module are DIR/tests/*.cpp in one executable NAME_tests; fuzz harnesses are DIR/fuzz/*.cpp,
# one executable each, built only with TARVINE_FUZZ. A module without sources yet is an
# interface library, so later modules can already name it.
function(tarvine_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  set(dirs ${ARG_UNPARSED_ARGUMENTS})
  set(sources "")
  set(test_sources "")
  set(fuzz_sources "")
  foreach(dir IN LISTS dirs)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    file(GLOB t CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/tests/*.cpp)
    file(GLOB f CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/fuzz/*.cpp)
    list(APPEND sources ${s})
    list(APPEND test_sources ${t})
    list(APPEND fuzz_sources ${f})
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

  if(TARVINE_TESTS AND test_sources)
    add_executable(${name}_tests ${test_sources})
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest_main GTest::gmock)
    list(GET dirs 0 first_dir)
    target_compile_definitions(${name}_tests PRIVATE
      TARVINE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/${first_dir}/tests/data"
      TARVINE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
      TARVINE_BUILD_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES
        TIMEOUT 300)
    # Every test runs with SDL's dummy drivers and in UTC (set here: discovery would split the
    # list of variables into separate properties). Test suites whose names end in "Threads" get
    # the label "threads", so a ThreadSanitizer build can run just them (ctest -L threads).
    # Runs after discovery has listed the tests.
    set(properties_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_test_properties.cmake")
    file(WRITE "${properties_file}"
      "foreach(t IN LISTS ${name}_tests_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES ENVIRONMENT\n"
      "    \"SDL_AUDIODRIVER=dummy;SDL_VIDEODRIVER=dummy;TZ=UTC\")\n"
      "  if(t MATCHES \"^[^.]*Threads[./]\")\n"
      "    set_tests_properties(\"\${t}\" PROPERTIES LABELS threads)\n"
      "  endif()\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${properties_file}")
  endif()

  if(TARVINE_FUZZ)
    foreach(src IN LISTS fuzz_sources)
      get_filename_component(fname ${src} NAME_WE)
      add_executable(fuzz_${fname} ${src})
      target_link_libraries(fuzz_${fname} PRIVATE ${name})
      target_link_options(fuzz_${fname} PRIVATE -fsanitize=fuzzer)
    endforeach()
  endif()
endfunction()

# Static libraries that call each other: CMake repeats them on the link line.
function(tarvine_link_cycle)
  foreach(a IN LISTS ARGN)
    get_target_property(type ${a} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      foreach(b IN LISTS ARGN)
        get_target_property(btype ${b} TYPE)
        if(NOT a STREQUAL b AND btype STREQUAL "STATIC_LIBRARY")
          target_link_libraries(${a} PUBLIC ${b})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
