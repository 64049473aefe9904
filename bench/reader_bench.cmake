# Parse throughput of the 3DS and MD2 readers beside assimp's import.
brakka_add_bench(reader_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/reader_bench.cpp LIBS game_assets)
find_package(assimp CONFIG QUIET)
if(assimp_FOUND)
  target_compile_definitions(reader_bench PRIVATE BRAKKA_HAVE_ASSIMP)
  target_link_libraries(reader_bench PRIVATE assimp::assimp)
else()
  message(STATUS "reader_bench: libassimp-dev not found; the assimp side is left out")
endif()
