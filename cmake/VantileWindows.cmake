# The Windows build, cross-built with mingw-w64 against the Qt that scripts/windows/build-qt
# makes: the compiler's runtime DLLs and Qt's Japanese texts, which the folder that holds the
# program with everything it needs (dist/vantile) takes. The Wine runner of the tests is
# tests/windows/WineRunner.cmake.

# Qt's DLLs and ours import the compiler's C++ runtime and its thread library.
set(VANTILE_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(path "${path}" ABSOLUTE)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${dll} not found beside ${CMAKE_CXX_COMPILER} (mingw-w64 posix runtime)")
  endif()
  list(APPEND VANTILE_RUNTIME_DLLS "${path}")
endforeach()

# Qt's own Japanese texts are data: the same file as on Linux.
set(VANTILE_QT_TRANSLATIONS /usr/share/qt6/translations CACHE PATH
    "Where qtbase_ja.qm is (Debian's qt6-translations-l10n)")
set(VANTILE_QTBASE_JA ${VANTILE_QT_TRANSLATIONS}/qtbase_ja.qm)
if(NOT EXISTS ${VANTILE_QTBASE_JA})
  message(FATAL_ERROR "${VANTILE_QTBASE_JA} is missing: install qt6-translations-l10n")
endif()

# The Qt build's own folder, whose recipe says how it was made (the notices read it).
get_target_property(vantile_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT vantile_qtcore)
  get_target_property(vantile_qtcore Qt6::Core LOCATION)
endif()
get_filename_component(vantile_qt_bin "${vantile_qtcore}" DIRECTORY)
get_filename_component(VANTILE_QT_PREFIX "${vantile_qt_bin}" DIRECTORY)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
