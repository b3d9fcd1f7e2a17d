# The Windows build, cross-built with mingw-w64 against the Qt that scripts/windows/build-qt
# makes: the compiler's runtime DLLs, the Wine runner for the tests, and the folder that
# holds the program with everything it needs (dist/vantile).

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

# Runs a Windows program under Wine with the DLLs found; CTest runs the tests through it.
get_target_property(vantile_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT vantile_qtcore)
  get_target_property(vantile_qtcore Qt6::Core LOCATION)
endif()
get_filename_component(VANTILE_QT_BIN "${vantile_qtcore}" DIRECTORY)
# The Qt build's own folder, whose recipe says how it was made (the notices read it).
get_filename_component(VANTILE_QT_PREFIX "${VANTILE_QT_BIN}" DIRECTORY)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(vantile_dll_dirs "${VANTILE_QT_BIN}")
foreach(dll ${VANTILE_RUNTIME_DLLS})
  get_filename_component(dir "${dll}" DIRECTORY)
  list(APPEND vantile_dll_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES vantile_dll_dirs)
set(VANTILE_DLL_DIRS)
foreach(dir ${vantile_dll_dirs})
  string(APPEND VANTILE_DLL_DIRS " \"${dir}\"")
endforeach()
set(VANTILE_WINE_RUN ${PROJECT_BINARY_DIR}/wine-run)
configure_file(${PROJECT_SOURCE_DIR}/scripts/windows/wine-run.in ${VANTILE_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTILE_WINE_RUN} --qtest)
endif()
