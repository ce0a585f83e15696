# Project-wide helpers: warnings, sanitizers, and one-call test/bench/fuzz targets.

include(GoogleTest)

add_library(tp_options INTERFACE)
target_compile_options(tp_options INTERFACE -Wall -Wextra)
if(TP_WARNINGS_AS_ERRORS)
  target_compile_options(tp_options INTERFACE -Werror)
endif()
if(TP_SANITIZE)
  target_compile_options(tp_options INTERFACE -fsanitize=${TP_SANITIZE} -fno-omit-frame-pointer
                                              -fno-sanitize-recover=all)
  target_link_options(tp_options INTERFACE -fsanitize=${TP_SANITIZE})
endif()
add_library(tp::options ALIAS tp_options)

# tp_add_library(name [STATIC] SOURCES ... DEPS ...)
# A module library whose public include root is the repository top, so headers are
# included as "engine/core/Clock.hpp".
function(tp_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC tp::options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# tp_add_test(name SOURCES ... DEPS ... [LABELS ...] [RESOURCE_LOCK name])
# One GoogleTest executable; every TEST becomes its own CTest case. Tests sharing a
# RESOURCE_LOCK never run at the same time.
function(tp_add_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE tp::options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  set(properties TIMEOUT 300)
  # A slow test loads the machine (many clients, a killed and restarted server): it runs alone,
  # so the bounded real-time waits of the end-to-end tests beside it keep their margin.
  if("slow" IN_LIST ARG_LABELS)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  # Labels are set after discovery by a script of their own: gtest_discover_tests flattens its
  # properties, so a second label would read as a property name.
  if(ARG_LABELS)
    set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${label_script}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
  endif()
endfunction()

# tp_add_bench(name SOURCES ... DEPS ...): a Google Benchmark (or plain) driver, never a test.
function(tp_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE tp::options ${ARG_DEPS})
endfunction()

# tp_add_fuzz(name SOURCES ... DEPS ...): a libFuzzer target (clang, TP_BUILD_FUZZ=ON).
function(tp_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE tp::options ${ARG_DEPS})
endfunction()

# Adds every direct sub-folder of `dir` that holds a CMakeLists.txt.
function(tp_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
