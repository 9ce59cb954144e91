# browserdata: the reader benchmark generates its databases with the fixture generator.
if(TARGET bench_browserdata)
  target_sources(bench_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/browsers/gen_browser_fixtures.cpp)
  target_include_directories(bench_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/browsers)
endif()

# The undelete benchmark under Wine shares the synthetic volume writer with the native one
# (fixtures/volumes; the native benchmark is built by tests/native as bench_undelete_native).
if(TARGET bench_undelete)
  target_include_directories(bench_undelete PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/volumes)
endif()
