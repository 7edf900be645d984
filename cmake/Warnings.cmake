# Warnings for every target of the project, and the optional sanitizer build.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
endif()

if(CORVADEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(CORVADEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz configuration (clang): every library carries the coverage
# instrumentation libFuzzer steers by, plus the address and undefined-behaviour
# checks; only the fuzz targets themselves link the fuzzer's main.
if(CORVADEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CORVADEL_FUZZ needs clang (CXX=clang++)")
  endif()
  # The cipher tables are computed at compile time; clang's default step
  # limit for constant evaluation is too low for the largest of them.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -fconstexpr-steps=100000000)
  add_link_options(-fsanitize=address,undefined)
endif()
