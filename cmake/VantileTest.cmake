# vantile_add_qtest(NAME SOURCES files... LIBS libs... [LABELS labels...])
# One QtTest executable, run offscreen with the C locale pinned.
function(vantile_add_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  if(EMSCRIPTEN)
    # Run in headless Chromium by tests/web/runqtest.py, the build's test emulator; their
    # waits let the browser run (tests/support/websleep.cpp).
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/websleep.cpp)
    vantile_web_link(${name} TEST)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C;LANG=C;QT_SCALE_FACTOR=1"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TIMEOUT 300)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
