# Installs the build into a scratch prefix and validates the desktop entry,
# the AppStream metadata and the icons there.
set(prefix ${BUILD}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
set(id example.drumlane.Veszta)
foreach(file bin/veszta bin/catalogue-server share/applications/${id}.desktop
             share/metainfo/${id}.metainfo.xml share/icons/hicolor/scalable/apps/${id}.svg
             share/icons/hicolor/16x16/apps/${id}.png share/icons/hicolor/32x32/apps/${id}.png
             share/icons/hicolor/64x64/apps/${id}.png share/icons/hicolor/128x128/apps/${id}.png)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate ${prefix}/share/applications/${id}.desktop
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "desktop-file-validate rejected the desktop entry")
endif()
execute_process(COMMAND appstreamcli validate --no-net ${prefix}/share/metainfo/${id}.metainfo.xml
                RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "appstreamcli rejected the metadata")
endif()
file(REMOVE_RECURSE ${prefix})
