# Small helpers shared by every CMakeLists of the project.

# Picture libraries: the system's for the native build, the cross-built prefix
# (tools/build-deps.sh) for Windows; zlib comes from Debian's mingw package.
function(zanvo_find_picture_libraries)
  if(WIN32)
    set(ZANVO_DEPS_PREFIX "${CMAKE_BINARY_DIR}/../deps/${CMAKE_SYSTEM_PROCESSOR}" CACHE PATH
        "Prefix of the cross-built libjpeg-turbo, libpng and giflib")
    foreach(lib jpeg png16 gif)
      if(NOT EXISTS "${ZANVO_DEPS_PREFIX}/lib/lib${lib}.a")
        message(FATAL_ERROR "lib${lib}.a missing in ${ZANVO_DEPS_PREFIX}: run tools/build-deps.sh")
      endif()
    endforeach()
    add_library(zanvo_picture_libs INTERFACE)
    target_include_directories(zanvo_picture_libs SYSTEM INTERFACE "${ZANVO_DEPS_PREFIX}/include")
    target_link_libraries(zanvo_picture_libs INTERFACE
      "${ZANVO_DEPS_PREFIX}/lib/libpng16.a" "${ZANVO_DEPS_PREFIX}/lib/libjpeg.a"
      "${ZANVO_DEPS_PREFIX}/lib/libgif.a" z)
  else()
    find_package(JPEG REQUIRED)
    find_package(PNG REQUIRED)
    find_package(GIF REQUIRED)
    add_library(zanvo_picture_libs INTERFACE)
    target_link_libraries(zanvo_picture_libs INTERFACE PNG::PNG JPEG::JPEG GIF::GIF)
  endif()
endfunction()

# A test program: native tests run directly, Windows tests through the Wine wrapper
# (ctest prefixes the cross-compiling emulator). POINTER names the test suites whose cases
# move the real X pointer: they run as a test of their own, <name>_pointer, labelled
# "pointer", the only tests that get a second run (tools/test.sh).
function(zanvo_test name)
  if(NOT ZANVO_TESTS OR ZANVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;POINTER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
  if(WIN32)
    # Console subsystem so that gtest's output reaches ctest.
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_POINTER)
    list(TRANSFORM T_POINTER APPEND ".*")
    list(JOIN T_POINTER ":" suites)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${suites})
    add_test(NAME ${name}_pointer COMMAND ${name} --gtest_filter=${suites})
    # A filter that matches no case (a suite renamed) must not pass for a run.
    set_tests_properties(${name} ${name}_pointer PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests")
    set_tests_properties(${name}_pointer PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS pointer)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# GoogleTest: Debian's for the native build, cross-built from Debian's sources for Windows.
macro(zanvo_find_gtest)
  if(ZANVO_FUZZ OR NOT ZANVO_TESTS)
  elseif(WIN32)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(ZANVO_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
    add_subdirectory(${ZANVO_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    # GoogleTest has no GBK texts, and its <chrono> holds a sign GBK cannot encode.
    foreach(t gtest gtest_main gmock)
      target_compile_options(${t} PRIVATE -w -fexec-charset=UTF-8)
    endforeach()
  else()
    find_package(GTest REQUIRED)
  endif()
endmacro()

# Module definition files whose export names are GBK bytes. The template is UTF-8 like
# every source; @STDCALLn@ stands for the decoration of a stdcall function taking n
# argument bytes, which 32-bit symbols carry ("Name@4") and 64-bit ones do not.
find_program(ZANVO_ICONV iconv)
function(zanvo_gbk_def target template)
  if(NOT ZANVO_ICONV)
    message(FATAL_ERROR "iconv is needed to write GBK export names (Debian: libc-bin)")
  endif()
  foreach(n 0 4 8 12 16)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(STDCALL${n} "@${n}")
    else()
      set(STDCALL${n} "")
    endif()
  endforeach()
  set(utf8 "${CMAKE_CURRENT_BINARY_DIR}/${target}.utf8.def")
  set(gbk "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
  configure_file("${template}" "${utf8}" @ONLY)
  add_custom_command(OUTPUT "${gbk}"
    COMMAND ${ZANVO_ICONV} -f UTF-8 -t GBK "${utf8}" -o "${gbk}"
    DEPENDS "${utf8}"
    COMMENT "GBK export names for ${target}")
  target_sources(${target} PRIVATE "${gbk}")
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()
