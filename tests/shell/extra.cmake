# The showcase program of the screenshot script (tools/screenshots.sh): shows one scene of the GUI.
add_executable(lumentra_showcase WIN32 ${CMAKE_CURRENT_LIST_DIR}/showcase/Showcase.cpp)
target_link_libraries(lumentra_showcase PRIVATE ${LUMENTRA_ALL_LIBS} lumentra_options)
target_link_options(lumentra_showcase PRIVATE -municode -mwindows)
set_target_properties(lumentra_showcase PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMENTRA_TEST_BIN})

# The start page over a generated profile (fixtures/profile and the generators it builds on).
target_sources(test_shell PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/profile/ProfileFixture.cpp
               ${CMAKE_SOURCE_DIR}/fixtures/browsers/gen_browser_fixtures.cpp
               ${CMAKE_SOURCE_DIR}/fixtures/cleaner/CleanerFixture.cpp)
target_include_directories(test_shell PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/profile)

# The cleaner's scenes build their profile with the cleaner's fixture builder.
target_sources(lumentra_showcase PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/cleaner/CleanerFixture.cpp)
target_include_directories(lumentra_showcase PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/cleaner)

# The deleted-files scenes write their disk image with the volume writers.
target_include_directories(lumentra_showcase PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/volumes)
