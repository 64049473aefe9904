# One logic tick after a drawn frame (with the creature count varied) and one
# drawn frame of play on the largest demo level, and the longest loading
# step, through the back end loaded from the run folder.
# null_backend: the generated null bases of the scripted input (tests/support).
brakka_require_targets("bench" QuorvelD3D content null_backend)
brakka_add_bench(play_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/play_bench.cpp)
brakka_link_game(play_bench)
target_link_libraries(play_bench PRIVATE null_backend)
target_compile_definitions(play_bench PRIVATE BRAKKA_RUN_DIR_DEFAULT="${BRAKKA_RUN_DIR}")
add_dependencies(play_bench QuorvelD3D content)
