#pragma once
// Which of the start-up cuts the environment asks for.

namespace forms::detail {

// What the start leaves out, or does alongside, because the windows do not
// need it in line. FORMS_START_CUTS names the cuts to take ("fonts",
// "input-method", "bus", "gtk-bridge", "bus-ahead", comma-separated); unset,
// all are taken, so that each can be measured against its absence.
struct StartCuts {
    bool Fonts = true;
    bool InputMethod = true;
    bool Bus = true;
    bool GtkBridge = true;
    // On the font thread, before the fonts: only with Fonts.
    bool BusAhead = true;

    static StartCuts FromEnvironment();
};

} // namespace forms::detail
