# browserdata: the reader benchmark generates its databases with the fixture generator.
if(TARGET bench_browserdata)
  target_sources(bench_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/tools/gen_browser_fixtures.cpp)
  target_include_directories(bench_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/tools)
endif()
