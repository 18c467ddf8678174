#include "Unit1.h"

#include <forms/Application.h>

int main(int, char* argv[])
{
    forms::TApplication Application(argv[0]);
    Application.Initialize();
    Application.CreateForm(Form1);
    Application.Run();
    return Application.ExitCode();
}
