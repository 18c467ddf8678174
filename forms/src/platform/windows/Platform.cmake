# Windows: outer frames as GetWindowRect reports them, Windows' own faces
# and colours; the start and the font database as the toolkit alone has
# them.
target_sources(forms PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/WindowsWindow.cpp # MakeWindow
    ${CMAKE_CURRENT_LIST_DIR}/../generic/NativeEvents.cpp # Start, DisplayLost, RepeatedKeyPress
    ${CMAKE_CURRENT_LIST_DIR}/Faces.cpp # Families, SystemColor
    ${CMAKE_CURRENT_LIST_DIR}/Environment.cpp # StartEnvironment
    ${CMAKE_CURRENT_LIST_DIR}/../generic/FontsInLine.cpp) # LoadFontsAhead, AwaitFonts
set(FORMS_X11 OFF)
