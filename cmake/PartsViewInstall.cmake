# Installs what a Linux user expects: the program and the reference back end in bin/, the scene
# content in share/partsview/assets, a desktop entry and its icon. The program finds its content
# relative to itself (../share/partsview/assets beside bin/), so an installed tree can move; the
# build tree gets the same shape through a link to the source's assets.
set(PV_ASSETS_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/partsview/assets)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR}/partsview)
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/assets ${CMAKE_BINARY_DIR}/${PV_ASSETS_INSTALL_DIR} SYMBOLIC)

install(TARGETS partsview partsview-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${PV_ASSETS_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/partsview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/partsview.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
