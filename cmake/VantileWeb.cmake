# The browser build: how a program of this project links for WebAssembly.

# vantile_web_link(TARGET [PAGE] [TEST]): the link options a program needs in the browser.
# PAGE: the program itself, which the page loads. TEST: a QtTest program, whose test
# functions wait for events (QTest::qWait, the QTRY_ macros); the waits suspend the program
# with Asyncify while the browser runs (tests/support/websleep.cpp). They all run from
# main(), where Asyncify can unwind the whole stack. The program waits nowhere: its handlers
# are called from the browser's events, and a message box there answers later
# (ui/msgbox.h). A test takes its environment from its page (ENV), and ends the runtime
# itself (tests/support/testmain.h), so that the page learns the exit status.
#
# Asyncify instruments every function that may be on the stack when the program suspends,
# which through Qt's virtual calls is nearly all of them; web/asyncify-remove.txt names the
# parts that never reach a nested loop (drawing, fonts, text layout, images, strings), which
# need no instruments.
file(STRINGS ${PROJECT_SOURCE_DIR}/web/asyncify-remove.txt vantile_asyncify_names REGEX "^[^#]")
set(vantile_asyncify_remove "")
foreach(name IN LISTS vantile_asyncify_names)
  if(vantile_asyncify_remove)
    string(APPEND vantile_asyncify_remove ",")
  endif()
  string(APPEND vantile_asyncify_remove "\"${name}\"")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/asyncify-remove.txt)

function(vantile_web_link target)
  cmake_parse_arguments(ARG "PAGE;TEST" "" "" ${ARGN})
  target_link_options(${target} PRIVATE
    # No eval or new Function: the page's Content-Security-Policy forbids them.
    "SHELL:-s DYNAMIC_EXECUTION=0"
    "SHELL:-s FORCE_FILESYSTEM=1"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','callMain','UTF16ToString','stringToUTF16','UTF8ToString','stringToUTF8','addRunDependency','removeRunDependency']"
    "SHELL:-s INITIAL_MEMORY=67108864"
    -Os)
  if(ARG_TEST)
    target_link_options(${target} PRIVATE
      "SHELL:-s EXIT_RUNTIME=1"
      "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','ENV','callMain','UTF16ToString','stringToUTF16','UTF8ToString','stringToUTF8','addRunDependency','removeRunDependency']"
      "SHELL:-s ASYNCIFY=1"
      # A wait inside a click inside a test function, with room to spare.
      "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
      "SHELL:-s 'ASYNCIFY_REMOVE=[${vantile_asyncify_remove}]'"
      # Tests need no small program, and the optimiser's passes over an instrumented one
      # cost minutes.
      -O1)
  endif()
  if(ARG_PAGE)
    target_link_options(${target} PRIVATE "SHELL:-s ENVIRONMENT=web")
  endif()
endfunction()

# The tests run in headless Chromium on 127.0.0.1, one browser for each test program.
if(VANTILE_TESTS)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/web/runqtest.py)
endif()
