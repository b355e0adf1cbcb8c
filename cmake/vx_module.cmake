# A module is a static library of every .cpp in its directory; new files are picked up at the
# next configure (CONFIGURE_DEPENDS), so adding a source never means editing a CMakeLists.
function(vx_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One GoogleTest executable of every *_test.cpp in a directory.
function(vx_test_dir name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT srcs)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_util.cpp")
  add_executable(${name} ${srcs} ${helpers})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    VX_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VX_BINARY_DIR="${PROJECT_BINARY_DIR}"
    VX_STAGE_DIR="${VX_STAGE_DIR}")
  if(CMAKE_CROSSCOMPILING)
    # Under an emulator (Wine) a suite is one test: listing and starting every case in a
    # process of its own would spend more time starting Wine than testing.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 1500
      ENVIRONMENT "VX_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  else()
    # NO_PRETTY_VALUES: a parameterised case is named by its name generator, not by a dump of
    # the parameter's bytes.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "VX_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  endif()
endfunction()

# A program of the installation tree's prg/: installed there by `cmake --install`, and listed
# for tools/stage.sh (see vx_list_programs), which copies the programs itself so that staging
# writes nothing into the build directory.
function(vx_program target)
  install(TARGETS ${target} RUNTIME DESTINATION prg)
  set_property(GLOBAL APPEND PROPERTY VX_PROGRAMS ${target})
endfunction()

# Writes <build>/stage/programs.txt, the built file of every vx_program, one a line; called
# once, after every directory that declares a program.
function(vx_list_programs)
  get_property(programs GLOBAL PROPERTY VX_PROGRAMS)
  set(lines "")
  foreach(target ${programs})
    string(APPEND lines "$<TARGET_FILE:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/stage/programs.txt" CONTENT "${lines}")
endfunction()
