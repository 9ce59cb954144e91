# Jump-list tests: the helper program (own version resource, holds files locked) and the
# fixture generators shared with the benchmark.
enable_language(RC)
add_executable(jl_helper ${CMAKE_CURRENT_SOURCE_DIR}/jumplists/helper/jl_helper.cpp
                         ${CMAKE_CURRENT_SOURCE_DIR}/jumplists/helper/jl_helper.rc)
target_link_libraries(jl_helper PRIVATE lumentra_options)
target_link_options(jl_helper PRIVATE -municode)
set_target_properties(jl_helper PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMENTRA_TEST_BIN})
add_dependencies(test_jumplists jl_helper lumentra-cli)
target_include_directories(test_jumplists PRIVATE ${CMAKE_SOURCE_DIR}/fixtures)
