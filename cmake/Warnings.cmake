# Project warnings as an INTERFACE target, so packagers can switch them off
# without touching global flags.
add_library(kelvadon_warnings INTERFACE)
if(KELVADON_WARNINGS)
    target_compile_options(kelvadon_warnings INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor
        -Wcast-align -Woverloaded-virtual -Wnull-dereference
        -Wimplicit-fallthrough -Wformat=2)
endif()
# Encodings stay explicit: every conversion from a byte string says how.
target_compile_definitions(kelvadon_warnings INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_URL_CAST_FROM_STRING QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_KEYWORDS)
