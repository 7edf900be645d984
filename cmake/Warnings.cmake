# Warnings for every target of the project, and the optional sanitizer build.
add_compile_options(-Wall -Wextra -Wshadow=local -Wno-missing-field-initializers)

if(CORVADEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
