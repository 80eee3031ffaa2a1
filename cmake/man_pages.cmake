# The man pages as installed: the pages of man/ with the version from project() in the source
# field of their .TH line, which man shows at the foot of the page. The rest of each page is
# copied as it is.

set(TASVEK_MAN_PAGES)
foreach(page tasvek.1 d88info.1 d88diff.1 d88put.1 d88fs.1)
  set(source ${PROJECT_SOURCE_DIR}/man/${page})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  # .TH title section date source manual
  set(header "^\\.TH +([^ \n]+) +([^ \n]+) +([^ \n]+) +(\"[^\"\n]*\"|[^ \n]+)")
  if(NOT text MATCHES "${header}")
    message(FATAL_ERROR "man/${page} does not begin with a .TH line with a source field")
  endif()
  string(REGEX REPLACE "${header}" ".TH \\1 \\2 \\3 \"tasvek ${PROJECT_VERSION}\"" text "${text}")
  set(output ${PROJECT_BINARY_DIR}/man/${page})
  set(written "")
  if(EXISTS ${output})
    file(READ ${output} written)
  endif()
  if(NOT written STREQUAL text)
    file(WRITE ${output} "${text}")
  endif()
  list(APPEND TASVEK_MAN_PAGES ${output})
endforeach()
