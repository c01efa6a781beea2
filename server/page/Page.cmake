# The card maker's page: its files compiled into namecard-server, and the routes that serve it.
# Included by server/CMakeLists.txt, so that the generated source belongs to its directory.
set(page_dir ${CMAKE_CURRENT_LIST_DIR})
# The window's icon, drawn by the assets' generator, is the page's icon too.
set(page_files ${page_dir}/index.html ${page_dir}/page.css ${page_dir}/page.js
               ${NAMECARD_ICON_FOLDER}/icon-32.png)
set(page_source ${CMAKE_CURRENT_BINARY_DIR}/page/PageFiles.cpp)
string(REPLACE ";" "," page_file_list "${page_files}")
add_custom_command(
    OUTPUT ${page_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/page
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${page_source} -DFILES=${page_file_list}
            -P ${page_dir}/EmbedPage.cmake
    DEPENDS ${page_files} ${page_dir}/EmbedPage.cmake
    COMMENT "Embedding the card maker's page"
    VERBATIM)
add_dependencies(namecard_server namecard_desktop_icons)
target_sources(namecard_server PRIVATE ${page_source} AvatarUpload.cpp IndexPage.cpp
                                       PageRoutes.cpp)
