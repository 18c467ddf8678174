# The toolkit alone: its own frame margins and frame positions, the faces as
# named and the style's colours, the start and the font database as it has
# them.
target_sources(forms PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GenericPlatform.cpp # MakeWindow
    ${CMAKE_CURRENT_LIST_DIR}/NativeEvents.cpp # Start, DisplayLost, RepeatedKeyPress
    ${CMAKE_CURRENT_LIST_DIR}/Faces.cpp # Families
    ${CMAKE_CURRENT_LIST_DIR}/../PaletteColours.cpp # SystemColor
    ${CMAKE_CURRENT_LIST_DIR}/Environment.cpp # StartEnvironment
    ${CMAKE_CURRENT_LIST_DIR}/FontsInLine.cpp) # LoadFontsAhead, AwaitFonts
set(FORMS_X11 OFF)
