# What the tests need when they run on another host than the build machine: the emulator for
# the programs they start and the byte order they must find.

# A toolchain file names the byte order of its target (cmake/target_check.cmake holds the
# compiler to it); the tests check that they really ran with it.
if(NOT TASVEK_TARGET_BYTE_ORDER)
  set(TASVEK_TARGET_BYTE_ORDER "${CMAKE_CXX_BYTE_ORDER}")
endif()

set(TASVEK_DISCOVERY_TIMEOUT 60)
if(CMAKE_CROSSCOMPILING)
  # The test list is read when ctest runs, in the environment made for the emulator, rather
  # than during the build; the first start of an emulator can be slow.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
  set(TASVEK_DISCOVERY_TIMEOUT 300)
endif()

# Settings that ctest puts into its own environment before it reads the test list, so that
# every test and the discovery inherit them.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(environment "${PROJECT_BINARY_DIR}/cross_test_environment.cmake")
  if(WIN32)
    # Each test program starts through tests/wine_start.sh, which starts it once more when
    # wine failed to start it (see there); the test targets below take it as their emulator.
    set(CMAKE_CROSSCOMPILING_EMULATOR sh ${PROJECT_SOURCE_DIR}/tests/wine_start.sh
                                      ${CMAKE_CROSSCOMPILING_EMULATOR})
    # wine starts the programs a test runs by itself. Without winedbg a crash ends the
    # process with a failure status instead of a debugger session that can exit 0.
    file(WRITE ${environment}
         "if(NOT DEFINED ENV{WINEPREFIX})\n"
         "  set(ENV{WINEPREFIX} [==[${PROJECT_BINARY_DIR}/wine-prefix]==])\n"
         "endif()\n"
         "set(ENV{WINEDEBUG} -all)\n"
         "set(ENV{WINEDLLOVERRIDES} [==[winedbg.exe=d;mscoree=d;mshtml=d;winemenubuilder.exe=d]==])\n")
  else()
    # Without binfmt the programs a test starts need the emulator as well.
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " launcher)
    file(WRITE ${environment}
         "if(NOT DEFINED ENV{TASVEK_TEST_LAUNCHER})\n"
         "  set(ENV{TASVEK_TEST_LAUNCHER} [==[${launcher}]==])\n"
         "endif()\n")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment})
endif()
