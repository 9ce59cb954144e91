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

# The start page's benchmark writes its profile with the profile generator (fixtures/profile),
# which also comes as a program of its own for filling a prefix by hand (tools/gen-profile.sh).
set(LUMENTRA_PROFILE_FIXTURE_SOURCES
    ${CMAKE_SOURCE_DIR}/fixtures/profile/ProfileFixture.cpp
    ${CMAKE_SOURCE_DIR}/fixtures/browsers/gen_browser_fixtures.cpp
    ${CMAKE_SOURCE_DIR}/fixtures/cleaner/CleanerFixture.cpp)
if(TARGET bench_startpage)
  target_sources(bench_startpage PRIVATE ${LUMENTRA_PROFILE_FIXTURE_SOURCES})
  target_include_directories(bench_startpage PRIVATE ${CMAKE_SOURCE_DIR}/fixtures/profile)
endif()
add_executable(lumentra_gen_profile ${CMAKE_SOURCE_DIR}/fixtures/profile/gen_profile.cpp ${LUMENTRA_PROFILE_FIXTURE_SOURCES})
target_link_libraries(lumentra_gen_profile PRIVATE ${LUMENTRA_ALL_LIBS} lumentra_options)
target_link_options(lumentra_gen_profile PRIVATE -municode)
set_target_properties(lumentra_gen_profile PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
