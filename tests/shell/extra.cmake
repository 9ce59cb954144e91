# The showcase program of the screenshot script (tools/screenshots.sh): shows one scene of the GUI.
add_executable(lumentra_showcase WIN32 ${CMAKE_CURRENT_LIST_DIR}/showcase/Showcase.cpp)
target_link_libraries(lumentra_showcase PRIVATE ${LUMENTRA_ALL_LIBS} lumentra_options)
target_link_options(lumentra_showcase PRIVATE -municode -mwindows)
set_target_properties(lumentra_showcase PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LUMENTRA_TEST_BIN})
target_include_directories(lumentra_showcase PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/volumes)
