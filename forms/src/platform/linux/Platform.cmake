# Linux: each window placed by its outer frame through X11, where the
# toolkit runs there, else by the toolkit alone (Wayland); a metric stand-in
# for the designed face and the style's colours; the start's settings; the
# font database filled on a thread while the first window is built.
find_package(Qt6 REQUIRED COMPONENTS DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_sources(forms PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/X11Window.cpp # MakeWindow, Start, DisplayLost, RepeatedKeyPress
    ${CMAKE_CURRENT_LIST_DIR}/Placement.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameMemory.cpp # Recall, Remember
    ${CMAKE_CURRENT_LIST_DIR}/Faces.cpp # Families
    ${CMAKE_CURRENT_LIST_DIR}/../PaletteColours.cpp # SystemColor
    ${CMAKE_CURRENT_LIST_DIR}/Environment.cpp # StartEnvironment
    ${CMAKE_CURRENT_LIST_DIR}/FontThread.cpp) # LoadFontsAhead, AwaitFonts
target_link_libraries(forms PRIVATE Qt6::DBus PkgConfig::XCB)
set(FORMS_X11 ON)
