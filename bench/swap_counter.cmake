# The drawn-frame counter that bench/play_in_game.py preloads into the game
# (LD_PRELOAD): a small shared library wrapping SDL_GL_SwapWindow.
add_library(brakka_swap_counter SHARED ${CMAKE_CURRENT_SOURCE_DIR}/swap_counter.cpp)
target_link_libraries(brakka_swap_counter PRIVATE ${CMAKE_DL_LIBS})
