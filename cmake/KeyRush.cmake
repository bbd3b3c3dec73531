# Shared build settings for every KeyRush target.

add_library(keyrush_options INTERFACE)
target_compile_options(keyrush_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers
  # GCC 12 reports std::string copies as overlapping at -O3 (GCC bug 105329).
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
if(KEYRUSH_WERROR)
  target_compile_options(keyrush_options INTERFACE -Werror)
endif()
target_include_directories(keyrush_options INTERFACE ${PROJECT_SOURCE_DIR})
# Only executables (tests, benchmarks, tools) learn the source folder: libraries stay free of
# absolute paths, so a compiler cache can share their objects between checkouts.
target_compile_definitions(keyrush_options INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:KEYRUSH_SOURCE_DIR="${PROJECT_SOURCE_DIR}">)
if(KEYRUSH_DEV_SWITCHES)
  target_compile_definitions(keyrush_options INTERFACE KEYRUSH_DEV_SWITCHES=1)
endif()

if(KEYRUSH_FUZZ)
  # Coverage for the fuzzers reaches into every library they link. Every sanitizer finding
  # stops the run, so a fuzz test that finds undefined behaviour fails instead of printing it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(KEYRUSH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every direct sub-folder of DIR (and DIR itself) that has a CMakeLists.txt.
function(keyrush_add_subdirectories dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR}/${dir}
       ${PROJECT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      if(dir STREQUAL "app")
        # An entry point's executable is build/<type>/app/<name>, so its build folder is named apart.
        add_subdirectory(${PROJECT_SOURCE_DIR}/${dir}/${child} ${PROJECT_BINARY_DIR}/${dir}/${child}.dir)
      else()
        add_subdirectory(${PROJECT_SOURCE_DIR}/${dir}/${child} ${PROJECT_BINARY_DIR}/${dir}/${child})
      endif()
    endif()
  endforeach()
endfunction()

# keyrush_library(NAME SOURCES... [DEPS ...]): a static library of one folder.
function(keyrush_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC keyrush_options ${ARG_DEPS})
endfunction()

# keyrush_folder_library(NAME [DEPS ...]): a static library of every .cpp in the calling folder (not
# below it). A glob, so a file added to the folder joins its target without editing this build file;
# CONFIGURE_DEPENDS makes the build notice a new or removed file.
function(keyrush_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  keyrush_library(${name} SOURCES ${sources} DEPS ${ARG_DEPS})
endfunction()

# keyrush_write_target_map(FILE FOLDER...): writes every library and program defined in the given
# top folders with its sources and the keyrush libraries it links ("target", "source" and "dep"
# lines), for the include-boundary check. Call it once those folders have been read.
function(keyrush_write_target_map file)
  set(text "")
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      get_target_property(source_dir ${target} SOURCE_DIR)
      file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${source_dir})
      string(REGEX REPLACE "/.*" "" top "${where}")
      if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$" OR NOT top IN_LIST ARGN)
        continue()
      endif()
      string(APPEND text "target ${target}\n")
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\$<")
          cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE absolute)
          string(APPEND text "source ${absolute}\n")
        endif()
      endforeach()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(links)
        string(REGEX MATCHALL "keyrush_[A-Za-z0-9_]+" names "${links}")
        foreach(name IN LISTS names)
          string(APPEND text "dep ${name}\n")
        endforeach()
      endif()
    endforeach()
  endwhile()
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}" @ONLY)
endfunction()

# keyrush_test(NAME SOURCES... DEPS ... [LABELS ...]): one GoogleTest executable.
function(keyrush_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE keyrush_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # Labels and environment are set by a script that runs after discovery: passed through
  # gtest_discover_tests, their lists would be split into separate property names (CMake 3.25).
  # The program asks nothing for the trusted date unless a test points it at a server of its own.
  set(env "KEYRUSH_INSTALL_DIR=${PROJECT_SOURCE_DIR}" "SDL_AUDIODRIVER=dummy" "SDL_VIDEODRIVER=dummy"
      "KEYRUSH_DATE_ENDPOINT_URL=" "KEYRUSH_CONNECTION_TEST_URL="
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABELS}\" ENVIRONMENT \"${env}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
endfunction()
