# The fixture generator is compiled into the browser-data tests; the lock holder is a helper
# process that keeps a database open the way a running browser does.
target_sources(test_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/browsers/gen_browser_fixtures.cpp)
target_include_directories(test_browserdata PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/browsers)

add_executable(bd_lock_holder ${CMAKE_CURRENT_LIST_DIR}/helpers/lock_holder.cpp)
target_link_libraries(bd_lock_holder PRIVATE lumentra_options)
target_link_options(bd_lock_holder PRIVATE -municode)
set_target_properties(bd_lock_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMENTRA_TEST_BIN})
add_dependencies(test_browserdata bd_lock_holder)
