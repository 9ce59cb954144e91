# Shared build settings for our own code.
add_library(lumentra_options INTERFACE)
target_compile_definitions(lumentra_options INTERFACE
  UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 _WIN32_IE=0x0A00 STRICT)
target_include_directories(lumentra_options INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(lumentra_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
# Static runtime: the exes need no mingw DLLs beside them.
target_link_options(lumentra_options INTERFACE -static -static-libgcc -static-libstdc++)
target_link_libraries(lumentra_options INTERFACE
  lm_sqlite
  comctl32 comdlg32 shell32 shlwapi ole32 oleaut32 uuid advapi32 user32 gdi32 gdiplus
  msimg32 uxtheme version windowscodecs psapi userenv winmm)

# lumentra_library(NAME DIR [DIR...]): a static library of every .cpp/.c/.rc directly in the folders.
function(lumentra_library name)
  set(srcs)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC lumentra_options)
  set_property(GLOBAL APPEND PROPERTY LUMENTRA_LIBS ${name})
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VersionResource.cmake)
