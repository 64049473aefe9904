# Sprites and text through the back end beside the same pixels in plain GL, and
# the cost of anisotropic filtering; run with SDL's offscreen driver.
brakka_require_targets("bench" quorvel_static)
brakka_add_bench(drawer_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drawer_bench.cpp
  LIBS quorvel_static OpenGL::GL SDL2_ttf::SDL2_ttf SDL2::SDL2 Fontconfig::Fontconfig)
