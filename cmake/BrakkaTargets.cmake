# Shared helpers for the folders' CMakeLists.

# Links the whole game into a target: the shell, which uses every other folder
# (game/CMakeLists.txt declares what each folder uses).
function(brakka_link_game target)
  target_link_libraries(${target} PRIVATE game_shell)
endfunction()

# Sanitized code runs several times slower; every test limit is scaled by this.
set(BRAKKA_SANITIZE_TIME_FACTOR 5)

# brakka_add_test(<name> SOURCES ... LIBS ... [ENV k=v ...] [TIMEOUT s])
# A GoogleTest executable run by CTest headless: SDL's offscreen driver and
# OpenAL's null device, with the run and source folders in the environment.
function(brakka_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  set(sources ${T_SOURCES})
  if(BRAKKA_SANITIZE)
    list(APPEND sources ${CMAKE_SOURCE_DIR}/tests/support/KeepDriversLoaded.cpp)
  endif()
  add_executable(${name} ${sources})
  # null_backend (tests/support): the generated null bases of the back end's interfaces.
  target_link_libraries(${name} PRIVATE ${T_LIBS} null_backend GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/support)
  add_test(NAME ${name} COMMAND ${name})
  file(RELATIVE_PATH label ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  # A hang fails within a minute, not five: most tests take under 5 s alone and
  # under 40 s on a machine loaded far beyond its cores. Slower tests give their
  # own limit.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  if(BRAKKA_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${BRAKKA_SANITIZE_TIME_FACTOR}")
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${label}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "SDL_VIDEODRIVER=offscreen;ALSOFT_DRIVERS=null;SDL_AUDIODRIVER=dummy;BRAKKA_RUN_DIR=${BRAKKA_RUN_DIR};BRAKKA_SOURCE_DIR=${CMAKE_SOURCE_DIR};BRAKKA_BINARY_DIR=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()

# brakka_add_bench(<name> SOURCES ... LIBS ...)
function(brakka_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
endfunction()

# brakka_require_targets(<what> <target>...)
# Stops the configure, naming each target that is missing, instead of letting a
# piece of the build and its tests drop out without a word.
function(brakka_require_targets what)
  foreach(t ${ARGN})
    if(NOT TARGET ${t})
      message(FATAL_ERROR "${what} needs the target '${t}', which the configure did not define")
    endif()
  endforeach()
endfunction()
