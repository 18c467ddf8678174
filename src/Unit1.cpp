/*
 * Answers the main window's button by running the second window modally.
 */
#include "Unit1.h"

#include "Unit2.h"

TForm1* Form1 = nullptr;

void TForm1::Button1Click(forms::TObject*)
{
    ShowForm2();
}
