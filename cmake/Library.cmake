# corvadel_library(NAME DEPS...)
# Builds one static library from every .cpp below the calling folder (sub-folders
# included), so that adding a source file needs no edit of a CMakeLists.txt.
# Files named main.cpp are left out (they are programs).
# Includes are rooted at the repository top: #include "shared/records/mount_request.h".
function(corvadel_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # A program's main.cpp belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()
