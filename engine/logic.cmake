# The engine's pure logic, with no platform code: the input rule of the
# render windows and the arithmetic of the render thread's frame pacing.
add_library(pellidrift_engine_logic STATIC
  ${CMAKE_CURRENT_LIST_DIR}/input_rule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_pacing.cpp
)
target_include_directories(pellidrift_engine_logic PUBLIC ${PROJECT_SOURCE_DIR})
pellidrift_warnings(pellidrift_engine_logic)
