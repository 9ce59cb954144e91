# The package tests read what package.sh made (test.sh runs it before ctest when this folder is
# selected): the installer in build/package and the stripped program folder it was made from.
set_property(TEST package APPEND PROPERTY ENVIRONMENT
  "LUMENTRA_PACKAGE=${CMAKE_BINARY_DIR}/package"
  "LUMENTRA_PACKAGE_STAGE=${CMAKE_BINARY_DIR}/package-work/stage"
  "LUMENTRA_VERSION=${PROJECT_VERSION}")
# The installed program and the uninstaller use the settings key and the single-instance mutex
# of the program that other folders start too.
set_property(TEST package APPEND PROPERTY RESOURCE_LOCK program_settings)
