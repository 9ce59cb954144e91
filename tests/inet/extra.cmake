# The library's logic is linked directly; the DLL and the program that imports it are read from dist.
target_link_libraries(test_inet PRIVATE lm_inet)
add_dependencies(test_inet orv_inet2 lumentra)
