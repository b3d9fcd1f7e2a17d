# The browser build: how a program of this project links for WebAssembly.

# vantile_web_link(TARGET [PAGE]): the link options a program needs in the browser.
# The modal message boxes run a nested event loop inside their handlers, and a save waits
# for the browser's storage; both suspend the program with Asyncify until the browser
# answers. PAGE: the program itself, loaded by the page; otherwise a test, which the
# test page loads the same way.
#
# Asyncify instruments every function that may be on the stack when the program suspends,
# which through Qt's virtual calls is nearly all of them, and that grows the program by
# two thirds. web/asyncify-remove.txt names the parts that never reach a message box or a
# save (drawing, fonts, text layout, images, strings, files), which need no instruments.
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
  cmake_parse_arguments(ARG "PAGE" "" "" ${ARGN})
  target_link_options(${target} PRIVATE
    "SHELL:-s ASYNCIFY=1"
    # Qt's deepest handler stacks (a message box inside a click inside a key handler) with
    # room to spare.
    "SHELL:-s ASYNCIFY_STACK_SIZE=262144"
    "SHELL:-s 'ASYNCIFY_REMOVE=[${vantile_asyncify_remove}]'"
    # No eval or new Function: the page's Content-Security-Policy forbids them.
    "SHELL:-s DYNAMIC_EXECUTION=0"
    "SHELL:-s FORCE_FILESYSTEM=1"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','UTF16ToString','stringToUTF16','UTF8ToString','stringToUTF8','addRunDependency','removeRunDependency']"
    "SHELL:-s INITIAL_MEMORY=67108864"
    "SHELL:-l idbfs.js"
    -Os)
  if(ARG_PAGE)
    target_link_options(${target} PRIVATE "SHELL:-s ENVIRONMENT=web")
  endif()
endfunction()
