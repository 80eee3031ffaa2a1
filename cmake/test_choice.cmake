# Whether the tests are built. -DTASVEK_BUILD_TESTS=ON or OFF decides, and ON without
# GoogleTest is an error. Left unset, the tests are built at the top level when GoogleTest is
# there, and never inside another project. A cross build compiles GoogleTest from its sources
# (cross_testing.cmake).

if(DEFINED TASVEK_BUILD_TESTS AND NOT TASVEK_BUILD_TESTS)
  return()
endif()
if(NOT DEFINED TASVEK_BUILD_TESTS AND NOT TASVEK_TOP_LEVEL)
  set(TASVEK_BUILD_TESTS OFF)
  return()
endif()

option(TASVEK_GTEST_FROM_SOURCE "Build GoogleTest from its sources (for a cross build)"
       ${CMAKE_CROSSCOMPILING})
set(TASVEK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if(TASVEK_GTEST_FROM_SOURCE)
  set(gtest_package googletest)
  set(gtest_missing "GoogleTest's sources are not in ${TASVEK_GTEST_SOURCE_DIR}")
  if(EXISTS ${TASVEK_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(gtest_missing "")
  endif()
else()
  set(gtest_package libgtest-dev)
  set(gtest_missing "GoogleTest was not found")
  find_package(GTest QUIET)
  if(GTest_FOUND)
    set(gtest_missing "")
  endif()
endif()

if(NOT gtest_missing)
  set(TASVEK_BUILD_TESTS ON)
elseif(DEFINED TASVEK_BUILD_TESTS)
  message(FATAL_ERROR "TASVEK_BUILD_TESTS is ON, but ${gtest_missing}. Install it (Debian: "
                      "apt-get install ${gtest_package}), or configure with "
                      "-DTASVEK_BUILD_TESTS=OFF.")
else()
  set(TASVEK_BUILD_TESTS OFF)
  message(NOTICE "The tests are left out: ${gtest_missing}. To build them, install it "
                 "(Debian: apt-get install ${gtest_package}) and configure again.")
endif()
