# One static library per module under src/<Module>/, from every source file of its folder.
#   nuvlo_module(<Module> [DEPENDS <public deps>...] [PRIVATE <private deps>...])
function(nuvlo_module name)
  cmake_parse_arguments(M "" "" "DEPENDS;PRIVATE" ${ARGN})
  nuvlo_check_module_dependencies(${name} ${M_DEPENDS} ${M_PRIVATE})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.(c|cpp)$")
  if(NOT sources)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPENDS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} PRIVATE ${NUVLO_GENERATED_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPENDS} PRIVATE ${M_PRIVATE})
  if("${M_DEPENDS};${M_PRIVATE}" MATCHES "Qt6::")
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# Suites of these labels share one running service each (the local service and its data, the X
# display, the session bus with its keyring): `ctest -j` runs one suite of such a label at a
# time, so one suite's reset or screen grab never lands in the middle of another's test.
set(NUVLO_SHARED_SERVICE_LABELS service x11 dbus)

# One test executable per module and label, from tests/<Module>/<label>/*.cpp.
#   nuvlo_test_suite(<Module> <label> [MAIN core|qt|gui] [LINKS <libs>...] [EXCLUDE <file names>...])
# MAIN core runs GoogleTest alone; qt adds a QCoreApplication, gui a QApplication. EXCLUDE leaves
# out files that a test executable of their own builds.
function(nuvlo_test_suite module label)
  cmake_parse_arguments(T "" "MAIN" "LINKS;EXCLUDE" ${ARGN})
  if(NOT T_MAIN)
    set(T_MAIN core)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${label}/*.cpp)
  foreach(excluded IN LISTS T_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${label}/${excluded})
  endforeach()
  if(NOT sources)
    return()
  endif()
  set(target tests_${module}_${label})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${NUVLO_GENERATED_DIR})
  target_link_libraries(${target} PRIVATE ${module} ${T_LINKS} nuvlo_test_main_${T_MAIN} GTest::gtest GTest::gmock)
  if(NOT T_MAIN STREQUAL "core")
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
  endif()
  target_compile_definitions(${target} PRIVATE NUVLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_test(NAME ${module}.${label} COMMAND ${target} --gtest_brief=1)
  set_property(GLOBAL APPEND PROPERTY NUVLO_TEST_TARGETS_${label} ${target})
  # Offscreen suites draw without GL whether or not an X server is around: with a DISPLAY, Qt's
  # offscreen platform would take GL from it, and a window holding a GL widget then crashes as it
  # is flushed, while without one the same suite passes.
  if(label STREQUAL "x11")
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    set(platform "QT_QPA_PLATFORM=offscreen;QT_QPA_OFFSCREEN_NO_GLX=1")
  endif()
  # Sanitized code runs two to three times slower: the recognition suite reads pages for about
  # seven minutes there on an idle machine of eight cores, near the plain build's bound.
  if(NUVLO_SANITIZE)
    set(timeout 1800)
  else()
    set(timeout 600)
  endif()
  set_tests_properties(${module}.${label} PROPERTIES LABELS ${label} TIMEOUT ${timeout}
                       ENVIRONMENT "${platform}")
  if(label IN_LIST NUVLO_SHARED_SERVICE_LABELS)
    set_tests_properties(${module}.${label} PROPERTIES RESOURCE_LOCK ${label})
  endif()
endfunction()

# Fuzz targets: fuzz/<Module>/<name>.cpp, each a libFuzzer executable linked to its module.
function(nuvlo_fuzz_targets module)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(fuzz_${stem} ${source})
    target_link_libraries(fuzz_${stem} PRIVATE ${module})
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    # scripts/test runs them from the top of the build folder.
    set_target_properties(fuzz_${stem} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
    set_property(GLOBAL APPEND PROPERTY NUVLO_FUZZ_TARGETS fuzz_${stem})
  endforeach()
endfunction()

# Benchmarks: bench/<Module>/<name>.cpp, each a Google Benchmark executable.
function(nuvlo_benchmarks module)
  cmake_parse_arguments(B "" "" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${module}/*.cpp)
  foreach(source IN LISTS sources)
    get_filename_component(stem ${source} NAME_WE)
    add_executable(bench_${stem} ${source})
    target_link_libraries(bench_${stem} PRIVATE ${module} ${B_LINKS} benchmark::benchmark)
    target_include_directories(bench_${stem} PRIVATE ${NUVLO_GENERATED_DIR})
    target_compile_definitions(bench_${stem} PRIVATE NUVLO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  endforeach()
endfunction()
