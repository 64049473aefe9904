# One tick's creatures, projectiles and snow on the most populous demo level,
# beside the think ticks, the tick's physics step and the whole tick. Needs
# the back end and the demo content in the run folder.
brakka_add_bench(creatures_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/creatures_bench.cpp LIBS)
brakka_link_game(creatures_bench)
target_compile_definitions(creatures_bench PRIVATE BRAKKA_RUN_DIR_DEFAULT="${BRAKKA_RUN_DIR}")
add_dependencies(creatures_bench QuorvelD3D content)
