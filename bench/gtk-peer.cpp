// The main window alone in GTK 3: the same place, size, caption and button
// as handoff's first window (design.h, from its description), for the
// cold-start table.

#include "design.h"

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const design::Window& form1 = design::Windows[0];
    gtk_window_set_title(GTK_WINDOW(window), form1.Caption);
    gtk_window_move(GTK_WINDOW(window), form1.Frame.Left, form1.Frame.Top);
    gtk_window_set_default_size(GTK_WINDOW(window), form1.Frame.Width, form1.Frame.Height);
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* button = gtk_button_new_with_label(form1.Button.Caption);
    const design::Rect& bounds = form1.Button.Bounds;
    gtk_widget_set_size_request(button, bounds.Width, bounds.Height);
    gtk_fixed_put(GTK_FIXED(fixed), button, bounds.Left, bounds.Top);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
