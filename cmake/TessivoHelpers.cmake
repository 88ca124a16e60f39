# tessivo_library(NAME DEPS ...): one static library from the .cpp files of the current folder.
# The folder's parent is the include root, so code includes "platform/image/image.h" style paths.
function(tessivo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# tessivo_add_subdirs(): every direct subfolder that has a CMakeLists.txt.
function(tessivo_add_subdirs)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# tessivo_test(NAME LIBS ...): one GoogleTest program from the .cpp files of the current folder,
# registered with ctest test by test.
function(tessivo_test name)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    TESSIVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESSIVO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    TESSIVO_SHARED_DIR="${TESSIVO_SHARED_DIR}"
    TESSIVO_ASSIMP_MODELS_DIR="${TESSIVO_ASSIMP_MODELS_DIR}"
    TESSIVO_GENERATED_MODELS_DIR="${TESSIVO_GENERATED_MODELS_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
