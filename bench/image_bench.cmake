# The pixel work of loading a screen picture as a texture (resampling to
# powers of two, the mip chain, the pixel format) beside the straightforward
# implementation it replaced.
brakka_require_targets("bench" platform_d3dx9)
brakka_add_bench(image_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_bench.cpp LIBS platform_d3dx9)
target_include_directories(image_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/d3dx9)
