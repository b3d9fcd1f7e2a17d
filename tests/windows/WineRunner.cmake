# The Windows build's tests run under Wine: wine-run (from wine-run.in) finds Qt's DLLs and
# the compiler's runtime DLLs (VANTILE_RUNTIME_DLLS, cmake/VantileWindows.cmake), and CTest
# runs every test program through it. Included before any test is made, so that each takes it.

get_target_property(vantile_qtcore Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT vantile_qtcore)
  get_target_property(vantile_qtcore Qt6::Core LOCATION)
endif()
get_filename_component(VANTILE_QT_BIN "${vantile_qtcore}" DIRECTORY)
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
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${VANTILE_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANTILE_WINE_RUN} --qtest)
endif()
