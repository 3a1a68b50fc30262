# Installing and packaging the app.
#
# Linux: `cmake --install` puts the program into bin/, its desktop entry
# into share/applications/, the emblem into the hicolor icon theme and the
# AppStream metainfo into share/metainfo/, all named by the application
# identifier (a build setting; launchers match the window by it). CPack
# makes a .deb of that whose dependencies dpkg-shlibdeps derives from the
# program's libraries.
#
# macOS: the bundle is installed as it is built; scripts/package zips it.

set(KELLENGLANZ_HOMEPAGE_URL "https://www.kellenglanz.example/" CACHE STRING
  "Package metadata: the project's web page")
set(KELLENGLANZ_SCREENSHOT_URL "https://www.kellenglanz.example/screenshots/rezepte.png" CACHE STRING
  "Package metadata: address of the screenshot that software centres show")
set(KELLENGLANZ_PACKAGE_MAINTAINER "${KG_MAKER} <kellenglanz@kellenglanz.example>" CACHE STRING
  "Package metadata: the package's maintainer, \"Name <e-mail>\"")

if(APPLE)
  install(TARGETS kellenglanz BUNDLE DESTINATION .)
  return()
endif()

include(GNUInstallDirs)

# Escapes a value for XML text.
function(_kg_xml_escape out value)
  string(REPLACE "&" "&amp;" value "${value}")
  string(REPLACE "<" "&lt;" value "${value}")
  string(REPLACE ">" "&gt;" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

set(_kg_id "${KELLENGLANZ_APP_IDENTIFIER}")
set(_kg_linux "${CMAKE_BINARY_DIR}/linux")
_kg_xml_escape(KG_MAKER_XML "${KG_MAKER}")
# The maker in the metainfo: AppStream 1.0 (Debian 13) names it in
# <developer> and calls <developer_name> deprecated, which AppStream 0.16
# (Debian 12) does not know yet; the form follows the system's appstreamcli,
# and the current one is used where there is none.
string(REGEX REPLACE "\\.[^.]*$" "" _kg_developer_id "${_kg_id}")
set(KG_DEVELOPER_XML "<developer id=\"${_kg_developer_id}\"><name>${KG_MAKER_XML}</name></developer>")
find_program(KG_APPSTREAMCLI appstreamcli)
if(KG_APPSTREAMCLI)
  execute_process(COMMAND "${KG_APPSTREAMCLI}" --version OUTPUT_VARIABLE _kg_appstream ERROR_QUIET)
  if(_kg_appstream MATCHES "version: ([0-9]+\\.[0-9]+)" AND CMAKE_MATCH_1 VERSION_LESS 1.0)
    set(KG_DEVELOPER_XML "<developer_name>${KG_MAKER_XML}</developer_name>")
  endif()
endif()
_kg_xml_escape(KG_HOMEPAGE_XML "${KELLENGLANZ_HOMEPAGE_URL}")
_kg_xml_escape(KG_FEEDBACK_XML "${KELLENGLANZ_LINK_FEEDBACK}")
_kg_xml_escape(KG_SCREENSHOT_XML "${KELLENGLANZ_SCREENSHOT_URL}")
configure_file("${PROJECT_SOURCE_DIR}/shell/linux/app.desktop.in" "${_kg_linux}/${_kg_id}.desktop" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/shell/linux/app.metainfo.xml.in" "${_kg_linux}/${_kg_id}.metainfo.xml" @ONLY)

install(TARGETS kellenglanz RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${_kg_linux}/${_kg_id}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${_kg_linux}/${_kg_id}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
foreach(_kg_size 16 24 32 48 64 128 256 512)
  install(FILES "${PROJECT_SOURCE_DIR}/assets/icons/hicolor/${_kg_size}x${_kg_size}.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_kg_size}x${_kg_size}/apps"
    RENAME "${_kg_id}.png")
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kellenglanz)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${KG_MAKER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELLENGLANZ_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELLENGLANZ_HOMEPAGE_URL}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Collect and share meat-free recipes of the Morvent families
${KG_PRODUCT_NAME} is the recipe book of the Morvent families: members collect
meat-free recipes, find them by search, category and popularity, scale the
ingredients to any number of servings, keep favourites and comment on them.
The interface is in German.")
# Dependencies come from the libraries the program links (the web view's).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
