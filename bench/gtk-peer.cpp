// The main window alone in GTK 3: the same place, size, caption and button
// as handoff's first window, for the cold-start table.

#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Form1");
    gtk_window_move(GTK_WINDOW(window), 121, 110);
    gtk_window_set_default_size(GTK_WINDOW(window), 696, 480);
    GtkWidget* fixed = gtk_fixed_new();
    GtkWidget* button = gtk_button_new_with_label("Call Form2");
    gtk_widget_set_size_request(button, 75, 25);
    gtk_fixed_put(GTK_FIXED(fixed), button, 180, 150);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
