// The main window alone in FLTK 1.3: the same place, size, caption and
// button as handoff's first window, for the cold-start table.

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Window.H>

int main(int argc, char** argv)
{
    Fl::set_font(FL_HELVETICA, "Liberation Sans");
    Fl_Window window(121, 110, 696, 480, "Form1");
    Fl_Button button(180, 150, 75, 25, "Call Form2");
    button.labelsize(11);
    window.end();
    window.show(argc > 0 ? 1 : 0, argv);
    return Fl::run();
}
