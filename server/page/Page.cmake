# The card maker's page: its files compiled into namecard-server, and the routes that serve it.
# Included by server/CMakeLists.txt, so that the generated source belongs to its directory.
set(page_dir ${CMAKE_CURRENT_LIST_DIR})
# The window's icon, drawn by the assets' generator, is the page's icon too.
set(page_files ${page_dir}/index.html ${page_dir}/page.css ${page_dir}/page.js
               ${NAMECARD_ICON_FOLDER}/icon-32.png)
# The bytes, by the assets' embedder; server/PageFiles.cpp names each file.
set(page_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
add_custom_command(
    OUTPUT ${page_generated}/PageBytes.cpp ${page_generated}/server/PageBytes.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${page_generated}/server
    COMMAND embed_bytes ${page_generated}/PageBytes.cpp ${page_generated}/server/PageBytes.h
            server/PageBytes.h server::page_bytes
            indexHtml=${page_dir}/index.html pageCss=${page_dir}/page.css
            pageJs=${page_dir}/page.js icon32Png=${NAMECARD_ICON_FOLDER}/icon-32.png
    DEPENDS embed_bytes ${page_files}
    COMMENT "Embedding the card maker's page"
    VERBATIM)
add_dependencies(namecard_server namecard_desktop_icons)
target_include_directories(namecard_server PRIVATE ${page_generated})
target_sources(namecard_server PRIVATE ${page_generated}/PageBytes.cpp AvatarUpload.cpp
                                       IndexPage.cpp PageFiles.cpp PageRoutes.cpp)
