# Build-wide settings: warnings, the platform address and the web-engine backend.

option(CORVINA_WERROR "Treat compiler warnings as errors" OFF)

# The warning set of every target of ours, the one place that states it: each library, program
# and test links corvina_warnings. Third-party and system headers come in as system headers
# (imported targets, and GoogleTest's sources as a SYSTEM folder), so the set holds our code only.
add_library(corvina_warnings INTERFACE)
set(_corvina_warning_flags
  -Wall -Wextra -Wpedantic
  -Wconversion -Wsign-conversion
  -Wold-style-cast -Wcast-qual
  -Wnon-virtual-dtor -Woverloaded-virtual
  -Wnull-dereference
  -Wshadow
  -Wformat=2 -Wimplicit-fallthrough
  -Wmissing-declarations)
# Checks that only GCC knows; the fuzz build compiles the same libraries with clang.
set(_corvina_gcc_warning_flags -Wduplicated-cond -Wduplicated-branches -Wlogical-op)
target_compile_options(corvina_warnings INTERFACE
  "$<$<COMPILE_LANGUAGE:CXX>:${_corvina_warning_flags}>"
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:${_corvina_gcc_warning_flags}>"
  "$<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${CORVINA_WERROR}>>:-Werror>")

# The platform's base address is fixed when the client is built. A fresh checkout points at
# the bundled demo platform on loopback so that it runs something real.
set(CORVINA_DEMO_PLATFORM_URL "http://127.0.0.1:8787/")
set(CORVINA_PLATFORM_URL "${CORVINA_DEMO_PLATFORM_URL}" CACHE STRING
  "Base address of the learning platform: absolute, ending in '/', without query or fragment")

function(corvina_check_platform_url url)
  if(NOT url MATCHES "^[A-Za-z][A-Za-z0-9+.-]*://[^/?#]+(/[^?#]*)?$")
    message(FATAL_ERROR
      "CORVINA_PLATFORM_URL must be an absolute address such as https://learn.example.org/, "
      "without a query or a fragment; got '${url}'")
  endif()
  if(NOT url MATCHES "/$")
    message(FATAL_ERROR "CORVINA_PLATFORM_URL must end in '/'; got '${url}'")
  endif()
endfunction()
corvina_check_platform_url("${CORVINA_PLATFORM_URL}")

# The web-engine backend of the shell: WebKitGTK on Linux, WebView2 on Windows. 'none' builds the
# platform-free libraries and their tests only.
set(CORVINA_BACKENDS gtk webview2 none)
if(WIN32)
  set(_corvina_default_backend webview2)
else()
  set(_corvina_default_backend gtk)
endif()
set(CORVINA_BACKEND "${_corvina_default_backend}" CACHE STRING
  "Shell backend: gtk, webview2, or none for the engine-free libraries and their tests only")
set_property(CACHE CORVINA_BACKEND PROPERTY STRINGS ${CORVINA_BACKENDS})
if(NOT CORVINA_BACKEND IN_LIST CORVINA_BACKENDS)
  message(FATAL_ERROR "CORVINA_BACKEND must be one of ${CORVINA_BACKENDS}; got '${CORVINA_BACKEND}'")
endif()

# A compiler cache, when the machine has one, makes rebuilds in several work trees cheap.
find_program(CORVINA_CCACHE ccache)
if(CORVINA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${CORVINA_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER "${CORVINA_CCACHE}")
endif()

# The sanitizer builds: 'address' (preset asan; ON says the same) ends the test that caused a
# memory error or undefined behaviour, 'thread' (preset tsan) the test that caused a data race.
set(CORVINA_SANITIZE OFF CACHE STRING
  "Sanitizers to build with: OFF, address (AddressSanitizer and UndefinedBehaviorSanitizer; ON \
says the same) or thread (ThreadSanitizer)")
set_property(CACHE CORVINA_SANITIZE PROPERTY STRINGS OFF address thread)
if(CORVINA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(CORVINA_SANITIZE STREQUAL "address" OR CORVINA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT CORVINA_SANITIZE STREQUAL "" AND NOT CORVINA_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "CORVINA_SANITIZE must be OFF, address or thread; got '${CORVINA_SANITIZE}'")
endif()
