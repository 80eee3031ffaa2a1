# find_package(D88Reader): the imported target D88Reader::D88Reader, the D88 image reader.
include(${CMAKE_CURRENT_LIST_DIR}/D88ReaderTargets.cmake)
