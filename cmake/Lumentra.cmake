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

# lumentra_module(NAME DEPENDS lib... [VIEWS_DEPEND lib...])
#
# A module folder holds two libraries. NAME is its logic (nogui_… and the rest): a layer below the
# shell, headless, also linked by the console companion. NAME_views holds the module's views
# (Form*.cpp): they own their logic objects and show the shell's dialogs, tool tips and thread
# timers, so they sit above the shell and below main, whose form table creates them. A view can
# never be called from the logic (the layer check of NAME fails). VIEWS_DEPEND names the logic of
# other modules the views use (the start page sums up every module).
function(lumentra_module name)
  cmake_parse_arguments(PARSE_ARGV 1 MOD "" "" "DEPENDS;VIEWS_DEPEND")
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB views CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/Form*.cpp)
  lumentra_library(${name} DIRS ${dir} EXCLUDE ${views} DEPENDS ${MOD_DEPENDS})
  set(view_srcs)
  foreach(v ${views})
    list(APPEND view_srcs ${dir}/${v})
  endforeach()
  if(NOT view_srcs)
    set(view_srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  # The views library globs nothing itself: its files are the ones the logic left out.
  add_library(${name}_views STATIC ${view_srcs})
  target_link_libraries(${name}_views PUBLIC ${name} ${MOD_VIEWS_DEPEND} lm_shell lumentra_options)
  add_executable(layercheck_${name}_views ${CMAKE_SOURCE_DIR}/cmake/layercheck.cpp)
  target_link_libraries(layercheck_${name}_views PRIVATE
    -Wl,--whole-archive $<TARGET_FILE:${name}_views> -Wl,--no-whole-archive ${name} ${MOD_VIEWS_DEPEND} lm_shell
    lumentra_options)
  add_dependencies(layercheck_${name}_views ${name}_views)
  set_target_properties(layercheck_${name}_views PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VersionResource.cmake)
