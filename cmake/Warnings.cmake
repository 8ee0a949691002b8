# The warnings every target of the project is compiled with, as one target that each of them links
# privately: a library's warnings stay its own and reach none of its users.
if(NOT TARGET karvelion_warnings)
  add_library(karvelion_warnings INTERFACE)
  target_compile_options(karvelion_warnings INTERFACE -Wall -Wextra -Wpedantic)
endif()
