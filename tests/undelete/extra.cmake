# The undelete tests scan images made on this machine by fixtures/volumes/make_undelete_images.py (before the
# test, as a fixture), and two of them as raw drives U: and V: of the test prefix.
set(undelete_images ${CMAKE_BINARY_DIR}/undelete-images)
add_test(NAME undelete_images COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/prepare_images.sh ${CMAKE_SOURCE_DIR} ${undelete_images}
                                      ${LUMENTRA_TEST_PREFIX})
set_tests_properties(undelete_images PROPERTIES FIXTURES_SETUP undelete_wine_images TIMEOUT 300)
set_tests_properties(undelete PROPERTIES FIXTURES_REQUIRED undelete_wine_images)
set_property(TEST undelete APPEND PROPERTY ENVIRONMENT "LUMENTRA_UNDELETE_IMAGES=${undelete_images}")
target_link_libraries(test_undelete PRIVATE bcrypt)
target_include_directories(test_undelete PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/volumes)
