# The cleaner tests build their profile trees with the fixture builder in fixtures/cleaner, and use a
# small helper program that is copied under a browser's process name (and can hold a file open).
target_sources(test_cleaner PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/cleaner/CleanerFixture.cpp)
target_include_directories(test_cleaner PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/cleaner)
add_executable(cleaner_fake_browser ${CMAKE_CURRENT_LIST_DIR}/helper/fake_browser.cpp)
target_link_libraries(cleaner_fake_browser PRIVATE lumentra_options)
target_link_options(cleaner_fake_browser PRIVATE -municode)
set_target_properties(cleaner_fake_browser PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMENTRA_TEST_BIN})
add_dependencies(test_cleaner cleaner_fake_browser lumentra-cli)
