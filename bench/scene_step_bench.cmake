# Scene::Step beside the same bodies stepped with Bullet directly.
brakka_require_targets("bench" quorvel_static)
brakka_add_bench(scene_step_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/scene_step_bench.cpp LIBS quorvel_static bullet)
