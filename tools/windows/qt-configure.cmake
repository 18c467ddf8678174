# The recipe for the Windows Qt: an initial cache for configuring Debian's
# qt6-base source with cmake -C. Only Core, Gui, Widgets and Test (for the
# cross-built tests), the windows and offscreen platform plugins and the
# vista style; the rest is off so the first build stays within minutes.
# It serves both Qts the project builds, 6.4.2 on Debian 12 and 6.8.2 on
# Debian 13. Its contents are part of the cache key: changing a line
# rebuilds Qt.
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(BUILD_SHARED_LIBS ON CACHE BOOL "")
set(QT_BUILD_EXAMPLES OFF CACHE BOOL "")
set(QT_BUILD_TESTS OFF CACHE BOOL "")
# The host's own moc, rcc and uic, of the same version; Debian keeps their
# CMake files under the multiarch directory.
set(QT_HOST_PATH /usr CACHE PATH "")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "")
set(FEATURE_pkg_config OFF CACHE BOOL "")
foreach(feature sql network xml dbus printsupport concurrent opengl vulkan
        jpeg gif sessionmanager)
    set(FEATURE_${feature} OFF CACHE BOOL "")
endforeach()
# Each follows from one above: dynamic GL needs OpenGL; Debian's source drops
# the Wintab headers that tablet events need.
set(FEATURE_dynamicgl OFF CACHE BOOL "")
set(FEATURE_tabletevent OFF CACHE BOOL "")
# Fonts: GDI's font database, as on every Qt here. Direct2D stays on, because
# from Qt 6.8 the GDI database's DirectWrite parts (on by default) build only
# with it; Direct 2D 1.1 is off, which leaves out Qt's separate direct2d
# platform plugin, and DirectWrite 3 is off, which leaves out the DirectWrite
# font database that Qt 6.8 would otherwise take instead of GDI's.
set(FEATURE_direct2d1_1 OFF CACHE BOOL "")
set(FEATURE_directwrite3 OFF CACHE BOOL "")
