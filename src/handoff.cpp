/*
 * Sets the application up, creates the main window before the loop runs, and returns the
 * application's exit code.
 */
#include "Unit1.h"

#include <forms/Application.h>

int main(int, char* argv[])
{
    forms::TApplication Application(argv[0]);
    Application.SetDesktopFileName(HANDOFF_APP_ID);
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.Run();
    return Application.ExitCode();
}
