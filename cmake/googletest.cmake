# GoogleTest for the tests: the installed package, or for a cross build its sources compiled
# for the target. When it is missing the tests are left out with a notice that says what to
# install; -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON (CMake 3.22 or later) makes the missing
# package an error instead. Sets TASVEK_GTEST_MISSING to the reason, or to nothing when
# GTest::gtest_main is there.
option(TASVEK_GTEST_FROM_SOURCE "Build GoogleTest from its sources (for a cross build)"
       ${CMAKE_CROSSCOMPILING})
set(TASVEK_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

set(TASVEK_GTEST_MISSING "")
if(TASVEK_GTEST_FROM_SOURCE)
  if(EXISTS ${TASVEK_GTEST_SOURCE_DIR}/CMakeLists.txt)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TASVEK_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # Our warning options are for our own code.
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
    if(NOT TARGET GTest::gtest_main)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    set(TASVEK_GTEST_MISSING "GoogleTest's sources are not in ${TASVEK_GTEST_SOURCE_DIR}")
    set(gtest_package googletest)
  endif()
else()
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set(TASVEK_GTEST_MISSING "GoogleTest was not found")
    set(gtest_package libgtest-dev)
  endif()
endif()

if(TASVEK_GTEST_MISSING)
  message(NOTICE "The tests are left out: ${TASVEK_GTEST_MISSING}. To build them, install it "
                 "(Debian: apt-get install ${gtest_package}) and configure again; "
                 "-DBUILD_TESTING=OFF leaves them out without looking.")
endif()
