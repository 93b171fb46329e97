add_library(kelvadon_sanitizers INTERFACE)
if(KELVADON_SANITIZERS)
    set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(kelvadon_sanitizers INTERFACE ${_san})
    target_link_options(kelvadon_sanitizers INTERFACE ${_san})
endif()

# Everything we build links both.
add_library(kelvadon_options INTERFACE)
target_link_libraries(kelvadon_options INTERFACE kelvadon_warnings kelvadon_sanitizers)
