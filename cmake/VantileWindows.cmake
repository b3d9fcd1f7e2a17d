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
