# The undelete benchmark under Wine shares the synthetic volume writer with the native one
# (bench/native, built by tests/native as bench_undelete_native).
if(TARGET bench_undelete)
  target_include_directories(bench_undelete PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/native)
endif()
