// The main window alone in FLTK 1.3: the same place, size, caption and
// button as handoff's first window (design.h, from its description), for the
// cold-start table.

#include "design.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

int main(int argc, char** argv)
{
    Fl::set_font(FL_HELVETICA, "Liberation Sans");
    const design::Window& form1 = design::Windows[0];
    Fl_Window window(form1.Frame.Left, form1.Frame.Top, form1.Frame.Width, form1.Frame.Height, form1.Caption);
    const design::Rect& bounds = form1.Button.Bounds;
    Fl_Button button(bounds.Left, bounds.Top, bounds.Width, bounds.Height, form1.Button.Caption);
    button.labelsize(form1.Button.FontPixels);
    window.end();
    window.show(argc > 0 ? 1 : 0, argv);
    return Fl::run();
}
