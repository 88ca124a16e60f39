# Every outside library the build uses, found once for all folders.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenCV 4 REQUIRED COMPONENTS core imgproc imgcodecs videoio calib3d)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

add_library(tessivo_opencv INTERFACE)
target_include_directories(tessivo_opencv SYSTEM INTERFACE ${OpenCV_INCLUDE_DIRS})
target_link_libraries(tessivo_opencv INTERFACE ${OpenCV_LIBS})

if(TESSIVO_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  pkg_check_modules(ASSIMP IMPORTED_TARGET assimp)
endif()
if(TESSIVO_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# The read-only folder of shared test data (real .X models and crafted malformed ones).
set(TESSIVO_SHARED_DIR "${PROJECT_SOURCE_DIR}/../shared" CACHE PATH "Folder of the shared test data")
# Debian's assimp-testmodels package: real third-party .X files the tests use without ../shared.
set(TESSIVO_ASSIMP_MODELS_DIR "/usr/share/assimp/models/X" CACHE PATH "Folder of assimp-testmodels' .X files")
# Test models the build writes itself (tools/modelgen/cli).
set(TESSIVO_GENERATED_MODELS_DIR "${PROJECT_BINARY_DIR}/testdata/models")
