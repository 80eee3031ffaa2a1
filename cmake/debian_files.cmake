# For cpack -G DEB: what Debian's policy asks of the two packages. Man pages and change logs
# are gzipped with gzip -9n (no name, no time stamp); each package's share/doc/ folder holds a
# copyright file in Debian's machine-readable format, with the licence, and a change log in
# Debian's format whose entry is dated as the release in CHANGELOG.md.
set(TASVEK_PACKAGE_CONTACT "the tasvek authors <tasvek@example.org>"
    CACHE STRING "Maintainer of the Debian packages")
find_program(TASVEK_GZIP gzip REQUIRED)
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${debian_dir})

function(tasvek_gzip source output)
  execute_process(COMMAND ${TASVEK_GZIP} -9n -c INPUT_FILE ${source} OUTPUT_FILE ${output}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()

foreach(page ${TASVEK_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  tasvek_gzip(${page} ${debian_dir}/${name}.gz)
  install(FILES ${debian_dir}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT runtime)
endforeach()

# The licence text after its copyright line, as the body of a copyright file's License field.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright [^\n]*\n\n" "" licence "${licence}")
string(STRIP "${licence}" licence)
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence " ${licence}")
set(TASVEK_LICENCE_TEXT "${licence}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${debian_dir}/copyright @ONLY)

file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md changes)
if(NOT changes MATCHES "\n## \\[${PROJECT_VERSION}\\] - ([0-9]+-[0-9]+-[0-9]+)")
  message(FATAL_ERROR "CHANGELOG.md has no entry for ${PROJECT_VERSION}")
endif()
execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_1} 00:00:00"
                OUTPUT_VARIABLE TASVEK_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${debian_dir}/changelog @ONLY)
tasvek_gzip(${debian_dir}/changelog ${debian_dir}/changelog.gz)

foreach(component runtime development)
  if(component STREQUAL runtime)
    set(package tasvek)
  else()
    set(package libd88reader-dev)
  endif()
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()
