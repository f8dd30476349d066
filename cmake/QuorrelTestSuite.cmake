# quorrel_add_test_suite(NAME [SOURCES files...] [LIBS libraries...] [DEFINITIONS defs...]
#                        [DEPENDS targets...] [QT])
#
# The GoogleTest program NAME, built in the calling folder's binary folder (the Windows leg runs
# every tests/*/*_tests.exe under Wine), from every *Test.cpp of the calling folder and SOURCES,
# linked with LIBS and the test support, with the private compile definitions DEFINITIONS, built
# after the targets DEPENDS (the programs a suite runs). ctest learns its tests from the program's
# list of them. A suite without QT gets GoogleTest's main; a QT suite brings its own main, gets
# the moc, and its tests run on the offscreen platform with 120 seconds each. A folder with no
# *Test.cpp makes no program.
function(quorrel_add_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 suite "QT" "" "SOURCES;LIBS;DEFINITIONS;DEPENDS")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(NOT tests)
    return()
  endif()
  add_executable(${name} ${tests} ${suite_SOURCES})
  target_link_libraries(${name} PRIVATE ${suite_LIBS} quorrel_test_support)
  target_compile_definitions(${name} PRIVATE ${suite_DEFINITIONS})
  if(suite_DEPENDS)
    add_dependencies(${name} ${suite_DEPENDS})
  endif()
  quorrel_utf8_code_page(${name})
  if(suite_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    gtest_discover_tests(${name}
      DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
