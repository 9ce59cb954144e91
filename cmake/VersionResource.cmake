# lumentra_version_resource(TARGET "File description")
# Gives an exe or DLL the program icon and a version resource: file and product version from
# project(), product name and company below, OriginalFilename from the target's file name.
# One call per target, after add_executable/add_library; nothing else to write.
set(LUMENTRA_PRODUCT_NAME "Orvanta Lumentra")
set(LUMENTRA_COMPANY "Orvanta")
set(LUMENTRA_ICON "${CMAKE_SOURCE_DIR}/src/app/main/lumentra.ico")

function(lumentra_version_resource target description)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(filetype VFT_APP)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(filetype VFT_DLL)
  else()
    message(FATAL_ERROR "lumentra_version_resource: ${target} is neither an exe nor a DLL")
  endif()
  if(description MATCHES "[\"\\\\]")
    message(FATAL_ERROR "lumentra_version_resource: no quotes or backslashes in the description")
  endif()
  set(v "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(vs "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  # The icon is the first icon group of the file (ID 1), which the shell shows for it and which
  # the program's windows load.
  file(GENERATE OUTPUT "${rc}" CONTENT "#include <winver.h>

1 ICON \"${LUMENTRA_ICON}\"

VS_VERSION_INFO VERSIONINFO
FILEVERSION ${v}
PRODUCTVERSION ${v}
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE ${filetype}
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904b0\"
    BEGIN
      VALUE \"CompanyName\", \"${LUMENTRA_COMPANY}\"
      VALUE \"FileDescription\", \"${description}\"
      VALUE \"FileVersion\", \"${vs}\"
      VALUE \"InternalName\", \"$<TARGET_FILE_BASE_NAME:${target}>\"
      VALUE \"OriginalFilename\", \"$<TARGET_FILE_NAME:${target}>\"
      VALUE \"ProductName\", \"${LUMENTRA_PRODUCT_NAME}\"
      VALUE \"ProductVersion\", \"${vs}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
  target_sources(${target} PRIVATE "${rc}")
  set_source_files_properties("${rc}" TARGET_DIRECTORY ${target} PROPERTIES
    GENERATED TRUE OBJECT_DEPENDS "${LUMENTRA_ICON}")
endfunction()
