# Every library the build uses, found once for all folders.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_ttf CONFIG REQUIRED)
find_package(SDL2_image CONFIG QUIET)
find_package(OpenAL REQUIRED)
find_package(Fontconfig REQUIRED)
find_package(Bullet REQUIRED)          # module mode: Bullet's own config file is broken on Debian
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
if(BRAKKA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(BRAKKA_BENCH)
  find_package(benchmark REQUIRED)
endif()

# SimpleIni is header-only on Debian; it needs these two definitions before the header.
add_library(simpleini INTERFACE)
target_compile_definitions(simpleini INTERFACE SI_NO_CONVERSION SI_IMPLEMENTATION)

# Bullet as an imported target.
add_library(bullet INTERFACE)
target_include_directories(bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(bullet INTERFACE ${BULLET_LIBRARIES})
