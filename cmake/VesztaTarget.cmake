# Settings every target of our own gets: strict warnings as errors, Qt's
# stricter string handling, and the sanitizers chosen for this build.
if(VESZTA_SANITIZERS)
    list(JOIN VESZTA_SANITIZERS "," _veszta_sanitizers)
    add_compile_options(-fsanitize=${_veszta_sanitizers} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${_veszta_sanitizers})
endif()

function(veszta_target_defaults target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
        -Wcast-align -Woverloaded-virtual -Wimplicit-fallthrough
        -Werror)
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
        QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_KEYWORDS)
endfunction()
