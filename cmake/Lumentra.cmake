# Shared build settings for our own code.
add_library(lumentra_options INTERFACE)
# Windows 7 is the oldest system the program runs on; newer functions come from app/DynCalls.
target_compile_definitions(lumentra_options INTERFACE
  UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800 STRICT)
target_include_directories(lumentra_options INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_compile_options(lumentra_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra>)
# Static runtime: the exes need no mingw DLLs beside them.
target_link_options(lumentra_options INTERFACE -static -static-libgcc -static-libstdc++)
target_link_libraries(lumentra_options INTERFACE
  lm_sqlite
  comctl32 comdlg32 shell32 shlwapi ole32 oleaut32 uuid advapi32 user32 gdi32 gdiplus
  msimg32 uxtheme version windowscodecs psapi userenv winmm)

# lumentra_library(NAME DIRS dir... [EXCLUDE file...] [DEPENDS lib...])
#
# A static library of every .cpp/.c directly in the folders (EXCLUDE names files to leave out,
# e.g. an exe's entry point). DEPENDS lists the libraries of the lower layers it may call, and
# nothing else: the layers are base -> ui -> i18n -> modules -> shell -> main, a module may use
# another module only where the dependency is one-way, and the exes link without a group rescan.
#
# A static link alone does not catch every call upwards: when the called member is pulled in by
# something else anyway, the linker resolves it silently. So every library also gets a layer
# check, an exe that links all of its objects (--whole-archive) against DEPENDS only. A call into
# a library that is not below it fails that link with "undefined reference", and so does a cycle.
function(lumentra_library name)
  cmake_parse_arguments(PARSE_ARGV 1 LIB "" "" "DIRS;EXCLUDE;DEPENDS")
  set(srcs)
  foreach(dir ${LIB_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    foreach(f ${found})
      get_filename_component(fname ${f} NAME)
      if(NOT fname IN_LIST LIB_EXCLUDE)
        list(APPEND srcs ${f})
      endif()
    endforeach()
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${LIB_DEPENDS} lumentra_options)

  add_executable(layercheck_${name} ${CMAKE_SOURCE_DIR}/cmake/layercheck.cpp)
  target_link_libraries(layercheck_${name} PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:${name}> -Wl,--no-whole-archive ${LIB_DEPENDS} lumentra_options)
  add_dependencies(layercheck_${name} ${name})
  set_target_properties(layercheck_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
endfunction()
